// What the program needs from the desktop beyond GLUT. Texts arrive as
// Windows-1250 bytes, like every text of the program, and are converted here
// to whatever the platform shows.
#pragma once

// Gives the current GLUT window its title as the window system should show it.
void showWindowTitle(const char* title);

// Asks the window system to keep what pop-ups cover of the current window.
// The modal message blocks GLUT's loop, so the window cannot repaint the
// place where the menu was until the message is dismissed.
void keepCoveredContents();

// Asks for buffer swaps synced to the display's refresh, where the driver
// offers it, so the animation steps once per refresh; silently does nothing
// where it does not.
void syncSwapsToRefresh();

// A modal message with one OK button and no icon; returns once dismissed.
void showMessage(const char* caption, const char* text);
