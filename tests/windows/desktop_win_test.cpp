// The Windows desktop layer's swap sync against a recorder of the WGL calls
// it makes, cross-built and run under Wine: WGL is played by the test, so
// what the program asks of the driver is seen exactly. Windows' own
// functions are reached through their import pointers (__imp_...), which
// this program fills in instead of linking opengl32.dll.
#include "desktop.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
bool driverOffersSwapControl = true;

BOOL WINAPI swapIntervalExt(int interval)
{
    calls.push_back("wglSwapIntervalEXT(" + std::to_string(interval) + ")");
    return TRUE;
}

PROC WINAPI getProcAddress(LPCSTR name)
{
    calls.push_back(std::string("wglGetProcAddress(") + name + ")");
    if (driverOffersSwapControl && std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return reinterpret_cast<PROC>(reinterpret_cast<void*>(&swapIntervalExt));
    return nullptr;
}

HDC WINAPI getCurrentDc() { return nullptr; }

int failures = 0;

void expect(const std::string& what, const std::vector<std::string>& expected)
{
    std::string got;
    std::string want;
    for (const std::string& call : calls)
        got += call + " ";
    for (const std::string& call : expected)
        want += call + " ";
    if (got != want) {
        std::printf("FAILED: %s: calls \"%s\", expected \"%s\"\n", what.c_str(), got.c_str(), want.c_str());
        ++failures;
    }
}

} // namespace

extern "C" {
// NOLINTBEGIN: the names Windows' import library gives these pointers.
PROC(WINAPI* __imp_wglGetProcAddress)(LPCSTR) = getProcAddress;
HDC(WINAPI* __imp_wglGetCurrentDC)() = getCurrentDc;
// NOLINTEND
}

int main()
{
    struct Case {
        const char* what;
        bool offered;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a driver with WGL_EXT_swap_control",
         true,
         {"wglGetProcAddress(wglSwapIntervalEXT)", "wglSwapIntervalEXT(1)"}},
        {"a driver without it", false, {"wglGetProcAddress(wglSwapIntervalEXT)"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        driverOffersSwapControl = c.offered;
        desktop::syncSwapsToRefresh();
        expect(c.what, c.calls);
    }
    if (failures == 0)
        std::printf("Windows desktop layer: every check passed\n");
    return failures;
}
