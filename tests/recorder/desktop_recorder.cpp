// The desktop layer, recorded: titles and messages arrive as Windows-1250.
#include "desktop.h"
#include "recorder.h"

namespace {
void record(const char* name, const char* text = "", const char* detail = "")
{
    Call call;
    call.name = name;
    call.text = text;
    call.detail = detail;
    recordedCalls().push_back(call);
}
} // namespace

void prepareDisplay(int argc, char** argv)
{
    record("prepareDisplay");
    glutHandlers().preparedArgc = argc;
    glutHandlers().preparedArgv = argv;
}
void showWindowTitle(const char* title) { record("showWindowTitle", title); }
void requireRenderer() { record("requireRenderer"); }
void identifyWindow() { record("identifyWindow"); }
void scaleWindowToDisplay() { record("scaleWindowToDisplay"); }
void keepCoveredContents() { record("keepCoveredContents"); }
void syncSwapsToRefresh() { record("syncSwapsToRefresh"); }
void showMessage(const char* caption, const char* text) { record("showMessage", caption, text); }
