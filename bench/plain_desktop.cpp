// The desktop layer left out, for the benchmark's minimal build of the
// program's calls: no title, identity or icon, no swap sync, no message
// (and so no GTK), no heap setting. The GL, GLU and GLUT calls are the
// program's own.
#include "desktop.h"

void prepareDisplay(int /*argc*/, char** /*argv*/) {}
void requireRenderer() {}
void showWindowTitle(const char* /*title*/) {}
void identifyWindow() {}
void scaleWindowToDisplay() {}
void keepCoveredContents() {}
void syncSwapsToRefresh() {}
void showMessage(const char* /*caption*/, const char* /*text*/) {}
