/*
 * Builds D-Bus method calls and sends them under one time limit, singly or as a batch, and tells
 * whether a reply carries a value.
 */
#include "vcl/qt/DBusCalls.h"

#include <QDBusPendingCall>

namespace Vcl {

QDBusMessage MethodCall(const QString &Service, const QString &Path, const QString &Interface, const QString &Method,
                        const QVariantList &Arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
    call.setArguments(Arguments);
    return call;
}

QDBusMessage Call(const QDBusConnection &Bus, const QDBusMessage &Message)
{
    // Waits without running an event loop; a timeout comes back as an error message.
    return Bus.call(Message, QDBus::Block, CallTimeout);
}

QList<QDBusMessage> CallAll(const QDBusConnection &Bus, const QList<QDBusMessage> &Messages)
{
    QList<QDBusPendingCall> pending;
    for (const QDBusMessage &message : Messages)
        pending.append(Bus.asyncCall(message, CallTimeout));
    QList<QDBusMessage> replies;
    // All calls are under way by now, so the waits overlap instead of adding up.
    for (QDBusPendingCall &call : pending) {
        call.waitForFinished();
        replies.append(call.reply());
    }
    return replies;
}

bool Answered(const QDBusMessage &Reply)
{
    // Errors, timeouts among them, have another message type and count as no answer.
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty();
}

} // namespace Vcl
