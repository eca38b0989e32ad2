/*
 * Draws key events from one seeded generator, so the same seed and the same order of calls give
 * the same run of keys. Next makes one draw for the kind of key and, for kinds with several keys,
 * a second draw for the key itself. An empty Characters marks a key that must deliver nothing to
 * OnKeyPress, even if it carries text.
 */
#pragma once

// Random key events for soak tests, each shaped as X11 sends it and paired
// with the Characters it must deliver to OnKeyPress.

#include <QByteArray>
#include <QString>
#include <Qt>
#include <random>

struct TSoakKey
{
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    QString Text;
    QByteArray Characters; // what OnKeyPress must see
};

class TSoakKeys
{
public:
    explicit TSoakKeys(unsigned Seed) : FRandom(Seed) {}

    TSoakKey Next()
    {
        // The limits below are running totals out of 100: 55 printable, 10 Ctrl+letter, 3
        // Backspace, and so on, which leaves 11 for Return. A new kind has to move the limits
        // after it.
        const int kind = Pick(100);
        if (kind < 55)
            return Printable();
        if (kind < 65) {
            // Letter 12 gives Key_M with character 13, the same byte that Return delivers.
            const int letter = Pick(26); // Ctrl+M among them
            return {Qt::Key_A + letter, Qt::ControlModifier, QString(QChar(letter + 1)),
                    QByteArray(1, char(letter + 1))};
        }
        if (kind < 68)
            return {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), "\b"};
        if (kind < 70)
            return {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "\x1b"};
        if (kind < 74)
            return {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), {}};
        if (kind < 78)
            return {Qt::Key_Backtab, Qt::ShiftModifier, QString(), {}};
        if (kind < 84) {
            const int letter = Pick(26);
            return {Qt::Key_A + letter, Qt::AltModifier, QString(QChar('a' + letter)), {}};
        }
        if (kind < 88) {
            static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_F2, Qt::Key_Up};
            return {keys[Pick(6)], Qt::NoModifier, QString(), {}};
        }
        if (kind < 89)
            return {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), {}};
        return {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "\r"};
    }

private:
    // Both bounds are inclusive, hence Count - 1; Count must be at least 1.
    int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(FRandom); }

    TSoakKey Printable()
    {
        static const QString printable = QStringLiteral(
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ !\"#$%&'()*+,-./:;<=>?@[]^_`{|}~");
        const QChar c = printable.at(Pick(int(printable.size())));
        const char16_t code = c.unicode();
        TSoakKey key{int(code), Qt::NoModifier, QString(c), QByteArray(1, char(code))};
        // Qt names letter keys by their capitals: 'c' becomes Key_C without Shift, and 'C' is
        // Key_C with it.
        if (code >= u'a' && code <= u'z')
            key.Key = Qt::Key_A + (code - u'a');
        else if (code >= u'A' && code <= u'Z')
            key.Modifiers = Qt::ShiftModifier;
        return key;
    }

    std::mt19937 FRandom;
};
