#include "vcl/Dialogs.h"

#include "vcl/Widgetset.h"

#include <utility>

namespace {

TShowMessageHandler &MessageHandler()
{
    static TShowMessageHandler handler;
    return handler;
}

} // namespace

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler)
{
    return std::exchange(MessageHandler(), std::move(Handler));
}

void ShowMessage(const AnsiString &Msg)
{
    // A copy, so that the handler may replace itself while it runs.
    if (const TShowMessageHandler handler = MessageHandler()) {
        handler(Msg);
        return;
    }
    Vcl::Widgetset().ShowMessageBox(Msg, false);
}

void ShowStopMessage(const AnsiString &Msg)
{
    Vcl::Widgetset().ShowMessageBox(Msg, true);
}
