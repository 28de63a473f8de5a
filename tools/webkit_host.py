"""WebKitGTK's side of tools/webkit.py: a GTK window holding one WebKit web
view, on the X display it is given, doing what the driver asks. Run by
Debian's own Python, for which python3-gi and gir1.2-webkit2-4.1 are built.

    webkit_host.py WIDTH HEIGHT webgl|no-webgl

Commands come as JSON lines on file descriptor 3, answers go as JSON lines
to 4; standard output is where WebKit writes the page's console messages
(which the driver reads for errors). The scale is GDK_SCALE's. Input is real
X input: XTest moves the pointer and presses the buttons and keys, the X
server sends the events to the window, and GTK and WebKit handle them as a
user's; each input waits until the page has seen its event."""

import base64
import ctypes
import faulthandler
import json
import os
import signal
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gdk, GLib, Gtk, WebKit2  # noqa: E402

from browser import DOM_BUTTONS, write_all  # noqa: E402

# Counts the input events the page is given, by what they say (a move to a
# place in device pixels, a button pressed or released, a key down or up,
# in whichever case Shift gives its letter), at the window before any of the
# page's own handlers: one native event makes them all in one task, so once
# its count has moved, the page has handled that event. (By what they say,
# as WebKit also makes moves of its own where the pointer is, when what is
# under it changes.)
SEEN = """
(() => {
  const seen = new Map();
  const count = what => seen.set(what, (seen.get(what) || 0) + 1);
  const kinds = {pointermove: 'move', mousemove: 'move', pointerdown: 'press', mousedown: 'press',
                 pointerup: 'release', mouseup: 'release', keydown: 'keydown', keyup: 'keyup'};
  for (const [type, kind] of Object.entries(kinds))
    window.addEventListener(type, event => {
      if (!event.isTrusted) return;
      if (kind == 'move')
        count(`move ${Math.round(event.clientX * devicePixelRatio)} ${Math.round(event.clientY * devicePixelRatio)}`);
      else
        count(kind.startsWith('key') ? `${kind} ${event.key.toLowerCase()}` : `${kind} ${event.button}`);
    }, true);
  window.__mirabuzInputSeen = what => seen.get(what) || 0;
})();
"""
# Seconds an X input may take to reach the page (a guard against a hang:
# it takes milliseconds).
INPUT_PATIENCE = 30
# Seconds anything else the host waits for may take: less than the driver
# waits for an answer (a minute), so that the driver is told what it was.
PATIENCE = 45
# X's names of the keys the driver presses.
KEYSYMS = {"Escape": 0xFF1B, "Enter": 0xFF0D, "Tab": 0xFF09, "ArrowLeft": 0xFF51, "ArrowUp": 0xFF52,
           "ArrowDown": 0xFF54, "Home": 0xFF50, "End": 0xFF57, "F1": 0xFFBE, " ": 0x20, "Shift": 0xFFE1,
           "F10": 0xFFC7, "ContextMenu": 0xFF67}
# X's button numbers (the DOM's are browser.DOM_BUTTONS).
BUTTONS = {"left": 1, "middle": 2, "right": 3}


