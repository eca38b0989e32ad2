// What assistive technology reads in cardbox where a screen reader cannot
// show it directly: offsets in the accessible text of entries with several
// control characters, the words those characters become, and the message
// boxes as alerts. The real screen reader is tests/e2e/screenreader.sh.

#include "TestKeyPressed.h"
#include "TestSupport.h"

#include "vcl/qt/Accessibility.h"
#include "vcl/qt/SpokenText.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Qt keeps ownership of the interface; callers must not delete it.
QAccessibleInterface *InterfaceOf(TControl *Control)
{
    return QAccessible::queryAccessibleInterface(Vcl::WidgetOf(Control));
}

// Control pictures are U+F700 plus the code, inside the range U+E000 to U+F8FF tested here. A hit
// means that a picture reached the spoken text without being turned into words.
bool HasPrivateUse(const QString &Text)
{
    return std::any_of(Text.begin(), Text.end(),
                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// Every name, value and text in the tree under Root, one a line.
QStringList TextsUnder(QAccessibleInterface *Root)
{
    // Goes depth first, and keeps empty names and values as empty lines.
    QStringList texts{Root->text(QAccessible::Name), Root->text(QAccessible::Value)};
    if (QAccessibleTextInterface *text = Root->textInterface())
        texts << text->text(0, text->characterCount());
    for (int i = 0; i < Root->childCount(); ++i)
        texts << TextsUnder(Root->child(i));
    return texts;
}

// Skip is counted down only on children whose role matches, because the role is tested first. Skip
// 1 thus returns the second match, and null means that there are no more, which callers use to end
// a loop.
QAccessibleInterface *ChildWithRole(QAccessibleInterface *Parent, QAccessible::Role Role, int Skip = 0)
{
    for (int i = 0; i < Parent->childCount(); ++i)
        if (Parent->child(i)->role() == Role && Skip-- == 0)
            return Parent->child(i);
    return nullptr;
}

} // namespace

// Each test runs on a newly opened cardbox form and reads it through the accessible interfaces, as
// a screen reader would. Expected offsets count characters of the spoken text, while the Qt
// widgets count one character for each control picture.
class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;

private slots:
    void init()
    {
        // These globals outlive the form, so they are set back before it opens; otherwise one
        // test's entries would carry over into the next.
        PendingEntry = "";
        EntryCount = 0;
        FForm = OpenProgramForm("cardbox", Form1);
    }

    void cleanup()
    {
        // FForm owns the form and Form1 only points to it, so Form1 is cleared to leave no
        // dangling pointer for the next test.
        FForm.reset();
        Form1 = nullptr;
    }

    // The rows fix where blanks go: a name is set apart from its neighbours by one blank, none is
    // added at either end, and a blank already there is not doubled.
    void controlCharactersAreSpokenByName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        // Code 27 gives U+F71B and code 13 gives U+F70D.
        const auto picture = [](char16_t Code) { return QString(QChar(char16_t(0xF700 + Code))); };
        QTest::newRow("entry") << "UID: 741" + picture(27) + picture(13) << "UID: 741 escape carriage return";
        QTest::newRow("Enter alone") << picture(13) << "carriage return";
        QTest::newRow("between letters") << "a" + picture(8) + "b"
                                         << "a backspace b";
        QTest::newRow("after a blank") << "x " + picture(1) << "x start of heading";
        QTest::newRow("delete") << picture(0x7F) << "delete";
        QTest::newRow("null and unit separator") << picture(0) + picture(31) << "null unit separator";
        QTest::newRow("error box line break") << "a" + QString(QChar::LineSeparator) + "b"
                                              << "a\nb";
    }

    void controlCharactersAreSpokenByName()
    {
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        QCOMPARE(Vcl::SpokenText(shown), spoken);
    }

    void everyControlCharacterHasAName()
    {
        // Runs from 0 to 0x1F, then jumps to 0x7F, whose successor 0x80 ends the loop: 33 codes in
        // all.
        for (char16_t code = 0; code < 0x80; code = code == 0x1F ? 0x7F : code + 1) {
            const QString spoken = Vcl::SpokenText(QString(QChar(char16_t(0xF700 + code))));
            QVERIFY2(!spoken.isEmpty() && !HasPrivateUse(spoken), qPrintable(QString::number(code)));
        }
    }

    // The offsets index the spoken text, as screen readers index it: a
    // control block is its name, one character to step onto, and the caret
    // and the selection are the box's own, told in the same offsets.
    void idBoxOffsetsIndexItsSpokenText()
    {
        // The literal is split because a hex escape takes in every hex digit that follows, so
        // \x1B2 would be read as one character. The box holds five characters.
        Form1->Edit_Input_ID->Text = "1\b\x1B"
                                     "2\r";
        QAccessibleInterface *box = InterfaceOf(Form1->Edit_Input_ID);
        QAccessibleTextInterface *text = box->textInterface();
        QVERIFY(text);
        // The words start at offsets 0, 2, 12, 19 and 21, and the whole is 36 characters long.
        const QString spoken = QStringLiteral("1 backspace escape 2 carriage return");
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("ID input box"));
        QCOMPARE(text->characterCount(), int(spoken.size()));
        QCOMPARE(text->text(0, text->characterCount()), spoken);
        QCOMPARE(box->text(QAccessible::Value), spoken);
        // Each character on the screen, from the caret on it.
        const QStringList characters{"1", "backspace", "escape", "2", "carriage return"};
        auto *edit = qobject_cast<QLineEdit *>(Vcl::WidgetOf(Form1->Edit_Input_ID));
        int start = -1;
        int end = -1;
        // The edit's cursor moves over the five characters on the screen, and the reported caret
        // must jump to the start of each word: position 2 in the edit is offset 12 in the speech.
        for (int i = 0; i < 5; ++i) {
            edit->setCursorPosition(i);
            const int caret = text->cursorPosition();
            QCOMPARE(text->textAtOffset(caret, QAccessible::CharBoundary, &start, &end), characters[i]);
            QCOMPARE(std::pair(start, end), std::pair(caret, caret + int(characters[i].size())));
            QCOMPARE(spoken.mid(start, end - start), characters[i]);
        }
        const int escape = int(spoken.indexOf(QStringLiteral("escape")));
        // The blank between two words is a character of its own. The one after "backspace" is at
        // 11, which is also the one before "escape", and the one after "escape" is at 18.
        QCOMPARE(text->textAfterOffset(2, QAccessible::CharBoundary, &start, &end), QStringLiteral(" "));
        QCOMPARE(text->textAfterOffset(escape, QAccessible::CharBoundary, &start, &end), QStringLiteral(" "));
        QCOMPARE(text->textBeforeOffset(escape, QAccessible::CharBoundary, &start, &end), QStringLiteral(" "));
        // Nothing follows the last word, and both offsets come back as -1.
        QCOMPARE(text->textAfterOffset(int(spoken.size()) - 1, QAccessible::CharBoundary, &start, &end), QString());
        QCOMPARE(std::pair(start, end), std::pair(-1, -1));
        QCOMPARE(text->textAtOffset(escape, QAccessible::LineBoundary, &start, &end), spoken);

        // The selection and the caret, set in spoken offsets, land on the
        // characters on the screen that hold them.
        text->setSelection(0, 2, escape + 6);
        // Offsets 2 to 18 cover "backspace" and "escape", which are two characters in the edit.
        QCOMPARE(edit->selectedText().size(), 2);
        text->selection(0, &start, &end);
        // The end comes back as 19, not 18: it is the start of the next character, "2", so the
        // blank after "escape" counts as selected.
        QCOMPARE(std::pair(start, end), std::pair(2, escape + 6 + 1));
        text->setCursorPosition(escape + 3);
        // Offset 15 is in the middle of "escape", so the caret goes in front of that character and
        // is reported at the word's start, 12.
        QCOMPARE(edit->cursorPosition(), 2);
        QCOMPARE(text->cursorPosition(), escape);
        // Offset -2 stands for the caret, which is on "escape" here.
        QCOMPARE(text->textAtOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("escape"));
    }

    void inputListReadsLineByLineInWords()
    {
        // The list already holds its heading, so this becomes the second line.
        Form1->Memo1->Lines->Add("1#: 7\x1B\r");
        QAccessibleInterface *list = InterfaceOf(Form1->Memo1);
        QAccessibleTextInterface *text = list->textInterface();
        QVERIFY(text);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Input list"));
        const QString first = QStringLiteral("Input List 输入列表\n");
        // The heading with its line break is 16 characters long. It holds no control characters,
        // so the second line starts at 16 both in the widget and in the speech.
        const int lineStart = int(first.size());
        const QString spoken = first + "1#: 7 escape carriage return\n";
        QCOMPARE(text->characterCount(), int(spoken.size()));
        QCOMPARE(text->text(0, text->characterCount()), spoken);
        int start = -1;
        int end = -1;
        const int escape = int(spoken.indexOf(QStringLiteral("escape")));
        QCOMPARE(text->textAtOffset(escape + 2, QAccessible::CharBoundary, &start, &end), QStringLiteral("escape"));
        QCOMPARE(std::pair(start, end), std::pair(escape, escape + 6));
        // The caret on the block, by the list's own Right key.
        auto *memo = qobject_cast<QPlainTextEdit *>(Vcl::WidgetOf(Form1->Memo1));
        // textCursor returns a copy, so the move takes effect only through setTextCursor.
        QTextCursor caret = memo->textCursor();
        // The escape character is at 21 in the widget but at 22 in the speech, where a blank comes
        // before its name.
        caret.setPosition(lineStart + 5);
        memo->setTextCursor(caret);
        QCOMPARE(text->cursorPosition(), escape);
        const QString line = text->textAtOffset(lineStart + 2, QAccessible::LineBoundary, &start, &end);
        QVERIFY2(line.startsWith(QStringLiteral("1#: 7 escape carriage return")), qPrintable(line));
        QCOMPARE(start, lineStart);
        // The line's end may be given before or after its line break; both are accepted.
        QVERIFY(end == int(spoken.size()) - 1 || end == int(spoken.size()));
    }

    // An empty picture means that the box must show no named graphic.
    void messageBoxIsAnAlertWithItsText_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("picture");
        QTest::newRow("message") << false << "UID: 741\x1B\r" << QStringList{"UID: 741 escape carriage return"}
                                 << QString();
        // The stop icon's meaning leads the text in one label: Orca 48 skips
        // an alert's labels of fewer than three words.
        QTest::newRow("error") << true << "Cannot open\r\nthe port." << QStringList{"Error: Cannot open\nthe port."}
                               << "Error";
    }

    void messageBoxIsAnAlertWithItsText()
    {
        QFETCH(bool, stop);
        QFETCH(QString, message);
        QFETCH(QStringList, labels);
        QFETCH(QString, picture);
        // Must exist before the message is shown, because that call returns only when the box has
        // been closed, and the watcher is what closes it.
        TBoxWatcher watcher;
        QStringList found;
        QString name;
        QString pictureName;
        bool okFocused = false;
        QStringList texts;
        // Runs while the box is open and copies what it finds into the locals above, which are
        // checked once the box is gone. A failed QCOMPARE in here leaves only the lambda, not the
        // test.
        watcher.OnShown = [&](QWidget *Box) {
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(Box);
            QCOMPARE(box->role(), QAccessible::AlertMessage);
            name = box->text(QAccessible::Name);
            // Takes the labels in child order until ChildWithRole returns null, so a label too
            // many also fails the comparison.
            for (int i = 0; QAccessibleInterface *label = ChildWithRole(box, QAccessible::StaticText, i); ++i)
                found << label->text(QAccessible::Name);
            if (QAccessibleInterface *graphic = ChildWithRole(box, QAccessible::Graphic))
                pictureName = graphic->text(QAccessible::Name);
            QAccessibleInterface *ok = ChildWithRole(box, QAccessible::Button);
            // The box's focus is on OK, reported once the window is active.
            okFocused = ok && ok->text(QAccessible::Name) == QStringLiteral("OK") && ok->state().focusable &&
                        Box->focusWidget() == ok->object();
            texts = TextsUnder(box);
        };
        const AnsiString text(message.toStdString());
        if (stop)
            ShowStopMessage(text);
        else
            ShowMessage(text);
        // Checked first: if no box was answered, the values below would still be the initial ones.
        QCOMPARE(watcher.Count(), 1);
        QCOMPARE(name, QStringLiteral("cardbox"));
        QCOMPARE(found, labels);
        QCOMPARE(pictureName, picture);
        QVERIFY(okFocused);
        // Covers every name, value and text in the box, not just the labels compared above.
        for (const QString &text : texts)
            QVERIFY2(!HasPrivateUse(text), qPrintable(text));
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
