// The core's own rules, which both widgetsets follow: the layout a control
// with ImeName asks for, what a key does to an open message box, and the
// way Tab takes through a form's tab stops.

#include "TestSupport.h"

#include "vcl/ImeChoice.h"
#include "vcl/MessageBox.h"

#include <optional>

// Checks the rules as plain functions called with values, without showing a window, and walks the
// tab order of small forms built from text. A slot ending in _data fills a table, and the slot of
// the same name without that ending runs once for each row, fetching the columns by name. Column
// names and types must therefore agree in both slots. The declarations here let the optional and
// the two enumerations travel through such a table.
Q_DECLARE_METATYPE(std::optional<std::uintptr_t>)
Q_DECLARE_METATYPE(Vcl::TBoxKey)
Q_DECLARE_METATYPE(Vcl::TBoxKeyAction)

namespace {

const std::uintptr_t Us = 0x04090409;
const std::uintptr_t Pinyin = 0xE0200804;
const std::uintptr_t Sogou = 0xE0210804;

// The flag at the end tells an input method (true) from a plain keyboard layout (false); the
// lookup by name depends on it.
const Vcl::TInstalledLayout UsLayout{Us, "", false};
const Vcl::TInstalledLayout PinyinIme{Pinyin, "中文 (简体) - 微软拼音", true};
const Vcl::TInstalledLayout SogouIme{Sogou, "中文 (简体) - 搜狗拼音输入法", true};

} // namespace

class TCoreTest : public QObject
{
    Q_OBJECT

private slots:
    void imeNameChoosesALayout_data()
    {
        QTest::addColumn<std::vector<Vcl::TInstalledLayout>>("installed");
        QTest::addColumn<quintptr>("startup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<std::uintptr_t>>("expected");
        const std::optional<std::uintptr_t> nothing;
        const QString sogou = QString::fromStdString(SogouIme.Name);
        QTest::newRow("the input method of that name")
            << std::vector{UsLayout, PinyinIme, SogouIme} << quintptr(Us) << sogou << std::optional(Sogou);
        // The wanted name is missing but an input method is installed, so the answer falls back to
        // the start-up layout, here Pinyin.
        QTest::newRow("none of that name: the start-up layout")
            << std::vector{UsLayout, PinyinIme} << quintptr(Pinyin) << sogou << std::optional(Pinyin);
        QTest::newRow("no input method installed: nothing")
            << std::vector{UsLayout} << quintptr(Us) << sogou << nothing;
        // Sogou is both the layout at start and the one asked for, so the expected answer is an
        // empty optional, not Sogou again.
        QTest::newRow("the one at start has that name: nothing")
            << std::vector{UsLayout, SogouIme} << quintptr(Sogou) << sogou << nothing;
        // The first layout has exactly the name asked for, but its flag is false, so it must not
        // match. Pinyin is in the list because without an input method the answer would be nothing
        // instead of the start-up layout.
        QTest::newRow("a keyboard layout is no input method")
            << std::vector{Vcl::TInstalledLayout{Us, "wine xim", false}, PinyinIme} << quintptr(Us)
            << QStringLiteral("wine xim") << std::optional(Us);
    }

    void imeNameChoosesALayout()
    {
        QFETCH(std::vector<Vcl::TInstalledLayout>, installed);
        QFETCH(quintptr, startup);
        QFETCH(QString, name);
        QFETCH(std::optional<std::uintptr_t>, expected);
        QCOMPARE(Vcl::LayoutOnEntering(installed, startup, name.toStdString()), expected);
    }

    void keysInAMessageBox_data()
    {
        QTest::addColumn<Vcl::TBoxKey>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<Vcl::TBoxKeyAction>("action");
        using K = Vcl::TBoxKey;
        using A = Vcl::TBoxKeyAction;
        QTest::newRow("Enter closes") << K::Enter << false << false << false << A::Close;
        QTest::newRow("Esc closes") << K::Escape << false << false << false << A::Close;
        // A key acts only with its exact modifiers: none for Enter and Esc, Ctrl alone for C. One
        // extra modifier turns the action into Ignore.
        QTest::newRow("Shift+Enter does not") << K::Enter << true << false << false << A::Ignore;
        QTest::newRow("Ctrl+Esc does not") << K::Escape << false << true << false << A::Ignore;
        QTest::newRow("Alt+Enter does not") << K::Enter << false << false << true << A::Ignore;
        QTest::newRow("Ctrl+C copies") << K::C << false << true << false << A::Copy;
        QTest::newRow("Ctrl+Shift+C does not") << K::C << true << true << false << A::Ignore;
        QTest::newRow("C alone is ignored") << K::C << false << false << false << A::Ignore;
        // Ctrl is held here so that a rule looking at Ctrl without the key would fail.
        QTest::newRow("any other key is ignored") << K::Other << false << true << false << A::Ignore;
    }

    void keysInAMessageBox()
    {
        QFETCH(Vcl::TBoxKey, key);
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(bool, alt);
        QFETCH(Vcl::TBoxKeyAction, action);
        QCOMPARE(Vcl::MessageBoxKeyAction(key, shift, ctrl, alt), action);
    }

    // Tab takes through the form's tab stops that can take the focus, in
    // tab order and round; Shift+Tab the other way; a form without any has
    // nowhere to go.
    void tabFollowsTheTabList()
    {
        // Second stands before First in the text, so creation order and TabOrder disagree and only
        // the latter gives the expected path. Off sits between Second and Third to show that a
        // disabled control is skipped.
        std::unique_ptr<TTestForm> form = BuildForm(R"(object Form: TTestForm
  object Second: TEdit
    TabOrder = 1
  end
  object First: TEdit
    TabOrder = 0
  end
  object Off: TEdit
    TabOrder = 2
    Enabled = False
  end
  object Third: TMemo
    TabOrder = 3
  end
end)");
        auto *first = dynamic_cast<TWinControl *>(form->FindComponent("First"));
        auto *second = dynamic_cast<TWinControl *>(form->FindComponent("Second"));
        auto *third = dynamic_cast<TWinControl *>(form->FindComponent("Third"));
        QCOMPARE(first->NextTabStop(false), second);
        // From TabOrder 1 the step passes over the disabled 2 and lands on 3.
        QCOMPARE(second->NextTabStop(false), third);
        QCOMPARE(third->NextTabStop(false), first);
        QCOMPARE(first->NextTabStop(true), third);
        // Asked of the form itself, the search begins before the first stop.
        QCOMPARE(form->NextTabStop(false), first);

        std::unique_ptr<TTestForm> labels = BuildForm(R"(object Form: TTestForm
  object Label1: TLabel
  end
end)");
        // A label is no tab stop, so the search must end with null rather than circle for ever.
        QCOMPARE(labels->NextTabStop(false), nullptr);
    }
};

QTEST_MAIN(TCoreTest)
#include "tst_core.moc"
