#pragma once

// The desktop's appearance as its settings portal tells it: dark or light
// style, high contrast, accent colour. Library-internal.

#include "vcl/qt/SystemColours.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>

class QDBusPendingCallWatcher;

namespace Vcl {

// Asks org.freedesktop.portal.Settings once, without waiting for the
// answer, and follows its SettingChanged: GNOME's and any other desktop's
// org.freedesktop.appearance (color-scheme, contrast, accent-color where the
// portal has them), and GNOME's own high-contrast setting, which older
// portals give only under its own name. OnChange runs in the event loop
// whenever what they tell changes; nothing runs where no portal answers.
class TDesktopAppearance : public QObject
{
    Q_OBJECT

public:
    TDesktopAppearance(const QDBusConnection &Bus, std::function<void(const TAppearance &)> OnChange,
                       QObject *Parent = nullptr);

    const TAppearance &Appearance() const { return FAppearance; }

public slots:
    // The portal's SettingChanged(namespace, key, value), taken as the
    // message itself: Qt D-Bus would not connect a slot with the value as a
    // QDBusVariant in Qt 6.4.
    void SettingChanged(const QDBusMessage &Message);

private:
    void Answered(QDBusPendingCallWatcher *Watcher);
    // Notes one setting; true when it is one that is followed.
    bool Note(const QString &Namespace, const QString &Key, const QVariant &Value);
    void Tell();

    QDBusConnection FBus;
    std::function<void(const TAppearance &)> FOnChange;
    TAppearance FAppearance;
    bool FPortalContrast = false;
    bool FGnomeHighContrast = false;
};

// Starts following the desktop's appearance on the session bus, where
// there is one: the palette follows it (ApplyAppearance). Call it once the
// system colours are chosen.
void FollowDesktopAppearance();

} // namespace Vcl
