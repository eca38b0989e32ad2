#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <initguid.h>
#include <oleacc.h>
#include <utility>
#include <vector>

// A control's name for screen readers, where its own text is not: given to
// Windows' accessibility as a property of the window (dynamic annotation).

namespace Vcl {

namespace {

struct TNaming
{
    bool Now = false;
    std::vector<std::pair<HWND, std::string>> Waiting;
};

TNaming &Naming()
{
    static TNaming naming;
    return naming;
}

// ole32 and what it loads in turn are taken up only here, after the window
// is shown, so that a start does not wait for COM.
struct TCom
{
    decltype(&CoInitializeEx) Initialize = nullptr;
    decltype(&CoCreateInstance) Create = nullptr;
};

const TCom &Com()
{
    static const TCom com = [] {
        TCom loaded;
        HMODULE ole = LoadLibraryW(L"ole32.dll");
        if (!ole)
            return loaded;
        loaded.Initialize = reinterpret_cast<decltype(&CoInitializeEx)>(
            reinterpret_cast<void (*)()>(GetProcAddress(ole, "CoInitializeEx")));
        loaded.Create = reinterpret_cast<decltype(&CoCreateInstance)>(
            reinterpret_cast<void (*)()>(GetProcAddress(ole, "CoCreateInstance")));
        if (!loaded.Initialize || !loaded.Create || FAILED(loaded.Initialize(nullptr, COINIT_APARTMENTTHREADED)))
            loaded = {};
        return loaded;
    }();
    return com;
}

void Name(HWND Window, const std::string &Utf8)
{
    const TCom &com = Com();
    if (!com.Create || !IsWindow(Window))
        return;
    IAccPropServices *services = nullptr;
    if (FAILED(com.Create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                          reinterpret_cast<void **>(&services))))
        return;
    const std::wstring name = Wide(Utf8);
    services->SetHwndPropStr(Window, DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
    services->Release();
}

} // namespace

void NameForScreenReaders(HWND Window, const std::string &Utf8)
{
    if (Naming().Now)
        Name(Window, Utf8);
    else
        Naming().Waiting.emplace_back(Window, Utf8);
}

void NameForScreenReadersFromNow()
{
    Naming().Now = true;
    for (const auto &[window, name] : std::exchange(Naming().Waiting, {}))
        Name(window, name);
}

} // namespace Vcl
