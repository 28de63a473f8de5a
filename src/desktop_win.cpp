// The desktop layer on Windows: the title and the message in UTF-16, so they
// read right whatever the system's code page, and swap sync through WGL.
#include "desktop.h"

#include "texts.h"

#include <windows.h>

#include <GL/gl.h>

namespace {

// Windows wants wchar_t, which is 16 bits wide there.
void wideFromCp1250(const char* text, wchar_t* out, std::size_t outSize)
{
    char16_t utf16[textCapacity];
    utf16FromCp1250(text, utf16, sizeof utf16 / sizeof utf16[0]);
    std::size_t n = 0;
    for (; utf16[n] != u'\0' && n + 1 < outSize; ++n)
        out[n] = static_cast<wchar_t>(utf16[n]);
    out[n] = L'\0';
}

// GLUT's current window, if there is one.
HWND glutWindow() { return WindowFromDC(wglGetCurrentDC()); }

} // namespace

void prepareDisplay(int /*argc*/, char** /*argv*/)
{
    // Nothing to do: Windows always has a desktop to draw on.
}

void showWindowTitle(const char* title)
{
    const HWND window = glutWindow();
    if (!window)
        return;
    wchar_t wide[textCapacity];
    wideFromCp1250(title, wide, textCapacity);
    // freeglut registers an ANSI window class, so SetWindowTextW would pass
    // the title through the ANSI window procedure and the system's code page
    // ("č" becomes "c" on a Western system). The default window procedure
    // keeps the UTF-16 text as it is.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
}

void requireRenderer()
{
    // Nothing to do: every Windows GL context has one (at least Windows' own).
}

void identifyWindow()
{
    // Nothing to do: Windows knows the window by its program, and freeglut's
    // window class takes the program's icon (the resource GLUT_ICON).
}

void keepCoveredContents()
{
    // Win32 has no such request. Windows 8 and later compose every window's
    // picture, so what the menu covered comes back when it closes; without
    // composition (and under Wine on plain X) the menu's picture stays until
    // the message is answered, as freeglut repaints only from its own loop.
}

void syncSwapsToRefresh()
{
    // WGL_EXT_swap_control; the driver returns no function where it lacks it.
    using SwapInterval = BOOL(WINAPI*)(int);
    const PROC function = wglGetProcAddress("wglSwapIntervalEXT");
    if (function)
        reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(function))(1);
}

void showMessage(const char* caption, const char* text)
{
    wchar_t wideCaption[textCapacity];
    wchar_t wideText[textCapacity];
    wideFromCp1250(caption, wideCaption, textCapacity);
    wideFromCp1250(text, wideText, textCapacity);
    // Owned by the GLUT window, which it disables while it is up: the window
    // cannot be raised over it, and input cannot reach the frozen window.
    MessageBoxW(glutWindow(), wideText, wideCaption, MB_OK);
}
