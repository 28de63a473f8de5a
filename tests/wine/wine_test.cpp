// mirabuz.exe, the Windows build, run under Wine on a private Xvfb with a
// fresh Wine prefix, and checked as the Linux build is: the title as the X
// server shows it, the client area, the scene, the menu, both messages, the
// chase view and Escape. Wine passes the program's exit status through.
#include "running_program.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string title = "Q417 - Zápočet, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL;

// A Wine prefix of its own in a temporary folder, set up before the program
// runs (without a display, so Wine asks nothing) and removed afterwards.
class WinePrefix {
public:
    WinePrefix()
    {
        char pattern[] = "/tmp/mirabuz-wine-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
        setenv("WINEPREFIX", path_.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        // Mono and Gecko are not needed; don't offer to install them.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        Process boot({"wineboot", "--init"}, "", RunningProgram::artefact("wineboot", ".log"));
        booted_ = boot.waitForExit(120) == 0;
        // The Wine server of the set-up has no display; the program must
        // start one of its own that has.
        Process({"wineserver", "--wait"}, "").waitForExit(60);
    }
    ~WinePrefix()
    {
        shutDown();
        std::filesystem::remove_all(path_);
    }
    // Ends what Wine still runs for the prefix, while its display is there.
    static void shutDown() { Process({"wineserver", "--kill"}, "").waitForExit(30); }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool booted() const { return booted_; }

private:
    std::string path_;
    bool booted_ = false;
};

TEST(Windows, RunsUnderWineWithTheExactTitleMenuMessagesAndChaseView)
{
    WinePrefix prefix;
    ASSERT_TRUE(prefix.booted()) << "wineboot";
    Launch launch;
    launch.binary = "wine";
    launch.options = {MIRABUZ_BINARY};
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow(60));

    EXPECT_EQ(utf8Property(running.x(), running.window, "_NET_WM_NAME"), title) << "the Czech letters kept";
    // Wine hands the icon of the window's class, the .exe's GLUT_ICON, on:
    // the square's red corner bottom left, its blue corner top right.
    const Picture icon = iconPicture(running.x(), running.window, 32);
    ASSERT_EQ(icon.width, 32) << "icons: " << iconSizes(running.x(), running.window);
    EXPECT_TRUE(similar(icon.at(3, 28), {218, 36, 10}, 40));
    EXPECT_TRUE(similar(icon.at(27, 5), {13, 101, 166}, 40));
    const Geometry window = running.geometry();
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    EXPECT_TRUE(showsScene(running, standardCamera()));
    savePng(running.picture(), RunningProgram::artefact("standard"));

    const Window on = chooseChaseEntry(running, 200, 150, "menu");
    ASSERT_NE(on, 0u) << "the menu's entry brings up the message captioned Mirabuz";
    EXPECT_EQ(transientFor(running.x(), on), running.window) << "owned by the GLUT window";
    sleepFor(0.3);
    savePng(screen(running.x()), RunningProgram::artefact("message-on"));
    EXPECT_TRUE(dismissMessage(running.x(), on, XK_Return));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));

    const Window off = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(off, 0u);
    EXPECT_TRUE(dismissMessage(running.x(), off, XK_Escape));
    EXPECT_TRUE(showsScene(running, standardCamera()));

    running.pointAt(320, 240);
    tapKey(running.x(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(30), 0);
    WinePrefix::shutDown();
}

} // namespace
