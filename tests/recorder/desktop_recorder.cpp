// The desktop layer, recorded: titles and messages arrive as Windows-1250.
// Its logical pixels are the real conversion at the scale a test sets.
#include "desktop.h"
#include "display_scale.h"
#include "recorder.h"

namespace {
// Appends to the list the GL recorder also fills, so desktop and GL calls stand in the order they
// happened. An empty text or detail is left out when the call is described.
void record(const char* name, const char* text = "", const char* detail = "")
{
    Call call;
    call.name = name;
    call.text = text;
    call.detail = detail;
    recordedCalls().push_back(call);
}
// Clearing the recorded calls leaves this as it is, so a test that sets another scale through
// desktopDpi() must set it back.
int dpi = desktop::unscaledDpi;
} // namespace

int& desktopDpi() { return dpi; }

void desktop::prepareDisplay(int argc, char** argv)
{
    record("prepareDisplay");
    glutHandlers().preparedArgc = argc;
    glutHandlers().preparedArgv = argv;
}
void desktop::showWindowTitle(const char* title) { record("showWindowTitle", title); }
void desktop::requireRenderer() { record("requireRenderer"); }
void desktop::identifyWindow() { record("identifyWindow"); }
void desktop::sizeWindowForDisplay() { record("sizeWindowForDisplay"); }
void desktop::scaleWindowToDisplay() { record("scaleWindowToDisplay"); }
// Computes instead of recording, so its calls are absent from the list.
int desktop::logicalPixels(int pixels) { return inLogicalPixels(pixels, dpi); }
void desktop::keepCoveredContents() { record("keepCoveredContents"); }
void desktop::syncSwapsToRefresh() { record("syncSwapsToRefresh"); }
void desktop::showMessage(const char* caption, const char* text) { record("showMessage", caption, text); }
