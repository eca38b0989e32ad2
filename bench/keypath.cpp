// The cost of one ordinary character on its way from a key event to the
// program's key-press handler, in cardbox (the ID box) or, built with
// BENCH_CARDWATCH, in cardwatch (the form itself).

#include "BenchSupport.h"
#include "TestKeyPressed.h"
#include "vcl/qt/KeyTranslation.h"

#include <QKeyEvent>

namespace {

// Where the keys go, and how an entry in progress is dropped so that every
// character meets the same, UID-sized state.
#ifdef BENCH_CARDWATCH
TWinControl *Receiver(TForm1 &Form)
{
    return &Form;
}
void StartAfresh(TForm1 &)
{
    PendingEntry = "";
}
#else
TWinControl *Receiver(TForm1 &Form)
{
    return Form.Edit_Input_ID;
}
void StartAfresh(TForm1 &Form)
{
    PendingEntry = "";
    Form.Edit_Input_ID->Text = "";
}
#endif

constexpr int EntryLength = 16;

// From the Qt key event arriving at the widget until the widget has taken
// the character: the library's key path, the handler, and Qt's own work,
// for a key that comes alone, as a person types.
void KeyEventThroughTheWidget(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    QWidget *widget = Vcl::WidgetOf(Receiver(*form));
    int typed = 0;
    for (auto _ : State) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(widget, &key);
        LoopAboutToWait();
        if (++typed == EntryLength) {
            State.PauseTiming();
            StartAfresh(*form);
            typed = 0;
            State.ResumeTiming();
        }
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(KeyEventThroughTheWidget);

// An entry of Length characters whose key events come together, as from a
// scanner: each through the key path, then taken by the widget; per
// character.
void EntryThroughTheWidget(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    QWidget *widget = Vcl::WidgetOf(Receiver(*form));
    const auto length = State.range(0);
    for (auto _ : State) {
        for (auto i = length; i > 0; --i)
            QCoreApplication::postEvent(
                widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
        QCoreApplication::sendPostedEvents(widget);
        LoopAboutToWait();
        State.PauseTiming();
        StartAfresh(*form);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * length);
}
BENCHMARK(EntryThroughTheWidget)->Arg(16)->Arg(1000);

// From the key event to the handler's return: translation, key preview,
// OnKeyPress; without the widget taking the character afterwards.
void KeyEventToHandlerReturn(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    TWinControl *receiver = Receiver(*form);
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    int typed = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(receiver->DeliverCharacters(Vcl::TranslateKey(key)));
        if (++typed == EntryLength) {
            PendingEntry = "";
            typed = 0;
        }
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(KeyEventToHandlerReturn);

} // namespace

VCL_BENCHMARK_MAIN()
