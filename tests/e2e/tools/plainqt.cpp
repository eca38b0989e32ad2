// A plain Qt program, with nothing of the class library: Qt's own style,
// palette and message box, as the desktop's platform theme gives them. The
// colour scheme tests show its figures beside the programs'.
// Usage: plainqt [--message]   (--message: a message box over the window)

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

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
    window.show();
    if (QApplication::arguments().contains(QStringLiteral("--message")))
        QTimer::singleShot(0, &window, [&window] {
            QMessageBox::information(&window, QStringLiteral("plainqt message"), QStringLiteral("UID: 741"));
        });
    return QApplication::exec();
}
