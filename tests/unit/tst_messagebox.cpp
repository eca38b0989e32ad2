// The message box: which keys close it, what Ctrl+C copies, its size and
// place, and where the focus goes afterwards.

#include "TestSupport.h"

#include <QClipboard>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Runs ShowMessage(Text); once the box is open, Answer is called with it,
// then the box is closed with Enter if it is still open. Returns whether
// Answer closed it.
bool ShowAndAnswer(const AnsiString &Text, const std::function<void(QWidget *)> &Answer)
{
    // Declared before the lambda that captures it by reference. The lambda runs inside
    // ShowMessage, which returns only after the box has closed, so the value is settled by the
    // return below.
    bool closedByAnswer = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        // The box may not be up at the first ticks; returning leaves the timer running, so the
        // next tick, 5 ms later, looks again.
        if (!box || !box->isVisible())
            return;
        // Stopped before Answer runs, so that an event loop started by Answer can't call it a
        // second time.
        timer.stop();
        Answer(box);
        closedByAnswer = !box->isVisible();
        // Without this Enter a box that ignored the answer would stay open and ShowMessage would
        // never return.
        if (!closedByAnswer) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(box, &enter);
        }
    });
    // It must run before ShowMessage, which blocks: from there on only events, such as this
    // timer's, reach the test.
    timer.start();
    ShowMessage(Text);
    return closedByAnswer;
}

// The event goes straight to the box, whichever widget has the focus, and sendEvent returns after
// it has been handled. The caller can therefore check the box or the clipboard at once.
void Send(QWidget *Box, int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(Box, &press);
}

} // namespace

// QTest runs each private slot as a test, once for each row of the slot with the same name and the
// ending _data.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every row; the title set here is the one copiesItsTextsExactly
    // expects in the copied text.
    void init() { Application->SetTitle("Cardbox"); }

    void closesOnPlainEnterOrEscOnly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << true;
        // The keypad's Enter brings a modifier of its own, which must not count as a held key.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "\x1b" << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r" << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\r" << false;
        QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << int(Qt::AltModifier) << "\x1b" << false;
        // Ctrl+M carries the same text as Enter, "\r", so this row fails if the box goes by the
        // text alone and not by the key.
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier) << "\r" << false;
        QTest::newRow("digit") << int(Qt::Key_1) << 0 << "1" << false;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << " " << false;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << false;
    }

    void closesOnPlainEnterOrEscOnly()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, closes);
        // For a row that must not close the box, ShowAndAnswer closes it with its own Enter and
        // still returns false.
        const bool closed =
            ShowAndAnswer("hello", [&](QWidget *box) { Send(box, key, Qt::KeyboardModifiers(modifiers), text); });
        QCOMPARE(closed, closes);
    }

    void closesByItsButtonOrCloseBox()
    {
        QVERIFY(ShowAndAnswer("hello", [](QWidget *box) { box->findChild<QPushButton *>()->click(); }));
        QVERIFY(ShowAndAnswer("hello", [](QWidget *box) { box->close(); }));
    }

    void copiesItsTextsExactly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("entry with its carriage return") << QStringLiteral("UID: 741\r");
        QTest::newRow("control characters and tabs") << QStringLiteral("Input: 1\b\t2\x1b\r");
        QTest::newRow("Chinese") << QStringLiteral("输入列表");
        QTest::newRow("empty") << QString();
    }

    void copiesItsTextsExactly()
    {
        QFETCH(QString, message);
        // Emptied first, so text left by the row before can't pass for this row's copy.
        QApplication::clipboard()->clear();
        ShowAndAnswer(AnsiString(message.toStdString()),
                      [](QWidget *box) { Send(box, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")); });
        QCOMPARE(QApplication::clipboard()->text(), BoxText(QStringLiteral("Cardbox"), message));
    }

    void ctrlShiftCCopiesNothing()
    {
        // A known text, so that any copy made by the box would show.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        ShowAndAnswer("hello", [](QWidget *box) {
            Send(box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
        });
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void isFixedCentredAndWrappedAtHalfTheScreen_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << QStringLiteral("UID: 741\r");
        QTest::newRow("many words") << QStringLiteral("word ").repeated(400);
        // 5000 digits without a blank: the width limit can only hold if the box also breaks inside
        // a word.
        QTest::newRow("one long word") << QStringLiteral("7").repeated(5000);
        QTest::newRow("a million characters") << QStringLiteral("A").repeated(1000000);
    }

    void isFixedCentredAndWrappedAtHalfTheScreen()
    {
        QFETCH(QString, message);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QRect shown, outer;
        QSize minimum, maximum;
        // Measured while the box is open; the test has no pointer to it afterwards.
        ShowAndAnswer(AnsiString(message.toStdString()), [&](QWidget *box) {
            shown = box->geometry();
            outer = box->frameGeometry();
            minimum = box->minimumSize();
            maximum = box->maximumSize();
        });
        // Equal minimum and maximum sizes are how a Qt window of fixed size shows itself.
        QCOMPARE(minimum, maximum);
        QCOMPARE(shown.size(), minimum);
        // Half the screen plus 64 pixels of slack: on a screen 1920 wide the limit is 1024.
        QVERIFY2(shown.width() <= screen.width() / 2 + 64, qPrintable(QString::number(shown.width())));
        QVERIFY2(shown.height() <= screen.height(), qPrintable(QString::number(shown.height())));
        // Judged with the window frame included. The one pixel allows for centres being whole
        // numbers, as an even and an odd width can't share one.
        QVERIFY(qAbs(outer.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(outer.center().y() - screen.center().y()) <= 1);
    }

    void givesTheFocusBackToTheControlThatHadIt()
    {
        TMemo *memo = nullptr;
        // The memo comes second in the tab order, so a focus that merely went to the form's first
        // control would fail the test.
        auto form = BuildForm("object Form1: TTestForm\n"
                              "  object Edit1: TEdit\n    TabOrder = 0\n  end\n"
                              "  object Memo1: TMemo\n    Top = 40\n    TabOrder = 1\n  end\n"
                              "end\n",
                              [&](TPublisher &p) { p.Field("Memo1", memo); });
        ShowAndActivate(*form);
        memo->SetFocus();
        ShowAndAnswer("hello", [](QWidget *) {});
        // Waits and retries, because the focus may return only through events handled after
        // ShowMessage has ended.
        QTRY_VERIFY(memo->Focused());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
