// The chase switch: a one-entry pop-up menu on the right button that turns
// the chase view on and off, announcing each switch in a modal message.
#include "mirabuz.h"

#include "desktop.h"
#include "texts.h"

#include <GL/glut.h>

unsigned char chaseMode = 0;

namespace {
constexpr int chaseEntry = 97;
}

void createChaseMenu()
{
    // Our freeglut reads menu labels as UTF-8 and draws every Czech letter;
    // a stock freeglut reads Latin-1, which has no "č" or "ř".
    char label[textCapacity];
#if MIRABUZ_UTF8_MENU_LABELS
    utf8FromCp1250(chaseMenuLabel, label, sizeof label);
#else
    latin1FromCp1250(chaseMenuLabel, label, sizeof label);
#endif
    glutCreateMenu(onMenu);
    glutAddMenuEntry(label, chaseEntry);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void onMenu(int value)
{
    if (value != chaseEntry)
        return;
    chaseMode = chaseMode ? 0 : 1;
    // Blocks until the user has dismissed the message.
    showMessage(messageCaption, chaseMode ? chaseOnMessage : chaseOffMessage);
    setupView();
}
