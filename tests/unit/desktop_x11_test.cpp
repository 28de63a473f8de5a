// The X11 desktop layer's swap sync and renderer check, against a recorder
// of GLX calls.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None) would clash with.
#include "desktop.h"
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

} // namespace
