/*
 * Chooses the keyboard layout for a control being entered from the installed layouts, the startup
 * layout and an input method name; no value means no switch is needed.
 */
#include "vcl/ImeChoice.h"

#include <algorithm>

namespace Vcl {

std::optional<std::uintptr_t> LayoutOnEntering(const std::vector<TInstalledLayout> &Installed, std::uintptr_t Startup,
                                               const std::string &ImeName)
{
    const auto isInputMethod = [](const TInstalledLayout &Layout) { return Layout.InputMethod; };
    if (std::none_of(Installed.begin(), Installed.end(), isInputMethod))
        return std::nullopt;
    // The startup layout is checked first, so it wins over an earlier entry with the same name.
    for (const TInstalledLayout &layout : Installed)
        if (layout.Layout == Startup && layout.InputMethod && layout.Name == ImeName)
            return std::nullopt;
    for (const TInstalledLayout &layout : Installed)
        if (layout.InputMethod && layout.Name == ImeName)
            return layout.Layout;
    return Startup;
}

} // namespace Vcl
