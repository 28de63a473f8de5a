// The desktop layer on Windows: a Unicode window with its title in UTF-16,
// sized for the display's scale; the message in UTF-16, centred over the
// window; and swap sync through WGL.
#include "desktop.h"
#include "display_scale.h"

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

// freeglut's own window procedure, which ours hands all else to.
WNDPROC glutWindowProcedure = nullptr;

// The window's scale: GetDpiForWindow where Windows has it (10 and later),
// the screen's otherwise.
int dpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<GetDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get)
        return desktop::usableDpi(get(window));
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return desktop::usableDpi(dpi);
}

// Ours, installed with the W functions, makes the window a Unicode one: its
// title goes in and out in UTF-16 (WM_GETTEXT too, for screen readers and
// task switchers), whereas freeglut's class is ANSI and would pass it
// through the system's code page ("č" becomes "c" on a Western system). It
// also keeps the window's size when it moves to a display of another scale.
// Everything else goes to freeglut, converted as Windows converts for an
// ANSI procedure (its keys arrive as before).
LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        return CallWindowProcW(glutWindowProcedure, window, message, wParam, lParam);
    }
}

void useOurWindowProcedure(HWND window)
{
    if (glutWindowProcedure)
        return;
    glutWindowProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&onWindowMessage)));
}

// The message box's owner while it is being shown, for the hook below.
HWND messageOwner = nullptr;
HHOOK messageHook = nullptr;

// Called as the message box is about to be activated: centres it over its
// owner, as Linux desktops place a window's dialog (Windows puts a message
// box in the middle of the screen).
LRESULT CALLBACK onMessageBoxActivation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        RECT owner;
        RECT own;
        if (GetWindowRect(messageOwner, &owner) && GetWindowRect(box, &own)) {
            const int width = own.right - own.left;
            const int height = own.bottom - own.top;
            SetWindowPos(box, nullptr, (owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2,
                         0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        UnhookWindowsHookEx(messageHook);
        messageHook = nullptr;
        return 0;
    }
    return CallNextHookEx(messageHook, code, wParam, lParam);
}

} // namespace

void desktop::prepareDisplay(int /*argc*/, char** /*argv*/)
{
    // Nothing to do: Windows always has a desktop to draw on.
}

void desktop::requireRenderer()
{
    // Nothing to do: every Windows GL context has one (at least Windows' own).
}

void desktop::showWindowTitle(const char* title)
{
    const HWND window = glutWindow();
    if (!window)
        return;
    useOurWindowProcedure(window);
    wchar_t wide[textCapacity];
    wideFromCp1250(title, wide, textCapacity);
    SetWindowTextW(window, wide);
}

void desktop::identifyWindow()
{
    // Nothing to do: Windows knows the window by its program, and freeglut's
    // window class takes the program's icon (the resource GLUT_ICON).
}

void desktop::sizeWindowForDisplay()
{
    // Nothing to do: a window's scale is that of the display it is on, known
    // once it exists; scaleWindowToDisplay sizes it then, before it draws.
}

void desktop::scaleWindowToDisplay()
{
    // The program is aware of the display's scale (its manifest says so),
    // so Windows draws it sharp rather than stretching a blurred picture;
    // in return it sizes its window itself: 640 x 480 at 100 %, 960 x 720 at
    // 150 %, 1280 x 960 at 200 % (and a size from -geometry alike).
    const HWND window = glutWindow();
    if (!window)
        return;
    useOurWindowProcedure(window);
    const int dpi = dpiOf(window);
    if (dpi == desktop::unscaledDpi)
        return;
    RECT outer;
    RECT client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(window, nullptr, 0, 0, inDisplayPixels(client.right, dpi) + frameWidth,
                 inDisplayPixels(client.bottom, dpi) + frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's scale now: it keeps its logical size on a display of another
// scale, so the same place in it aims the same there too.
int desktop::logicalPixels(int pixels)
{
    const HWND window = glutWindow();
    return window ? inLogicalPixels(pixels, dpiOf(window)) : pixels;
}

void desktop::keepCoveredContents()
{
    // Win32 has no such request. Windows 8 and later compose every window's
    // picture, so what the menu covered comes back when it closes; without
    // composition (and under Wine on plain X) the menu's picture stays until
    // the message is answered, as freeglut repaints only from its own loop.
}

void desktop::syncSwapsToRefresh()
{
    // WGL_EXT_swap_control; the driver returns no function where it lacks it.
    using SwapInterval = BOOL(WINAPI*)(int);
    const PROC function = wglGetProcAddress("wglSwapIntervalEXT");
    if (function)
        reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(function))(1);
}

void desktop::showMessage(const char* caption, const char* text)
{
    wchar_t wideCaption[textCapacity];
    wchar_t wideText[textCapacity];
    wideFromCp1250(caption, wideCaption, textCapacity);
    wideFromCp1250(text, wideText, textCapacity);
    // Owned by the GLUT window, which it disables while it is up: the window
    // cannot be raised over it, and input cannot reach the frozen window.
    messageOwner = glutWindow();
    if (messageOwner)
        messageHook = SetWindowsHookExW(WH_CBT, onMessageBoxActivation, nullptr, GetCurrentThreadId());
    // Its own message loop runs until the user answers, as a modal
    // message's must; the frozen window's messages meanwhile (painting) go
    // to freeglut, which waits for nothing there.
    MessageBoxW(messageOwner, wideText, wideCaption, MB_OK);
    if (messageHook)
        UnhookWindowsHookEx(messageHook);
    messageHook = nullptr;
}
