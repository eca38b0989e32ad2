#include "vcl/win32/Text.h"
#include "vcl/win32/Win32Widgetset.h"

#include <initguid.h>
#include <oleacc.h>

// A control's name for screen readers, where its own text is not: given to
// Windows' accessibility as a property of the window (dynamic annotation).

namespace Vcl {

void NameForScreenReaders(HWND Window, const std::string &Utf8)
{
    static const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!initialised || !Window)
        return;
    IAccPropServices *services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void **>(&services))))
        return;
    const std::wstring name = Wide(Utf8);
    services->SetHwndPropStr(Window, DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
    services->Release();
}

} // namespace Vcl
