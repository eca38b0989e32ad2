#pragma once

// What screen readers and braille displays are told about the library's
// widgets, through Qt's accessibility bridge (AT-SPI on Linux).
// Library-internal.

#include <QString>

class QAccessibleInterface;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace Vcl {

// What every interface of the library is, so that one that Qt made in its
// place can be told from it.
class TOwnInterface
{
public:
    virtual ~TOwnInterface() = default;
};

// The library's text controls speak their text in words (SpokenText.h) and
// give offsets into what they speak; Qt's change notices come in offsets on
// the screen.
class TSpokenOffsets
{
public:
    virtual ~TSpokenOffsets() = default;
    // Where the character at shown offset Shown begins in the spoken text.
    virtual int SpokenOffset(int Shown) const = 0;
    // The spoken text of the shown characters from ShownStart to ShownEnd.
    virtual QString SpokenBetween(int ShownStart, int ShownEnd) const = 0;
};

// A widget of the library that describes itself to assistive technology.
class TAccessibleSource
{
public:
    virtual ~TAccessibleSource() = default;
    // A new interface for this widget, or null for Qt's own.
    virtual QAccessibleInterface *CreateAccessible() = 0;
};

// Call at the end of the constructor of a widget that is a
// TAccessibleSource. From Qt 6.11 on, QWidget's constructor announces the
// widget to accessibility as it gives it its parent, before the library's
// class of it exists, and Qt keeps the interface it made then; that one is
// dropped here, so that the widget's own is made.
void ClaimAccessible(QWidget *Widget);

// The interfaces of the text controls: the text they give is spoken, and
// their offsets index it, a control block's name counting as one character.
QAccessibleInterface *CreateAccessibleFor(QLineEdit *Edit);
QAccessibleInterface *CreateAccessibleFor(QPlainTextEdit *Memo);
inline QAccessibleInterface *CreateAccessibleFor(QWidget *)
{
    return nullptr;
}

// A widget shown as a piece of text (a message) named Name: screen readers
// read such labels out when their window opens.
QAccessibleInterface *CreateAccessibleLabel(QWidget *Widget, const QString &Name);

// A picture named Name, for what it stands for.
QAccessibleInterface *CreateAccessibleImage(QWidget *Widget, const QString &Name);

// A window that announces itself when it opens, as a message box does.
QAccessibleInterface *CreateAccessibleAlert(QWidget *Window);

// Puts the library's interfaces before Qt's own, which QApplication
// installs after the library's start-up code has run, and spoken text into
// the change notices that text controls send. Call it before a window of
// the library is built; calling it again does no harm.
void InstallAccessibility();

} // namespace Vcl
