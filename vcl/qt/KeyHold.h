#pragma once

// Holding the keys typed into the program while an input-method switch is
// due. Library-internal.

#include <functional>
#include <memory>

namespace Vcl {

// While held, every key typed into the program's windows waits, before the
// input method's frontend or any control sees it; Release hands them on in
// the order they were typed. On X11 they wait as the X server's events,
// ahead of Qt (whose X11 plugin gives each key to the input method as it
// reads it), and go back through the server as events the program sent
// itself; elsewhere, as Qt's key events, ahead of the controls.
class TKeyHold
{
public:
    virtual ~TKeyHold() = default;

    // Holds keys from now on. Once the first of them has waited Bound
    // milliseconds, Expired runs (it releases them, or they wait on).
    virtual void Hold(int Bound, std::function<void()> Expired) = 0;
    // Hands the waiting keys on, in order, and holds no more.
    virtual void Release() = 0;
    virtual bool Holding() const = 0;
    // How many keys wait now.
    virtual int Waiting() const = 0;

    // The hold for the platform the program runs on.
    static std::unique_ptr<TKeyHold> Make();
};

} // namespace Vcl
