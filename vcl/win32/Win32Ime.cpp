#include "vcl/ImeChoice.h"
#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <cstdio>
#include <cstdlib>
#include <imm.h>

// ImeName on Windows: as a control that names an input method receives the
// focus, the keyboard layout of that input method, else the one current at
// start; as it loses the focus, the one current at start again.

namespace Vcl {

namespace {

struct TImeState
{
    HKL Startup = nullptr;
    bool Switched = false;
};

TImeState &State()
{
    static TImeState state;
    return state;
}

std::vector<TInstalledLayout> InstalledLayouts()
{
    std::vector<TInstalledLayout> installed;
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count <= 0)
        return installed;
    std::vector<HKL> layouts(std::size_t(count), nullptr);
    layouts.resize(std::size_t(std::max(0, GetKeyboardLayoutList(count, layouts.data()))));
    for (HKL layout : layouts) {
        TInstalledLayout entry;
        entry.Layout = reinterpret_cast<std::uintptr_t>(layout);
        entry.InputMethod = ImmIsIME(layout) != FALSE;
        wchar_t name[256] = {};
        if (entry.InputMethod && ImmGetDescriptionW(layout, name, 255) > 0)
            entry.Name = LowerCaseUtf8(Utf8(name));
        installed.push_back(entry);
    }
    return installed;
}

// Where the environment names a file, what was looked up and chosen is
// noted there: the one way to see it on a system that cannot switch.
void Note(const std::vector<TInstalledLayout> &Installed, const std::string &Wanted, const char *Outcome)
{
    const char *path = std::getenv("VCL_IME_LOG");
    if (!path || !*path)
        return;
    if (std::FILE *log = std::fopen(path, "a")) {
        std::fprintf(log, "wanted '%s':", Wanted.c_str());
        for (const TInstalledLayout &layout : Installed)
            std::fprintf(log, " [%s%s]", layout.InputMethod ? "input method " : "layout ", layout.Name.c_str());
        std::fprintf(log, " -> %s\n", Outcome);
        std::fclose(log);
    }
}

void Activate(HKL Layout)
{
    if (GetKeyboardLayout(0) == Layout)
        return;
    if (!ActivateKeyboardLayout(Layout, 0))
        std::fprintf(stderr, "%s: the keyboard layout %p cannot be activated (error %lu)\n",
                     Application->Title().c_str(), static_cast<void *>(Layout), GetLastError());
}

} // namespace

void NoteStartupKeyboardLayout()
{
    State().Startup = GetKeyboardLayout(0);
}

void ImeEntered(const AnsiString &ImeName)
{
    if (ImeName.IsEmpty() || !AnsiCodePageIsDoubleByte())
        return;
    const std::vector<TInstalledLayout> installed = InstalledLayouts();
    const std::string wanted = LowerCaseUtf8(AnsiToUtf8(ImeName));
    const std::optional<std::uintptr_t> layout =
        LayoutOnEntering(installed, reinterpret_cast<std::uintptr_t>(State().Startup), wanted);
    if (!layout) {
        Note(installed, wanted, "nothing to switch");
        return;
    }
    const bool toStartup = *layout == reinterpret_cast<std::uintptr_t>(State().Startup);
    Note(installed, wanted, toStartup ? "the start-up layout" : "that input method");
    Activate(reinterpret_cast<HKL>(*layout));
    State().Switched = true;
}

void ImeLeft(const AnsiString &ImeName)
{
    if (ImeName.IsEmpty() || !State().Switched)
        return;
    State().Switched = false;
    Activate(State().Startup);
}

} // namespace Vcl
