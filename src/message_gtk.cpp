// The modal message on X11, drawn by GTK 3: Pango shows the Czech text in
// any locale, and the dialog belongs to the GLUT window, so that a desktop
// keeps it above the window it freezes and centres it there. Every wait
// here ends: the dialog runs until the user answers it, as a modal message
// must; the frame extents and GTK's tidying have time limits; the rest are
// round trips, which the X server answers or, the display lost, which end
// the program (desktop::onDisplayLost).
#include "desktop.h"
#include "desktop_x11.h"

#include "texts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

// Whether the user's session has a D-Bus session bus for GTK to find.
bool hasSessionBus()
{
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    gchar* bus = g_build_filename(runtime, "bus", nullptr);
    const bool found = g_file_test(bus, G_FILE_TEST_EXISTS);
    g_free(bus);
    return found;
}

// GTK starts on the first message rather than at start-up, which stays as
// fast as GLUT alone; it opens the display the GLUT window is on, which may
// have come from GLUT's -display rather than DISPLAY.
bool gtkStarted(Display* display)
{
    static int started = -1; // not tried yet
    if (started == -1) {
        // Only X11 can own a dialog by a GLUT window, whatever backend the
        // session asks GTK for (GDK_BACKEND would override the allowed list).
        g_unsetenv("GDK_BACKEND");
        gdk_set_allowed_backends("x11");
        // Without a session bus (a bare X server, ssh -X) GTK's accessibility
        // would start one, and the screen reader's bus with it: five
        // processes that outlive the program, for a screen reader that cannot
        // be there. With one, GTK's accessibility stays as it is.
        if (!hasSessionBus())
            g_setenv("NO_AT_BRIDGE", "1", TRUE);
        // GLUT programs keep the C locale, and so does this one: GTK must not
        // change it under GLUT.
        gtk_disable_setlocale();
        char program[] = "mirabuz";
        char displayOption[512];
        static_cast<void>(std::snprintf(displayOption, sizeof displayOption, "--display=%s", DisplayString(display)));
        char* arguments[] = {program, displayOption, nullptr};
        int count = 2;
        char** vector = arguments;
        started = gtk_init_check(&count, &vector) ? 1 : 0;
        // GDK puts in a handler of its own for a lost display; one word and
        // one way out for both connections.
        XSetIOErrorHandler(desktop::onDisplayLost);
    }
    return started == 1;
}

// A window's property that holds a list of 32-bit values, up to `count` of
// them, as longs; how many it has.
int listProperty(Display* display, Window window, const char* name, Atom type, long* items, int count)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long found = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int copied = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, type, &actualType,
                           &format, &found, &after, &data) == Success &&
        format == 32) {
        copied = int(found < unsigned(count) ? found : unsigned(count));
        std::memcpy(items, data, std::size_t(copied) * sizeof(long)); // Xlib hands 32-bit items over as longs
    }
    if (data)
        XFree(data);
    return copied;
}

// Whether a window manager runs on the display (EWMH: the root names a
// window of the manager's, which names itself back).
bool windowManagerRuns(Display* display)
{
    long manager = 0;
    long named = 0;
    return listProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &manager, 1) == 1 &&
           listProperty(display, Window(manager), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &named, 1) == 1 &&
           named == manager;
}

// The frame (left, right, top, bottom) the window manager puts around the
// dialog, asked for before it is shown (EWMH _NET_REQUEST_FRAME_EXTENTS) and
// waited for a moment at most; none if the window manager does not answer.
void frameExtentsOf(GtkWindow* dialog, long (&extents)[4])
{
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(dialog));
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xid = GDK_WINDOW_XID(window);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    // The answer is the property itself, set as soon as the manager has it.
    const gint64 end = g_get_monotonic_time() + 250 * G_TIME_SPAN_MILLISECOND;
    while (listProperty(display, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4) != 4) {
        if (g_get_monotonic_time() > end) {
            extents[0] = extents[1] = extents[2] = extents[3] = 0;
            return;
        }
        g_usleep(2 * G_TIME_SPAN_MILLISECOND);
    }
}

// Centres the dialog's frame over the owner's frame. Window managers place a
// program's dialog by the corner of its frame, so both frames count; without
// a window manager there are none.
void centreOver(GtkWindow* dialog, Display* display, Window owner)
{
    long ownerFrame[4] = {0, 0, 0, 0};
    long dialogFrame[4] = {0, 0, 0, 0};
    if (windowManagerRuns(display)) {
        listProperty(display, owner, "_NET_FRAME_EXTENTS", XA_CARDINAL, ownerFrame, 4);
        frameExtentsOf(dialog, dialogFrame);
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, owner, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, owner, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const long centreX = x - ownerFrame[0] + (ownerFrame[0] + attributes.width + ownerFrame[1]) / 2;
    const long centreY = y - ownerFrame[2] + (ownerFrame[2] + attributes.height + ownerFrame[3]) / 2;
    GtkRequisition size{};
    gtk_widget_get_preferred_size(GTK_WIDGET(dialog), nullptr, &size);
    const long width = dialogFrame[0] + size.width + dialogFrame[1];
    const long height = dialogFrame[2] + size.height + dialogFrame[3];
    gtk_window_move(dialog, int(centreX - width / 2), int(centreY - height / 2));
}

// The key and button events that reached GLUT's windows while the message
// was up: the window was frozen, so the user did not mean them to act on
// what it shows after OK. Those given once it is gone are meant.
bool isInput(const XEvent& event, int inputExtension)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
        return true;
    case GenericEvent: {
        // GLUT takes the buttons through XInput 2.
        const int type = event.xcookie.evtype;
        return event.xcookie.extension == inputExtension &&
               (type == XI_ButtonPress || type == XI_ButtonRelease || type == XI_KeyPress || type == XI_KeyRelease);
    }
    default:
        return false;
    }
}

