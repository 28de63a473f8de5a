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

} // namespace

void showWindowTitle(const char* title)
{
    const HWND window = WindowFromDC(wglGetCurrentDC());
    if (!window)
        return;
    wchar_t wide[textCapacity];
    wideFromCp1250(title, wide, textCapacity);
    SetWindowTextW(window, wide);
}

void keepCoveredContents()
{
    // Nothing to do: the message box runs its own message loop, which lets
    // GLUT repaint the window while the message is up.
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
    MessageBoxW(nullptr, wideText, wideCaption, MB_OK);
}
