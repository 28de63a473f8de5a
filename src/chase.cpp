// The chase switch: a one-entry pop-up menu on the right button that turns
// the chase view on and off, announcing each switch in a modal message.
#include "mirabuz.h"

#include "desktop.h"
#include "texts.h"

#include <GL/glut.h>

unsigned char chaseMode = 0;

namespace {
// What GLUT hands onMenu when the entry is chosen. Any value would tell the
// one entry apart; 97 is the one the menu was made with.
constexpr int chaseEntryValue = 97;
} // namespace

void createChaseMenu()
{
    char label[textCapacity];
    glutMenuLabelFromCp1250(chaseMenuLabel, label, sizeof label);
    glutCreateMenu(onMenu);
    glutAddMenuEntry(label, chaseEntryValue);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void onMenu(int value)
{
    if (value != chaseEntryValue)
        return;
    chaseMode = chaseMode ? 0 : 1;
    // Blocks until the user has dismissed the message.
    desktop::showMessage(messageCaption, chaseMode ? chaseOnMessage : chaseOffMessage);
    setupView();
}