// Xlib has one error handler for the whole process. While it is in, this
// one takes the refusal of GLUT's connection's selection on the dialog, and
// hands every other error on.
struct Selection {
    Display* display = nullptr;
    unsigned long request = 0; // its serial number
    bool refused = false;
    XErrorHandler previous = nullptr;
};
Selection selection;

int onSelectionError(Display* display, XErrorEvent* error)
{
    if (display == selection.display && error->serial == selection.request) {
        selection.refused = true;
        return 0;
    }
    return selection.previous ? selection.previous(display, error) : 0;
}

// GLUT's connection hears of the dialog's own unmapping and destruction in
// the same stream as the input given to GLUT's windows, so the unmapping
// tells exactly which input came while the message was on the screen. The
// dialog is GTK's, made on GTK's own connection, and nothing orders two
// connections' requests at the server but a round trip on each: GTK's
// first, so that the server has made the window (realizing it only puts
// the request in GTK's buffer), then GLUT's, which tells whether the server
// took the selection. Whether the dialog is watched, from before it is shown.
bool watchDialog(Display* display, Window dialog)
{
    gdk_display_sync(gdk_display_get_default());
    selection.display = display;
    selection.request = NextRequest(display);
    selection.refused = false;
    selection.previous = XSetErrorHandler(onSelectionError);
    XSelectInput(display, dialog, StructureNotifyMask);
    XSync(display, False);
    XSetErrorHandler(selection.previous);
    selection.display = nullptr;
    return !selection.refused;
}

struct Meanwhile {
    int inputExtension = -1;
    Window dialog = 0;     // 0 where it was not watched
    unsigned long end = 0; // the serial number of a request made once it was gone
    bool shown = true;     // as the events read so far tell
};

// Takes the dialog's own events, and the input given while it was shown:
// of the events that came before the server had the request `end`.
// NOLINTNEXTLINE(readability-non-const-parameter): the type Xlib asks for
Bool isDialogsOrInputGivenMeanwhile(Display* /*display*/, XEvent* event, XPointer meanwhile)
{
    auto& state = *reinterpret_cast<Meanwhile*>(meanwhile);
    if (event->xany.serial >= state.end)
        return False;
    if (event->type != GenericEvent && state.dialog != 0 && event->xany.window == state.dialog) {
        if (event->type == MapNotify || event->type == UnmapNotify || event->type == DestroyNotify)
            state.shown = event->type == MapNotify;
        return True;
    }
    return state.shown && isInput(*event, state.inputExtension) ? True : False;
}

// Drops the input GLUT's connection holds from before the dialog left the
// screen, and keeps what came after (a click right after OK acts), however
// late the program gets here. Nothing is waited for: the dialog was taken
// down with a round trip on GTK's connection (runDialog), so a round trip
// on GLUT's now leaves in its queue every event of the dialog it will ever
// get, and all input given until then; what comes later was given once the
// dialog was gone. Where the dialog could not be watched (`dialog` 0), all
// input until then counts as given while it was up.
void discardInputGivenMeanwhile(Display* display, Window dialog)
{
    Meanwhile meanwhile;
    meanwhile.dialog = dialog;
    int firstEvent = 0;
    int firstError = 0;
    XQueryExtension(display, "XInputExtension", &meanwhile.inputExtension, &firstEvent, &firstError);
    meanwhile.end = NextRequest(display);
    XSync(display, False);
    XEvent event;
    while (XCheckIfEvent(display, &event, isDialogsOrInputGivenMeanwhile, reinterpret_cast<XPointer>(&meanwhile))) {
        // Dropped: one of the events queued by then each time, none waited for.
    }
}

// How long GTK may take, at most, over what the dialog's going left it to
// do (its last events, its idle work), so that it is off the screen now
// rather than at the next message.
constexpr gint64 tidyingTime = 500 * G_TIME_SPAN_MILLISECOND;

// Runs the dialog until OK, Return, Escape or its close box ends it, and
// takes it off the screen; returns its X window, now destroyed, where
// GLUT's connection `display` watched it (see discardInputGivenMeanwhile),
// or 0.
Window runDialog(Display* display, Window owner, const char* caption, const char* text)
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
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(dialog));
    // Like a message box, it can be moved and closed, but not minimised on
    // its own, which would leave the program frozen with nothing to answer.
    gdk_window_set_functions(gtk_widget_get_window(dialog), GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(gtk_widget_get_window(dialog),
                               GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    GdkWindow* ownerWindow = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), owner);
    if (ownerWindow) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), ownerWindow);
        centreOver(window, display, owner);
    }
    const bool watched = watchDialog(display, xid);
    // Waits for the user's answer, as a modal message does; a lost display
    // ends the program (onDisplayLost).
    gtk_dialog_run(GTK_DIALOG(dialog));

    gtk_widget_destroy(dialog);
    gtk_widget_destroy(standIn);
    if (ownerWindow)
        g_object_unref(ownerWindow);
    const gint64 end = g_get_monotonic_time() + tidyingTime;
    while (gtk_events_pending() && g_get_monotonic_time() < end)
        gtk_main_iteration();
    // The server has taken the dialog down before GLUT's connection looks.
    gdk_display_sync(gdk_display_get_default());
    return watched ? xid : 0;
}

} // namespace

void desktop::showMessage(const char* caption, const char* text)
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
    // Turned on only now (the menu's status turned it off as the menu went):
    // the place where the menu was shows the window again.
    keepContentsWhileCovered(true);
    const Window dialog = runDialog(display, owner, utf8Caption, utf8Text);
    keepContentsWhileCovered(false);
    discardInputGivenMeanwhile(display, dialog);
}
