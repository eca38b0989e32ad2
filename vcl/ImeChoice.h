#pragma once

// Which keyboard layout a control that names an input method (ImeName)
// asks for as it receives the focus. Library-internal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vcl {

struct TInstalledLayout
{
    std::uintptr_t Layout = 0;
    // Its registered name, in lower case; empty for a plain keyboard layout.
    std::string Name;
    bool InputMethod = false;
};

// The input method registered under ImeName (in lower case), else the
// layout current at start; nothing where no input method is installed at
// all, or where the one current at start has that name already.
std::optional<std::uintptr_t> LayoutOnEntering(const std::vector<TInstalledLayout> &Installed, std::uintptr_t Startup,
                                               const std::string &ImeName);

} // namespace Vcl
