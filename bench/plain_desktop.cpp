// The desktop layer left out, for the benchmark's minimal build of the
// program's calls: no title, identity, icon or scale, no swap sync, no message
// (and so no GTK), no heap setting. The GL, GLU and GLUT calls are the
// program's own.
#include "desktop.h"

void desktop::prepareDisplay(int /*argc*/, char** /*argv*/) {}
void desktop::requireRenderer() {}
void desktop::showWindowTitle(const char* /*title*/) {}
void desktop::identifyWindow() {}
void desktop::sizeWindowForDisplay() {}
void desktop::scaleWindowToDisplay() {}
int desktop::logicalPixels(int pixels) { return pixels; }
void desktop::keepCoveredContents() {}
void desktop::syncSwapsToRefresh() {}
void desktop::showMessage(const char* /*caption*/, const char* /*text*/) {}
