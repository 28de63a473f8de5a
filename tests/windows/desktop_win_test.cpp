// The Windows desktop layer, cross-built and run under Wine: its swap sync
// against a recorder of the WGL calls it makes, the size it gives its
// window when the window moves to a display of another scale, and the scale
// it takes from a display set below 100 % (the test sets Windows to 72 dots
// per inch, and this program is aware of the scale, as mirabuz.exe is, so
// that Windows tells it the display's own). WGL is played
// by the test, so what the program asks of the driver is seen exactly.
// Windows' own functions are reached through their import pointers
// (__imp_...), which this program fills in instead of linking opengl32.dll.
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

// The device context of GLUT's current window, as WGL would report it.
HDC currentDc = nullptr;
HDC WINAPI getCurrentDc() { return currentDc; }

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

// A window of a class of its own, as freeglut makes its windows; none
// without a display.
HWND glutLikeWindow()
{
    static ATOM glutClass = 0;
    if (!glutClass) {
        WNDCLASSA description{};
        description.lpfnWndProc = DefWindowProcA; // freeglut's procedure, which ours wraps
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "GLUT-like";
        glutClass = RegisterClassA(&description);
    }
    const HWND window = CreateWindowExA(0, "GLUT-like", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        std::printf("FAILED: no window (is there a display?)\n");
        ++failures;
    }
    return window;
}

// Windows suggests a window's new place and size when it moves to a display
// of another scale (WM_DPICHANGED); the layer takes exactly that.
void expectTheSuggestedSize()
{
    const HWND window = glutLikeWindow();
    if (!window)
        return;
    currentDc = GetDC(window);
    desktop::showWindowTitle("Mirabuz"); // the layer takes over the window's messages
    RECT suggested{50, 60, 50 + 960, 60 + 720};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window, &now);
    if (now.left != suggested.left || now.top != suggested.top || now.right != suggested.right ||
        now.bottom != suggested.bottom) {
        std::printf("FAILED: the window moved to a display at 150 %% is %ldx%ld+%ld+%ld, Windows suggested "
                    "960x720+50+60\n",
                    now.right - now.left, now.bottom - now.top, now.left, now.top);
        ++failures;
    }
    ReleaseDC(window, currentDc);
    currentDc = nullptr;
    DestroyWindow(window);
}

// A display set below 100 % counts as at 100 %: a window no smaller than it
// was made for, its points in logical pixels as given.
void expectAScaleBelow100PercentTakenAs100Percent()
{
    const HWND window = glutLikeWindow();
    if (!window)
        return;
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    const auto dpiForWindow = reinterpret_cast<GetDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT given = dpiForWindow ? dpiForWindow(window) : 0;
    currentDc = GetDC(window);
    const int logical = desktop::logicalPixels(639);
    if (given != 72) {
        std::printf("FAILED: Windows gives the window %u dots per inch, the test set 72\n", given);
        ++failures;
    } else if (logical != 639) {
        std::printf("FAILED: at 72 dots per inch the window's pixel 639 is logical pixel %d, 639 at 100 %%\n", logical);
        ++failures;
    }
    ReleaseDC(window, currentDc);
    currentDc = nullptr;
    DestroyWindow(window);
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
    SetProcessDPIAware();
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
    expectTheSuggestedSize();
    expectAScaleBelow100PercentTakenAs100Percent();
    if (failures == 0)
        std::printf("Windows desktop layer: every check passed\n");
    return failures;
}
