// mirabuz.exe, the Windows build, run under Wine on a private Xvfb with a
// fresh Wine prefix, and checked as the Linux build is: the title as the X
// server shows it, the client area, the scene, the menu (by the mouse and by
// the keyboard), both messages, the chase view and Escape. Wine passes the
// program's exit status through.
#include "artefacts.h"
#include "camera.h"
#include "frame_counter.h"
#include "glut_menu.h"
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "running_program.h"
#include "temporary_files.h"
#include "virtual_display.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

const std::string title = "Q417 - Zápočet, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL;

// A Wine prefix of its own in a temporary folder, set up before the program
// runs (without a display, so Wine asks nothing) and removed afterwards.
class WinePrefix {
public:
    WinePrefix()
    {
        path_ = temporaryFolder("wine");
        setenv("WINEPREFIX", path_.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        // Mono and Gecko are not needed; don't offer to install them.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        const auto start = std::chrono::steady_clock::now();
        const int status = run({"wineboot", "--init"}, "wineboot", "", "err+all");
        booted_ = status == 0;
        boot_ = "wineboot --init ended with status " + std::to_string(status) + " after " +
                std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) +
                " s, saying: " + readFile(lastLog_);
    }
    ~WinePrefix()
    {
        shutDown();
        // Debian's Wine keeps the server's socket in a folder of its own,
        // /tmp/wine-XXXXXX, named in the prefix, and leaves it there.
        const std::string serverFolder = readFile(path_ + "/wineserver");
        const std::string made = "wine-";
        if (serverFolder.size() == made.size() + 6 && serverFolder.rfind(made, 0) == 0 &&
            std::all_of(serverFolder.begin() + long(made.size()), serverFolder.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            std::filesystem::remove_all("/tmp/" + serverFolder);
        std::filesystem::remove_all(path_);
    }
    // Ends what Wine still runs for the prefix, while its display is there.
    static void shutDown() { Process({"wineserver", "--kill"}, "").waitForExit(30); }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool booted() const { return booted_; }
    // How the boot went: wineboot's status, time and words.
    const std::string& boot() const { return boot_; }

    // Runs a command of Wine's without a display, waits for it and for the
    // Wine server it started (which must not outlive it without a display),
    // and returns its exit status; what it printed goes to this run's log
    // `log` (runLog), with Wine's messages of `debug` (WINEDEBUG) if given.
    static int run(const std::vector<std::string>& command, const std::string& log, const std::string& display = "",
                   const std::string& debug = "")
    {
        lastLog_ = runLog(log);
        std::vector<std::string> environment;
        for (const std::string& variable : currentEnvironment())
            if (debug.empty() || variable.rfind("WINEDEBUG=", 0) != 0)
                environment.push_back(variable);
        if (!debug.empty())
            environment.push_back("WINEDEBUG=" + debug);
        Process process(command, display, lastLog_, &environment);
        const int status = process.waitForExit(120);
        if (display.empty())
            Process({"wineserver", "--wait"}, "").waitForExit(60);
        return status;
    }
    // Where the last command's words went.
    static const std::string& lastLog() { return lastLog_; }

    // The scale Windows is set to: 96 dots per inch at 100 %, 144 at 150 %.
    static bool setDpi(int dpi)
    {
        return run({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                    std::to_string(dpi), "/f"},
                   "reg") == 0;
    }

private:
    std::string path_;
    bool booted_ = false;
    std::string boot_;
    static inline std::string lastLog_;
};

// What the probe (tests/windows/window_probe.cpp) finds out about the
// program's window, as other Windows programs see it, or with "menus" about
// its menu's.
std::string probeWindow(const RunningProgram& running, const std::string& what = "")
{
    std::vector<std::string> command = {"wine", WINDOW_PROBE};
    if (!what.empty())
        command.push_back(what);
    const int status = WinePrefix::run(command, "probe", running.display.name());
    EXPECT_EQ(status, 0) << "the probe found the program's window";
    return readFile(WinePrefix::lastLog());
}

Launch underWine()
{
    Launch launch;
    launch.binary = "wine";
    launch.options = {MIRABUZ_EXE};
    return launch;
}

TEST(Windows, RunsUnderWineWithTheExactTitleMenuMessagesAndChaseView)
{
    WinePrefix prefix;
    ASSERT_TRUE(prefix.booted()) << prefix.boot();
    RunningProgram running(underWine());
    ASSERT_TRUE(running.waitForWindow(60));
    EXPECT_EQ(running.output(), "") << "freeglut, Wine or the program said something at start";

    EXPECT_EQ(utf8Property(running.connection(), running.window, "_NET_WM_NAME"), title) << "the Czech letters kept";
    // A Unicode window, whose title reads right for whoever asks for it.
    EXPECT_EQ(probeWindow(running), "unicode 1\ntitle " + title + "\nclient 640x480\n");
    // Wine hands the icon of the window's class, the .exe's GLUT_ICON, on:
    // the square's red corner bottom left, its blue corner top right.
    const Picture icon = iconPicture(running.connection(), running.window, 32);
    ASSERT_EQ(icon.width, 32) << "icons: " << iconSizes(running.connection(), running.window);
    EXPECT_TRUE(similar(icon.at(3, 28), {218, 36, 10}, 40));
    EXPECT_TRUE(similar(icon.at(27, 5), {13, 101, 166}, 40));
    const Geometry window = running.geometry();
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    EXPECT_TRUE(showsScene(running, standardCamera()));
    savePng(running.picture(), artefact("standard"));

    // The menu with every letter, lit while dragged onto.
    const Window on = chooseChaseEntry(running, 200, 150, "menu");
    ASSERT_NE(on, 0u) << "the menu's entry brings up the message captioned Mirabuz";
    EXPECT_EQ(transientFor(running.connection(), on), running.window) << "owned by the GLUT window";
    sleepFor(0.3);
    savePng(screen(running.connection()), artefact("message-on"));
    const Geometry box = geometryOf(running.connection(), on);
    EXPECT_NEAR(2 * box.x + box.width, 2 * window.x + window.width, 2 * 3) << "centred over the window";
    EXPECT_NEAR(2 * box.y + box.height, 2 * window.y + window.height, 2 * 3);
    EXPECT_TRUE(dismissMessage(running.connection(), on, XK_Return));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));

