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
    // freeglut draws menus with a Latin-1 bitmap font, so the label goes in
    // the form that font can show.
    char label[textCapacity];
    latin1FromCp1250(chaseMenuLabel, label, sizeof label);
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
