// The modal message on X11, drawn by GTK 3: Pango shows the Czech text in
// any locale, and the dialog belongs to the GLUT window, so that a desktop
// keeps it above the window it freezes and centres it there.
#include "desktop.h"
#include "desktop_x11.h"

#include "texts.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace {

// GTK starts on the first message rather than at start-up, which stays as
// fast as GLUT alone; it opens the display the GLUT window is on, which may
// have come from GLUT's -display rather than DISPLAY.
bool gtkStarted(Display* display)
{
    static int started = -1; // not tried yet
    if (started == -1) {
        // Only X11 can own a dialog by a GLUT window. GLUT programs keep the
        // C locale, and so does this one: GTK must not change it under GLUT.
        gdk_set_allowed_backends("x11");
        gtk_disable_setlocale();
        char program[] = "mirabuz";
        char displayOption[512];
        static_cast<void>(std::snprintf(displayOption, sizeof displayOption, "--display=%s", DisplayString(display)));
        char* arguments[] = {program, displayOption, nullptr};
        int count = 2;
        char** vector = arguments;
        started = gtk_init_check(&count, &vector) ? 1 : 0;
    }
    return started == 1;
}

// Places the dialog, once its size is known, over the middle of the window.
void centreOver(GtkWindow* dialog, GdkWindow* owner)
{
    GtkRequisition size{};
    gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &size);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(owner, &x, &y);
    x += (gdk_window_get_width(owner) - size.width) / 2;
    y += (gdk_window_get_height(owner) - size.height) / 2;
    gtk_window_move(dialog, x, y);
}

// Runs the dialog until OK, Return, Escape or its close box ends it.
void runDialog(Window owner, const char* caption, const char* text)
{
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text);
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, caption);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    // GTK only knows owners that are its own windows. A stand-in that is
    // never shown satisfies it; the real owner is set on the X window below.
    GtkWidget* standIn = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_transient_for(window, GTK_WINDOW(standIn));

    gtk_window_set_resizable(window, FALSE);
    gtk_widget_realize(dialog);
    // Like a message box, it can be moved and closed, but not minimised on
    // its own, which would leave the program frozen with nothing to answer.
    gdk_window_set_functions(gtk_widget_get_window(dialog), GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    GdkWindow* ownerWindow = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), owner);
    if (ownerWindow) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), ownerWindow);
        centreOver(window, ownerWindow);
    }
    gtk_dialog_run(GTK_DIALOG(dialog));

    gtk_widget_destroy(dialog);
    gtk_widget_destroy(standIn);
    if (ownerWindow)
        g_object_unref(ownerWindow);
    // Let GTK take the dialog off the screen now, not at the next message.
    while (gtk_events_pending())
        gtk_main_iteration();
}

// The key and button events that reached GLUT's windows while the message
// was up: the window was frozen, so the user did not mean them to act on
// what it shows after OK.
// NOLINTNEXTLINE(readability-non-const-parameter): the type Xlib asks for
Bool isInputGivenMeanwhile(Display* /*display*/, XEvent* event, XPointer inputExtension)
{
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
        return True;
    case GenericEvent: {
        // GLUT takes the buttons through XInput 2.
        const int type = event->xcookie.evtype;
        return event->xcookie.extension == *reinterpret_cast<int*>(inputExtension) &&
               (type == XI_ButtonPress || type == XI_ButtonRelease || type == XI_KeyPress || type == XI_KeyRelease);
    }
    default:
        return False;
    }
}

void discardInputGivenMeanwhile(Display* display)
{
    int inputExtension = -1;
    int firstEvent = 0;
    int firstError = 0;
    XQueryExtension(display, "XInputExtension", &inputExtension, &firstEvent, &firstError);
    XSync(display, False);
    XEvent event;
    while (XCheckIfEvent(display, &event, isInputGivenMeanwhile, reinterpret_cast<XPointer>(&inputExtension))) {
    }
}

} // namespace

void showMessage(const char* caption, const char* text)
{
    char utf8Caption[textCapacity];
    char utf8Text[textCapacity];
    utf8FromCp1250(caption, utf8Caption, sizeof utf8Caption);
    utf8FromCp1250(text, utf8Text, sizeof utf8Text);

    Display* display = nullptr;
    GLXDrawable owner = 0;
    if (!currentWindow(display, owner) || !gtkStarted(display)) {
        // Never switch without a word: say it where it can still be read.
        static_cast<void>(std::fprintf(stderr, "%s: %s\n", utf8Caption, utf8Text));
        return;
    }
    runDialog(owner, utf8Caption, utf8Text);
    discardInputGivenMeanwhile(display);
}