    const Window off = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(off, 0u);
    EXPECT_TRUE(dismissMessage(running.connection(), off, XK_Escape));
    EXPECT_TRUE(showsScene(running, standardCamera()));
    // The closed menu is off the screen as well as hidden: Wine 10 leaves a
    // hidden menu's X window mapped, and its picture would stay for good.
    EXPECT_EQ(probeWindow(running, "menus"), "menu -32000,-32000 hidden\n");

    running.pointAt(320, 240);
    tapKey(running.connection(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(30), 0);
    WinePrefix::shutDown();
}

// At 150 % and 200 % the window is as much larger, drawn sharp at that
// size rather than stretched by Windows, and so is its menu, with every
// letter; the middle button aims at the same place of the window as at
// 100 %. One prefix serves the three scales: setting one up is most of a
// run's time.
TEST(Windows, SizesItsWindowAndMenuForTheDisplaysScale)
{
    WinePrefix prefix;
    ASSERT_TRUE(prefix.booted()) << prefix.boot();
    Picture unscaledMenu;
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const double scale = dpi / 96.0;
        // A fresh prefix is at 100 %.
        if (dpi != 96) {
            ASSERT_TRUE(WinePrefix::setDpi(dpi));
        }
        Launch launch = underWine();
        launch.screenWidth = 1280 * dpi / 96;
        launch.screenHeight = 1024 * dpi / 96;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow(60));
        const int width = 640 * dpi / 96, height = 480 * dpi / 96;
        EXPECT_EQ(probeWindow(running), "unicode 1\ntitle " + title + "\nclient " + std::to_string(width) + "x" +
                                            std::to_string(height) + "\n");
        EXPECT_TRUE(waitUntil([&] { return running.geometry().width == width; }, 5));
        EXPECT_EQ(running.geometry().height, height);
        EXPECT_TRUE(showsScene(running, standardCamera()));
        savePng(running.picture(), artefact(std::to_string(dpi) + "-dpi"));