class XTest:
    """Real input through the X server's XTest extension."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display " + os.environ.get("DISPLAY", "(DISPLAY unset)"))

    def focus(self, window):
        RevertToParent = 2
        self.x11.XSetInputFocus(self.display, window, RevertToParent, 0)
        self.x11.XSync(self.display, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def button(self, button, down):
        self.xtst.XTestFakeButtonEvent(self.display, BUTTONS[button], down, 0)
        self.x11.XFlush(self.display)

    def key(self, key, down):
        keysym = KEYSYMS.get(key) or ord(key)
        self.xtst.XTestFakeKeyEvent(self.display, self.x11.XKeysymToKeycode(self.display, keysym), down, 0)
        self.x11.XFlush(self.display)


class Host:
    def __init__(self, width, height, webgl):
        self.window = Gtk.Window()
        self.window.set_decorated(False)
        self.window.set_default_size(width, height)
        self.window.move(0, 0)
        self.manager = WebKit2.UserContentManager()
        self.view = WebKit2.WebView.new_with_user_content_manager(self.manager)
        settings = self.view.get_settings()
        settings.set_enable_webgl(webgl)
        settings.set_enable_write_console_messages_to_stdout(True)
        settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.ALWAYS)
        # WebKit's own context menu, where the page lets it show, would take
        # the pointer (its grab) and the release with it: it is not shown.
        # (The tests see from the page's events whether it would have been.)
        self.view.connect("context-menu", lambda *unused: True)
        self.window.add(self.view)
        self.window.show_all()
        self.run_until(lambda: self.window.get_window() and self.window.get_window().is_viewable(),
                       "the window shown")
        self.input = XTest()
        self.input.focus(self.window.get_window().get_xid())
        self.pointer = None
        self.commands = []
        self._partial = b""
        GLib.io_add_watch(3, GLib.IO_IN | GLib.IO_HUP, self._on_command)

    def _on_command(self, fd, condition):
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            self.commands.append({"command": "close"})
            return False
        self._partial += chunk
        *lines, self._partial = self._partial.split(b"\n")
        self.commands.extend(json.loads(line) for line in lines if line)
        return True

    @staticmethod
    def run_until(done, waiting_for, seconds=PATIENCE):
        """Runs GTK's main loop until `done()`, or fails after `seconds`
        saying what it waited for. (An iteration returns at the latest at
        the tick this adds, so the deadline is looked at.)"""
        deadline = time.monotonic() + seconds
        tick = GLib.timeout_add(100, lambda: True)
        try:
            while not done():
                if time.monotonic() > deadline:
                    raise RuntimeError(f"no {waiting_for} within {seconds} seconds")
                Gtk.main_iteration_do(True)
        finally:
            GLib.source_remove(tick)

    def wait(self, seconds):
        over = []
        GLib.timeout_add(int(seconds * 1000), lambda: over.append(True) and False)
        self.run_until(lambda: over, f"end of a wait of {seconds} s", seconds + PATIENCE)

    def resize(self, width, height):
        self.window.resize(width, height)
        self.run_until(lambda: (self.view.get_allocated_width(), self.view.get_allocated_height()) == (width, height),
                       f"web view of {width} x {height}")
        self.run_until(lambda: json.loads(self.evaluate("[innerWidth, innerHeight]")) == [width, height],
                       f"page of {width} x {height}")
        # The keys go to the window again, as at its start: without a
        # window manager to give it back, the next key after a resize
        # reached no page (measured).
        self.input.focus(self.window.get_window().get_xid())

    def evaluate(self, expression):
        """The JSON text of a JavaScript expression's value (None for
        undefined), promises awaited."""
        results = []

        def finished(view, result):
            try:
                results.append(("value", view.call_async_javascript_function_finish(result).to_string()))
            except GLib.Error as error:
                results.append(("error", error.message))

        self.view.call_async_javascript_function(f"return JSON.stringify(await ({expression}));", -1, None, None,
                                                 None, None, finished)
        self.run_until(lambda: results, "value of the page's script")
        kind, value = results[0]
        if kind == "error":
            raise RuntimeError("in the page: " + value)
        return None if value == "undefined" else value

    def open(self, url, before_load):
        self.manager.remove_all_scripts()
        for source in (SEEN, before_load):
            if source:
                self.manager.add_script(WebKit2.UserScript.new(source, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                                               WebKit2.UserScriptInjectionTime.START, None, None))
        finished = []
        handler = self.view.connect("load-changed",
                                    lambda view, event: event == WebKit2.LoadEvent.FINISHED and finished.append(1))
        failed = self.view.connect("load-failed", lambda view, event, uri, error: finished.append(error.message))
        self.view.load_uri(url)
        self.run_until(lambda: finished, f"load of {url}")
        self.view.disconnect(handler)
        self.view.disconnect(failed)
        if finished[0] != 1:
            raise RuntimeError(f"{url} did not load: {finished[0]}")

    def screenshot(self, clip):
        """What the X server shows of the web view (WebKit's own snapshot
        leaves out the WebGL canvas), of `clip` in CSS pixels if given."""
        window = self.view.get_window()
        x, y, width, height = clip or (0, 0, window.get_width(), window.get_height())
        picture = Gdk.pixbuf_get_from_window(window, int(x), int(y), int(width), int(height))
        saved, png = picture.save_to_bufferv("png", [], [])
        return base64.b64encode(png).decode()

    def perform(self, step):
        """One X input event, once the page has seen it (a move to where
        the pointer already is makes none)."""
        kind = step["kind"]
        if kind == "move":
            scale = self.view.get_scale_factor()
            inside = (round(step["x"] * scale), round(step["y"] * scale))
            origin = self.view.get_window().get_origin()
            at = (origin.x * scale + inside[0], origin.y * scale + inside[1])
            if at == self.pointer:
                return
            self.pointer = at
            what = f"move {inside[0]} {inside[1]}"
        elif kind in ("press", "release"):
            what = f"{kind} {DOM_BUTTONS[step['button']]}"
        else:
            what = f"{kind} {step['key'].lower()}"
        seen = f"window.__mirabuzInputSeen({json.dumps(what)})"
        before = int(self.evaluate(seen))
        if kind == "move":
            self.input.move(*at)
        elif kind in ("press", "release"):
            self.input.button(step["button"], kind == "press")
        else:
            self.input.key(step["key"], kind == "keydown")
        deadline = time.monotonic() + INPUT_PATIENCE
        while int(self.evaluate(seen)) == before:
            if time.monotonic() > deadline:
                raise RuntimeError(f"the page saw no {what} for the X input in {INPUT_PATIENCE} seconds")
            self.wait(0.01)

    def serve(self):
        while True:
            # The next command may take as long as the case wants: the
            # driver ends this process with the case, however it ends.
            self.run_until(lambda: self.commands, "command", float("inf"))
            command = self.commands.pop(0)
            name = command["command"]
            if name == "close":
                return
            try:
                if name == "evaluate":
                    answer = {"value": self.evaluate(command["expression"])}
                elif name == "open":
                    self.open(command["url"], command.get("before_load"))
                    answer = {}
                elif name == "screenshot":
                    answer = {"png": self.screenshot(command.get("clip"))}
                elif name == "input":
                    for step in command["steps"]:
                        self.perform(step)
                    answer = {}
                elif name == "resize":
                    self.resize(command["width"], command["height"])
                    answer = {}
                elif name == "version":
                    answer = {"value": "WebKitGTK %d.%d.%d" % (WebKit2.get_major_version(), WebKit2.get_minor_version(),
                                                               WebKit2.get_micro_version())}
                else:
                    answer = {"error": f"no command {name!r}"}
            except Exception as error:  # noqa: BLE001 (said to the driver, which raises it)
                answer = {"error": f"{type(error).__name__}: {error}"}
            write_all(4, json.dumps(answer).encode() + b"\n")


if __name__ == "__main__":
    # A driver that waits in vain asks where this is, to say so.
    faulthandler.register(signal.SIGUSR2, all_threads=True)
    Host(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == "webgl").serve()
