#pragma once

// Calls to the input-method daemons over D-Bus, with the time within which
// they must answer. Library-internal.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>

namespace Vcl {

// A daemon that does not answer within this is treated as gone: the calls
// are made while the focus moves.
constexpr int CallTimeout = 500;

QDBusMessage MethodCall(const QString &Service, const QString &Path, const QString &Interface, const QString &Method,
                        const QVariantList &Arguments = {});

QDBusMessage Call(const QDBusConnection &Bus, const QDBusMessage &Message);

// Sends every call before waiting for any answer, so that the daemon reads
// them one after the other, and returns the answers in the same order.
QList<QDBusMessage> CallAll(const QDBusConnection &Bus, const QList<QDBusMessage> &Messages);

// A reply with at least one value in it.
bool Answered(const QDBusMessage &Reply);

} // namespace Vcl
