// The X11 desktop layer's swap sync and renderer check, against a recorder
// of GLX calls, and the desktop's scale as it reads it from X resources.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None) would clash with.
#include "desktop.h"
#include "desktop_x11.h"
#include "glx_recorder.h"
#include "recorder.h"

namespace {

TEST(DesktopX11Test, SwapSyncUsesTheExtensionTheDriverOffers)
{
    struct Case {
        const char* extensions;
        std::string calls; // after the extension query
    };
    const Case cases[] = {
        {"GLX_ARB_create_context GLX_EXT_swap_control GLX_MESA_swap_control", "glXSwapIntervalEXT(1, 42, 1)\n"},
        {"GLX_MESA_swap_control", "glXSwapIntervalMESA(1)\n"},
        // Only whole names count.
        {"GLX_EXT_swap_control_tear", ""},
        {"GLX_EXT_swap_control_tear GLX_MESA_swap_control", "glXSwapIntervalMESA(1)\n"},
        {"XGLX_EXT_swap_control GLX_EXT_swap_controls", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        clearCalls();
        setCurrentGlx(42, c.extensions);
        desktop::syncSwapsToRefresh();
        EXPECT_EQ(describeAll(recordedCalls()), "glXQueryExtensionsString(0)\n" + c.calls);
    }
}

TEST(DesktopX11Test, SwapSyncWithoutACurrentWindowDoesNothing)
{
    clearCalls();
    setCurrentGlx(0, "GLX_EXT_swap_control");
    desktop::syncSwapsToRefresh();
    EXPECT_TRUE(recordedCalls().empty()) << describeAll(recordedCalls());
}

TEST(DesktopX11Test, KeepingCoveredContentsWatchesTheMenu)
{
    // The menu's status turns them on and off; without a window, nothing.
    clearCalls();
    setCurrentGlx(0, "");
    desktop::keepCoveredContents();
    EXPECT_TRUE(recordedCalls().empty()) << describeAll(recordedCalls());
    setCurrentGlx(42, "");
    desktop::keepCoveredContents();
    EXPECT_EQ(describeAll(recordedCalls()), "glutMenuStatusFunc()\n");
}

TEST(DesktopX11Test, AContextWithoutARendererEndsTheProgramWithAPlainWord)
{
    setCurrentGlx(42, "", "llvmpipe (LLVM 15.0.6, 256 bits)");
    desktop::requireRenderer(); // returns: there is one
    setCurrentGlx(42, "", "");
    EXPECT_EXIT(desktop::requireRenderer(), ::testing::ExitedWithCode(1), "no renderer.*\n.*-indirect");
}

// The resource strings as xrdb and the desktops' settings daemons leave
// them on the root window, read by Xlib's own resource manager.
TEST(DesktopX11Test, ReadsTheDesktopsScaleFromXftDpi)
{
    struct Case {
        const char* resources;       // RESOURCE_MANAGER
        const char* screenResources; // the screen's own, SCREEN_RESOURCES
        int dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", nullptr, 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", nullptr, 144},
        {"Xft.dpi: 120.4\n", nullptr, 120},
        {"*dpi: 192\n", nullptr, 192}, // as a user may write it
        {"Xft.dpi: 192\n", "Xft.dpi: 144\n", 144},
        {nullptr, "Xft.dpi: 144\n", 144},
        // 100 %: nothing said, no number, or less than 100 %.
        {nullptr, nullptr, 96},
        {"", nullptr, 96},
        {"Xft.antialias: 1\n", nullptr, 96},
        {"Xft.dpi:\n", nullptr, 96},
        {"Xft.dpi: high\n", nullptr, 96},
        {"Xft.dpi: 72\n", nullptr, 96},
        // At most 500 %.
        {"Xft.dpi: 9600\n", nullptr, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resources ? c.resources : "(none)") + " / " +
                     (c.screenResources ? c.screenResources : "(none)"));
        EXPECT_EQ(desktop::dpiOfResources(c.resources, c.screenResources), c.dpi);
    }
}

} // namespace