        const Window menu = openMenuAt(running, int(200 * scale), int(150 * scale), 10);
        ASSERT_NE(menu, 0u);
        const Picture picture = plainMenu(running.connection(), menu);
        ASSERT_FALSE(picture.pixels.empty()) << "the menu is drawn";
        savePng(picture, artefact(std::to_string(dpi) + "-dpi-menu"));
        EXPECT_TRUE(showsItsLabel(picture, scale));
        EXPECT_TRUE(showsItsBevel(picture, scale));
        if (dpi == 96) {
            unscaledMenu = picture;
        } else {
            std::cout << "at " << dpi << " dpi: menu " << picture.width << "x" << picture.height << " ("
                      << unscaledMenu.width << "x" << unscaledMenu.height << " at 96 dpi), label "
                      << labelHeight(picture, scale) << " pixels tall (" << labelHeight(unscaledMenu) << ")"
                      << std::endl;
            expectMenuScaledFrom(picture, unscaledMenu, scale);
        }
        // Released on its corner the menu stays; a click elsewhere closes it.
        releaseButton(running.connection(), 3);
        running.pointAt(width - 20, height - 20);
        clickButton(running.connection(), 1);
        EXPECT_TRUE(waitUntil([&] { return openMenu(running.connection()) == 0; }, 5));

        expectMiddleClicksAimAsAt100Percent(running, dpi);
        tapKey(running.connection(), XK_Escape);
        EXPECT_EQ(running.program->waitForExit(30), 0);
        WinePrefix::shutDown();
    }
}

