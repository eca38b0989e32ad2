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

// Text as a person hears it and a braille display shows it: every control
// picture becomes the full name of its control character ("escape",
// "carriage return"), set off from the text around it by blanks, and a line
// separator becomes a line break. Nothing of the private-use range remains.
QString SpokenText(const QString &Shown);

// A widget of the library that describes itself to assistive technology.
class TAccessibleSource
{
public:
    virtual ~TAccessibleSource() = default;
    // A new interface for this widget, or null for Qt's own.
    virtual QAccessibleInterface *CreateAccessible() = 0;
};

// The interfaces of the text controls: offsets count the characters on the
// screen, one for each control picture, while the text they give is spoken.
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
