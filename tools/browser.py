"""What the web tests, scripts and benchmark ask of a browser, whichever
engine it is: one interface, one implementation per engine (Chromium over
the DevTools protocol, tools/chromium.py; Firefox over WebDriver BiDi,
tools/firefox.py; WebKitGTK through GObject introspection, tools/webkit.py),
each with the Python standard library alone.

A browser shows one page, `width` x `height` CSS pixels at `scale` device
pixels each, and offers:
    metrics(width, height, scale, mobile)
                                the screen the page is shown on
    open(url, before_load)      load, with a script run before the page's own
    evaluate(expression)        a JavaScript value (promises awaited)
    wait_until(expression)      until it is true, or a time-out
    page_errors()               exceptions thrown and errors logged on the page
    screenshot(path, clip)      a PNG of what is shown
    mouse(kind, x, y, button, held), click(x, y, button), key(key, shift)
                                real input, through the browser's own input
                                dispatch or the X server
    touch(kind, x, y)           where the engine can make touches
Input positions are CSS pixels from the page's top left corner. A browser
of a given engine is started by tools/launcher.py, which imports the
engines' drivers; they import only this module, which imports none of
them."""

import ctypes
import os
import select
import signal
import subprocess
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The mouse buttons' numbers in the DOM (MouseEvent.button).
DOM_BUTTONS = {"left": 0, "middle": 1, "right": 2}


class ProtocolError(Exception):
    pass


class Browser:
    """What every engine's driver shares; each defines the rest."""

    # Whether input lands on whole CSS pixels only, whatever fraction it is
    # given at.
    whole_pixels = False
    # The keys (of their DOM names) that cannot be pressed.
    keys_missing = ()


    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def wait_until(self, expression, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(0.05)
        return False

    def screenshot(self, path=None, clip=None):
        """A PNG of the page as shown (of `clip`, x, y, width and height in
        CSS pixels, if given); saved to `path` if given."""
        png = self._png(clip)
        if path:
            with open(path, "wb") as file:
                file.write(png)
        return png

    def look_at_media_again(self):
        """Has the page's media queries looked at again after a change of
        density, where the engine's emulation of one does not by itself."""

    def click(self, x, y, button="left"):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, button, self.BUTTONS[button])
        self.mouse("mouseReleased", x, y, button, 0)

    # The buttons as bits of the mask of buttons held.
    BUTTONS = {"left": 1, "right": 2, "middle": 4}


def end_browser(process, ask_to_close, fds=()):
    """Ends a browser's `process`: asked to close with `ask_to_close()` (a
    browser that cannot be asked any more is let be), given ten seconds,
    then killed; then closes the pipes `fds` to it."""
    if process.poll() is None:
        try:
            ask_to_close()
        except (ProtocolError, OSError, TimeoutError):
            pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for fd in fds:
        try:
            os.close(fd)
        except OSError:
            pass


def write_all(fd, data):
    """Writes all of `data` to the pipe `fd`. One write(2) of more than the
    pipe holds can write only part of it when a signal comes while it waits
    (WebKit's JavaScriptCore signals its threads as it collects garbage),
    and os.write then says how much it wrote and goes no further: the rest,
    with the line's end the reader waits for, would be lost."""
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def read_before(fd, deadline, waiting_for):
    """What has come on the pipe `fd` (b"" once it is closed), waiting no
    longer than `deadline` (time.monotonic()'s): a browser that hangs is a
    failure that says what was waited for, not a test that hangs."""
    left = deadline - time.monotonic()
    if left <= 0 or not select.select([fd], [], [], left)[0]:
        raise TimeoutError(f"no answer in time to {waiting_for}")
    return os.read(fd, 1 << 20)


def end_with_parent():
    """In a child, before it runs: it is sent SIGTERM when this process ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class VirtualDisplay:
    """An X server of its own for a browser that needs one (Firefox has no
    WebGL headless; WebKitGTK draws into a window), chosen and started by
    scripts/lib.sh's start_xvfb, as for the scripts: a number nobody holds,
    served by that very server. Its screen is `width` x `height` pixels:
    what lies beyond a screen's edge shows in no picture of it, and no
    pointer gets there."""

    def __init__(self, width=1280, height=1024):
        # The shell ends its server when told to end, and is told so when
        # the test ends, however it ends.
        script = ('. "$0/scripts/lib.sh" && start_xvfb 500 "$1" && trap \'kill "$XVFB_PID"\' TERM &&'
                  ' echo "$XVFB_DISPLAY $XVFB_PID" && wait "$XVFB_PID"')
        self.size = (width, height)
        self.process = subprocess.Popen(["bash", "-c", script, ROOT, f"{width}x{height}"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        text=True, preexec_fn=end_with_parent)
        # start_xvfb gives each server it tries 20 seconds; a minute in all
        # is plenty for a machine where numbers are taken.
        if not select.select([self.process.stdout], [], [], 60)[0]:
            self.process.kill()
            self.process.wait()
            raise TimeoutError("no virtual display was started within a minute")
        line = self.process.stdout.readline().split()
        if len(line) != 2:
            self.process.wait(timeout=10)
            raise RuntimeError("no virtual display could be started (start_xvfb said why above)")
        self.name, self.server = line[0], int(line[1])

    def close(self):
        try:
            os.kill(self.server, 15)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            try:
                os.kill(self.server, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.stdout.close()
