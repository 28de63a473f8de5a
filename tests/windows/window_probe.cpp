// Looks at mirabuz's window as other Windows programs do (screen readers,
// task switchers, Wine's own title bar), cross-built and run under Wine
// beside the program. Prints, in UTF-8:
//
//     unicode <IsWindowUnicode: 0 or 1>
//     title <the text WM_GETTEXT returns, asked with SendMessageW>
//     client <width>x<height>
//
// or nothing if no window of the program's is found. With the argument
// "menus", it prints instead where each of the program's menu windows is,
// shown or not (Wine 8 unmaps a hidden window, so the screen cannot tell):
//
//     menu <left>,<top> <shown or hidden>
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

HWND found = nullptr;

BOOL CALLBACK visit(HWND window, LPARAM /*unused*/)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    wchar_t title[8] = {};
    SendMessageW(window, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(title));
    if (IsWindowVisible(window) && lstrcmpW(className, L"FREEGLUT") == 0 && title[0] == L'Q') {
        found = window;
        return FALSE;
    }
    return TRUE;
}

// freeglut's menus: tool windows of its class.
BOOL CALLBACK printMenu(HWND window, LPARAM /*unused*/)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    RECT place{};
    if (lstrcmpW(className, L"FREEGLUT") == 0 && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
        GetWindowRect(window, &place))
        std::printf("menu %ld,%ld %s\n", place.left, place.top, IsWindowVisible(window) ? "shown" : "hidden");
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    // Lines end in \n, not \r\n, for the test that reads them on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    // Sizes in the display's own pixels, as the program (aware of the
    // display's scale) has them, not scaled for a program unaware of it.
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    const auto setAwareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setAwareness)
        setAwareness(reinterpret_cast<HANDLE>(-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (argc == 2 && lstrcmpA(argv[1], "menus") == 0) {
        EnumWindows(printMenu, 0);
        return 0;
    }
    EnumWindows(visit, 0);
    if (!found)
        return 1;
    wchar_t title[512] = {};
    SendMessageW(found, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(title));
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    RECT client{};
    GetClientRect(found, &client);
    std::printf("unicode %d\ntitle %s\nclient %ldx%ld\n", IsWindowUnicode(found) ? 1 : 0, utf8, client.right,
                client.bottom);
    return 0;
}
