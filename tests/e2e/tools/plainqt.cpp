// A plain Qt program, with nothing of the class library: Qt's own style,
// palette and message box, as the desktop's platform theme gives them. The
// colour scheme tests show its figures beside the programs'.
// Usage: plainqt [--message | --reader]   (--message: a message box over the
// window; --reader: Enter in the line edit opens a modal message box with
// what was typed, as a reader's program does, and empties it; Ctrl+C in
// it copies its texts)

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {

// What Ctrl+C copies of a message box: Qt's own texts between rules, as
// QMessageBox copies them on Windows, the one platform where it does.
QString CopiedText(const QMessageBox &Box)
{
    const QString rule = QStringLiteral("---------------------------\n");
    QString buttons;
    for (const QAbstractButton *button : Box.buttons())
        buttons += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return rule + Box.windowTitle() + QLatin1Char('\n') + rule + Box.text() + QLatin1Char('\n') + rule + buttons +
           QLatin1Char('\n') + rule;
}

void ShowReaderMessage(QWidget &Window, const QString &Text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("plainqt message"), Text, QMessageBox::Ok, &Window);
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box,
                     [&box] { QApplication::clipboard()->setText(CopiedText(box)); });
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("plainqt"));
    window.resize(591, 360);
    auto *label = new QLabel(QStringLiteral("Read the card and the UID will show here"), &window);
    label->setGeometry(8, 16, 241, 13);
    auto *edit = new QLineEdit(QStringLiteral("852"), &window);
    edit->setGeometry(48, 64, 97, 21);
    if (QApplication::arguments().contains(QStringLiteral("--reader"))) {
        edit->clear();
        QObject::connect(edit, &QLineEdit::returnPressed, &window, [&window, edit] {
            ShowReaderMessage(window, QStringLiteral("UID: ") + edit->text());
            edit->clear();
        });
    }
    window.show();
    if (QApplication::arguments().contains(QStringLiteral("--message")))
        QTimer::singleShot(0, &window, [&window] {
            QMessageBox::information(&window, QStringLiteral("plainqt message"), QStringLiteral("UID: 741"));
        });
    return QApplication::exec();
}
