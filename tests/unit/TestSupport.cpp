#include "TestSupport.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

std::unique_ptr<TTestForm> BuildForm(const std::string &Text, std::function<void(TPublisher &)> PublishTable)
{
    auto form = std::make_unique<TTestForm>(std::move(PublishTable));
    form->ReadDescription(Text, "test.dfm");
    return form;
}

void ShowAndActivate(TForm &Form)
{
    Form.Show();
    // Activation arrives through the event loop, hence the wait. A failed QVERIFY leaves only this
    // function, so the caller goes on.
    Vcl::WidgetOf(&Form)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Vcl::WidgetOf(&Form)));
}

namespace {

// While a modal box is open, no key reaches the windows it blocks: the
// window system activates the box through the event loop, and until then
// Qt's modality drops what is sent to them.
QWidget *ModalKeyTarget(QWidget *Modal)
{
    const auto inModal = [Modal] {
        const QWidget *focus = QApplication::focusWidget();
        return focus && (focus == Modal || Modal->isAncestorOf(focus));
    };
    // After two seconds without focus inside the box, the key goes to the box itself.
    if (inModal() || QTest::qWaitFor(inModal, 2000))
        return QApplication::focusWidget();
    return Modal;
}

} // namespace

QWidget *KeyTarget()
{
    // A modal widget that is already hidden is passed over, so the key goes to the window behind
    // it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return ModalKeyTarget(modal);
    // A window that a closed box gave the focus back to becomes active
    // through the event loop, as it does under a real window system.
    const auto hasTarget = [] { return QApplication::focusWidget() || QApplication::activeWindow(); };
    if (!hasTarget() && !QTest::qWaitFor(hasTarget, 2000))
        return nullptr;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

void PressKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    QWidget *target = KeyTarget();
    QVERIFY2(target, "no window to send keys to");
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(target, &press);
    // The press may have closed the target or moved the focus, so the receiver is looked up again
    // and the old pointer is not used. If no window is left, no release is sent.
    if (QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow()) {
        QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Text);
        QApplication::sendEvent(receiver, &release);
    }
}

void TurnEventLoop()
{
    QEventLoop loop;
    // A zero timer fires on the next pass of the loop and ends it, so this does not wait for
    // further events.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void TypeText(const QString &Text)
{
    for (const QChar c : Text) {
        const char16_t code = c.unicode();
        int key = code;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (code >= u'a' && code <= u'z')
            key = Qt::Key_A + (code - u'a');
        else if (code >= u'A' && code <= u'Z')
            modifiers = Qt::ShiftModifier;
        PressKey(key, modifiers, QString(c));
    }
}

void SendKeysTo(QWidget *Window, const QString &Text, TShortcutQuestion Question)
{
    for (const QChar c : Text) {
        const char16_t code = c.unicode();
        const int key = code == u'\r' ? int(Qt::Key_Return) : int(code);
        // To the window, which hands them to its focus widget, or takes
        // them itself, as Qt does with what the window system sends; first,
        // as Qt does, the question whether the focus object overrides a
        // shortcut.
        if (Question == TShortcutQuestion::Asked) {
            QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(c));
            QObject *focus = Window->windowHandle()->focusObject();
            QApplication::sendEvent(focus ? focus : Window->windowHandle(), &override);
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Window->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Window->windowHandle(), &release);
    }
}

void PressEnter()
{
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

TBoxWatcher::TBoxWatcher(TReading Reading) : FReading(Reading)
{
    // An interval of 0 polls on each pass of the event loop, which answers boxes soonest.
    FTimer.setInterval(Reading == ReadTexts ? 5 : 0);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

TBoxWatcher::~TBoxWatcher() = default;

void TBoxWatcher::Poll()
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box || !box->isVisible())
        return;
    FTimer.stop(); // nested boxes (a failure inside OnShown) are answered too
    if (box != FCopying) {
        if (OnShown)
            OnShown(box);
        if (!box->isVisible()) { // OnShown closed it
            Copied << QString();
            Sizes.push_back(box->size());
            FTimer.start();
            return;
        }
        if (FReading == CloseOnly) {
            Answer(box, QString());
            return;
        }
        FCopying = box;
        FCopyAsked.start();
        QApplication::clipboard()->clear();
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QApplication::sendEvent(box, &copy);
    }
    const QString copied = QApplication::clipboard()->text();
    if (copied.isEmpty() && FCopyAsked.elapsed() < 2000) {
        FTimer.start();
        return;
    }
    FCopying = nullptr;
    Answer(box, copied);
}

// Records the box's copy and size, and closes it with Enter.
void TBoxWatcher::Answer(QWidget *Box, const QString &Text)
{
    Copied << Text;
    Sizes.push_back(Box->size());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(Box, &enter);
    FTimer.start();
}

namespace {

QString ProjectFile(const QString &Path)
{
    QFile file(QStringLiteral(PROJECT_SOURCE "/") + Path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    return QString::fromUtf8(file.readAll());
}

QString Fact(const char *Name)
{
    static const QJsonObject facts = QJsonDocument::fromJson(ProjectFile("tests/facts.json").toUtf8()).object();
    return facts.value(QLatin1String(Name)).toString();
}

} // namespace

QString BoxText(const QString &Caption, const QString &Message)
{
    const QString line = Fact("box_rule") + QStringLiteral("\r\n");
    return line + Caption + QStringLiteral("\r\n") + line + Message + QStringLiteral("\r\n") + line +
           Fact("box_button") + QStringLiteral("\r\n") + line;
}

QString FormCaption(const QString &Program)
{
    static const QRegularExpression caption(QStringLiteral("^  Caption = '([^']*)'$"),
                                            QRegularExpression::MultilineOption);
    return caption.match(ProjectFile(Program + QStringLiteral("/TestKeyPressed.dfm"))).captured(1);
}