// The keyboard in the open menu and the keys that open it, at 100 % and
// 200 %: the Menu key and Shift+F10 open it in the middle of the window
// with its entry highlighted, Return and Space choose, the arrows and End
// highlight, Escape and Tab close it (opened by the keys, a click or a held
// press) and the program goes on; Escape with no menu ends it, also as the
// first thing given to it (the keys are the window's from the start).
TEST(Windows, TheKeysBelongToTheOpenMenuAndTheContextMenuKeysOpenIt)
{
    WinePrefix prefix;
    ASSERT_TRUE(prefix.booted()) << prefix.boot();
    {
        RunningProgram running(underWine());
        ASSERT_TRUE(running.waitForWindow(60));
        running.pointAt(320, 240);
        tapKey(running.connection(), XK_Escape);
        EXPECT_EQ(running.program->waitForExit(30), 0) << "Escape, the first key given, ends the program";
        WinePrefix::shutDown();
    }
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const auto scaled = [&](int length) { return length * dpi / 96; };
        if (dpi != 96) {
            ASSERT_TRUE(WinePrefix::setDpi(dpi));
        }
        Launch launch = underWine();
        launch.screenWidth = scaled(1280);
        launch.screenHeight = scaled(1024);
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow(60));
        ASSERT_TRUE(waitUntil([&] { return running.geometry().width == scaled(640); }, 5));
        Display* x = running.connection();
        const auto chosen = [&] {
            const Window message = waitForMessage(x, 10);
            return message != 0 && dismissMessage(x, message);
        };
        running.pointAt(scaled(100), scaled(400));

        // The Menu key, then Return: the message, and the chase view.
        tapKey(x, XK_Menu);
        Window menu = waitForMenu(x, 10);
        ASSERT_NE(menu, 0u) << "the Menu key opens the menu";
        const Geometry window = running.geometry();
        const Geometry placed = geometryOf(x, menu);
        EXPECT_EQ(placed.x, window.x + window.width / 2) << "in the middle of the window";
        EXPECT_EQ(placed.y, window.y + window.height / 2);
        EXPECT_TRUE(showsItsEntry(x, menu, windowsMenuPaper, true)) << "its entry highlighted";
        savePng(screen(x), artefact(std::to_string(dpi) + "-dpi-menu"));
        tapKey(x, XK_Return);
        EXPECT_TRUE(chosen()) << "Return chose the entry";
        EXPECT_TRUE(teapotStaysInTheMiddle(running));

        // Shift+F10; keys that do nothing; Escape.
        tapKeyWith(x, XK_Shift_L, XK_F10);
        menu = waitForMenu(x, 10);
        ASSERT_NE(menu, 0u) << "Shift+F10 opens the menu";
        for (const unsigned long key : {XK_a, XK_q, XK_F1, XK_Menu})
            tapKey(x, key);
        EXPECT_TRUE(showsItsEntry(x, menu, windowsMenuPaper, true)) << "still open, its entry highlighted";
        tapKey(x, XK_Escape);
        EXPECT_TRUE(waitForMenuToClose(x, 5)) << "Escape closes the menu";

        // Opened by a click, away from the entry: the arrows and End
        // highlight it, the pointer's move takes the highlight; Space chooses.
        const Window clicked = openMenuAt(running, scaled(200), scaled(150), 10);
        ASSERT_NE(clicked, 0u);
        releaseButton(x, 3);
        EXPECT_TRUE(showsItsEntry(x, clicked, windowsMenuPaper, false)) << "nothing highlighted yet";
        tapKey(x, XK_Down);
        EXPECT_TRUE(showsItsEntry(x, clicked, windowsMenuPaper, true)) << "Down highlights the entry";
        running.pointAt(scaled(120), scaled(400));
        EXPECT_TRUE(showsItsEntry(x, clicked, windowsMenuPaper, false)) << "the pointer moved off the menu";
        tapKey(x, XK_End);
        EXPECT_TRUE(showsItsEntry(x, clicked, windowsMenuPaper, true)) << "End highlights the entry";
        tapKey(x, XK_space);
        EXPECT_TRUE(chosen()) << "Space chose the entry";
        EXPECT_TRUE(showsScene(running, standardCamera()));

        // Opened by a held press, Escape; by the Menu key, Tab.
        ASSERT_NE(openMenuAt(running, scaled(200), scaled(150), 10), 0u);
        tapKey(x, XK_Escape);
        EXPECT_TRUE(waitForMenuToClose(x, 5)) << "Escape closes the menu while the button is held";
        releaseButton(x, 3);
        tapKey(x, XK_Menu);
        ASSERT_NE(waitForMenu(x, 10), 0u);
        tapKey(x, XK_Tab);
        EXPECT_TRUE(waitForMenuToClose(x, 5)) << "Tab closes the menu";
        FrameCounter frames(x, running.window);
        EXPECT_EQ(frames.waitForFrames(3, 30), 3) << "the program draws on";
        EXPECT_EQ(messageWindow(x), 0u);
        EXPECT_TRUE(showsScene(running, standardCamera()));

        tapKey(x, XK_Escape);
        EXPECT_EQ(running.program->waitForExit(30), 0) << "with no menu open, Escape ends the program";
        WinePrefix::shutDown();
    }
}

// The Windows desktop layer asks the driver for swaps synced to the
// display, against a recorder of WGL, takes the size Windows suggests when
// its window moves to a display of another scale, and takes a display set
// below 100 % (72 dots per inch) as one at 100 %
// (tests/windows/desktop_win_test.cpp).
TEST(Windows, DesktopLayerAsksWglForSwapSyncAndTakesTheSuggestedSize)
{
    WinePrefix prefix;
    ASSERT_TRUE(prefix.booted()) << prefix.boot();
    ASSERT_TRUE(WinePrefix::setDpi(72));
    const VirtualDisplay display;
    EXPECT_EQ(WinePrefix::run({"wine", DESKTOP_WIN_TEST}, "desktop", display.name()), 0);
    const std::string output = readFile(WinePrefix::lastLog());
    EXPECT_NE(output.find("Windows desktop layer: every check passed"), std::string::npos) << output;
    WinePrefix::shutDown();
}

} // namespace
