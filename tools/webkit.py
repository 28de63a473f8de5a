"""WebKitGTK (the engine of Safari and of GNOME Web) driven through GObject
introspection: tools/webkit_host.py holds the web view in a GTK window of its
own on a virtual display of its own, and does what this driver asks over a
pipe. The page's scripts before its own are WebKit user scripts at document
start; errors are the console messages WebKit writes (its
write-console-messages-to-stdout setting), exceptions included; input is
real X input (XTest). WebKit has no touch emulation on X. The
tools/browser.py interface."""

import base64
import json
import os
import re
import signal
import subprocess
import tempfile
import time

from browser import Browser, ProtocolError, VirtualDisplay, end_browser, end_with_parent, read_before, write_all

# python3-gi is built for Debian's own Python, whichever python3 runs this.
DEBIAN_PYTHON = "/usr/bin/python3"
HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "webkit_host.py")
# "URL:LINE:COLUMN: CONSOLE [SOURCE] LEVEL text", as WebKit writes them.
CONSOLE_LINE = re.compile(r"^(?:(?P<where>.*?): )?CONSOLE (?:(?P<source>[A-Z]+) )?(?P<level>[A-Z]+) (?P<text>.*)$")
SYNC = "mirabuz-console-sync-"
# Has the host write where it is (JavaScriptCore takes SIGUSR1 for itself).
HOST_STACK_SIGNAL = signal.SIGUSR2


class WebKit(Browser):
    """WebKitGTK with one page, sized `width` x `height` CSS pixels at
    `scale` device pixels each (GDK_SCALE, which WebKit takes for its
    device-pixel ratio)."""


    def __init__(self, width=800, height=600, scale=1, webgl=True):
        # The screen holds the whole window, as real input and the pictures
        # (X's own) need: a phone's is larger than 1280 x 1024 pixels.
        self.display = VirtualDisplay(max(1280, width * scale), max(1024, height * scale))
        self.console = tempfile.NamedTemporaryFile(prefix="mirabuz-webkit-console-", mode="w+b")
        to_host_read, self._to_host = os.pipe()
        self._from_host, from_host_write = os.pipe()

        def give_pipes():
            os.dup2(to_host_read, 3)
            os.dup2(from_host_write, 4)
            end_with_parent()

        self.process = subprocess.Popen(
            [DEBIAN_PYTHON, HOST, str(width), str(height), "webgl" if webgl else "no-webgl"],
            env=dict(os.environ, DISPLAY=self.display.name, GDK_BACKEND="x11", GDK_SCALE=str(scale)),
            stdin=subprocess.DEVNULL, stdout=self.console, stderr=subprocess.STDOUT, preexec_fn=give_pipes,
            pass_fds=(3, 4))
        os.close(to_host_read)
        os.close(from_host_write)
        self.scale = scale
        self._buffer = b""
        self._syncs = 0
        self._read_from = 0
        self.version = self._ask({"command": "version"}, 120)["value"]

    def close(self):
        end_browser(self.process, lambda: write_all(self._to_host, json.dumps({"command": "close"}).encode() + b"\n"),
                    (self._to_host, self._from_host))
        self.console.close()
        self.display.close()

    def _ask(self, command, timeout=60):
        write_all(self._to_host, json.dumps(command).encode() + b"\n")
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            try:
                chunk = read_before(self._from_host, deadline, f"WebKit's {command['command']}")
            except TimeoutError as error:
                raise TimeoutError(f"{error}; its host was then at:\n{self._host_stack()}") from None
            if not chunk:
                raise ProtocolError("WebKit's host has ended: " + self._console_tail())
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        answer = json.loads(line)
        if "error" in answer:
            raise ProtocolError(f"{command['command']}: {answer['error']}")
        return answer

    def _console_tail(self):
        self.console.seek(0)
        return self.console.read().decode(errors="replace")[-3000:]

    def _host_stack(self):
        """Where the host's Python is, as it writes it on HOST_STACK_SIGNAL."""
        self.process.send_signal(HOST_STACK_SIGNAL)
        time.sleep(1)
        tail = self._console_tail()
        stack = re.search(r"(Current thread|Thread) 0x", tail)
        return tail[stack.start():] if stack else tail

    def metrics(self, width, height, scale=1, mobile=False):
        """The window's size, `width` x `height` CSS pixels; its scale is the
        one it started with. WebKitGTK emulates no phone: a phone's screen
        (`mobile`) is its size and density alone, at which the page is laid
        out as a phone lays out a page that asks for the device's width."""
        if scale != self.scale:
            raise NotImplementedError(f"WebKitGTK's scale is set at its start ({self.scale}), not to {scale} later")
        if width * scale > self.display.size[0] or height * scale > self.display.size[1]:
            raise NotImplementedError(f"a window of {width} x {height} at {scale} is larger than WebKitGTK's screen,"
                                      f" {self.display.size}, which is set at its start")
        self._ask({"command": "resize", "width": width, "height": height})

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited if it
        is a promise), through JSON; an exception in it is raised here."""
        value = self._ask({"command": "evaluate", "expression": expression}, timeout)["value"]
        return None if value is None else json.loads(value)

    def open(self, url, before_load=None):
        """Loads `url`, with `before_load` (JavaScript) run in the page
        before any of its own scripts, and waits for its load event."""
        self._read_from = os.path.getsize(self.console.name)
        self._ask({"command": "open", "url": url, "before_load": before_load})

    def page_errors(self):
        """JavaScript exceptions thrown in the page, and errors it or
        WebKit logged: WebKit's console messages since the page was opened,
        up to a mark logged now (written in order, so all before it are
        there)."""
        self._syncs += 1
        mark = f"{SYNC}{self._syncs}"
        self.evaluate(f"console.info('{mark}')")
        deadline = time.monotonic() + 10
        while True:
            with open(self.console.name, "rb") as file:
                file.seek(self._read_from)
                lines = file.read().decode(errors="replace").splitlines()
            if any(line.endswith(mark) for line in lines):
                break
            if time.monotonic() > deadline:
                raise TimeoutError("WebKit's console messages did not come")
            time.sleep(0.02)
        errors = []
        for line in lines:
            message = CONSOLE_LINE.match(line)
            if message and message["level"] == "ERROR":
                errors.append(f"{message['text']} [{message['source'] or 'console'}, {message['where'] or 'no script'}]")
        return errors

    def _png(self, clip):
        return base64.b64decode(self._ask({"command": "screenshot", "clip": clip})["png"])

    # Real input, through the X server.
    def _input(self, *steps):
        self._ask({"command": "input", "steps": list(steps)})

    def mouse(self, kind, x, y, button="none", held=0):
        """kind: mousePressed, mouseReleased or mouseMoved (the X server
        keeps which buttons are held itself)."""
        move = {"kind": "move", "x": x, "y": y}
        if kind == "mouseMoved":
            self._input(move)
        else:
            self._input(move, {"kind": "press" if kind == "mousePressed" else "release", "button": button})

    def key(self, key, shift=False):
        pressed = ["Shift", key] if shift else [key]
        self._input(*[{"kind": "keydown", "key": k} for k in pressed],
                    *[{"kind": "keyup", "key": k} for k in reversed(pressed)])
