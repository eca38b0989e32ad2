// From the carriage return's key event in cardbox's ID box to the message
// box being shown (its Show event), for a ten-digit UID.

#include "BenchSupport.h"
#include "TestKeyPressed.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

// Notes when a message box is shown, and closes it as soon as it runs.
class TBoxCloser : public QObject
{
public:
    TClock::time_point ShownAt;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QDialog *>(Watched)) {
                ShownAt = TClock::now();
                QTimer::singleShot(0, box, &QDialog::accept);
            }
        return false;
    }
};

void EntryToMessage(benchmark::State &State)
{
    auto form = ShowForm<TForm1>();
    QWidget *box = Vcl::WidgetOf(form->Edit_Input_ID);
    TBoxCloser closer;
    qApp->installEventFilter(&closer);
    for (auto _ : State) {
        for (const char digit : "0123456789") {
            if (!digit)
                break;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
            QApplication::sendEvent(box, &key);
        }
        // The box takes the typed digits as the event loop goes on, before
        // the Enter that a person or a reader sends after them.
        LoopAboutToWait();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        const auto start = TClock::now();
        QApplication::sendEvent(box, &enter);
        State.SetIterationTime(std::chrono::duration<double>(closer.ShownAt - start).count());
    }
    qApp->removeEventFilter(&closer);
}
BENCHMARK(EntryToMessage)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

VCL_BENCHMARK_MAIN()
