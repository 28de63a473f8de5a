"""Headless Chromium driven over the DevTools protocol, with the Python
standard library alone: Chromium's --remote-debugging-pipe reads commands
on its file descriptor 3 and writes answers and events on 4, each a JSON
text ended by a NUL byte. The tools/browser.py interface, and what only
DevTools offers (send)."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

from browser import Browser, ProtocolError, end_browser, read_before, write_all

# Headless as on a machine without a GPU: WebGL then runs on the
# SwiftShader that Chromium brings, which it uses for WebGL only when told
# that this is wanted. As root, Chromium's sandbox cannot start.
FLAGS = [
    "--headless=new", "--disable-gpu", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--disable-quic", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions", "--mute-audio",
    "--remote-debugging-pipe",
]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise FileNotFoundError("Chromium is missing (Debian package chromium)")


class Chromium(Browser):
    """One headless Chromium with one page, sized `width` x `height` CSS
    pixels at `scale` device pixels each."""


    def __init__(self, width=800, height=600, scale=1, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="mirabuz-chromium-")
        to_chromium_read, self._to_chromium = os.pipe()
        self._from_chromium, from_chromium_write = os.pipe()

        # Put in place in the child, and kept there past the closing of
        # every other descriptor, which follows.
        def give_pipes():
            os.dup2(to_chromium_read, 3)
            os.dup2(from_chromium_write, 4)

        flags = list(FLAGS)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen(
            [find_chromium(), *flags, *extra_flags, "--user-data-dir=" + self.profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=give_pipes, pass_fds=(3, 4))
        os.close(to_chromium_read)
        os.close(from_chromium_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")
        self.metrics(width, height, scale)
        self.version = "Chromium " + self.send("Browser.getVersion")["product"].split("/")[-1]

    def metrics(self, width, height, scale=1, mobile=False):
        """The screen the page is shown on: `width` x `height` CSS pixels at
        `scale` device pixels each; `mobile`, a phone's: the page's viewport
        settings honoured, and touches rather than a mouse."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        self.send("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=1)

    def look_at_media_again(self):
        """Has the page's media queries looked at again, as a real display
        change does: an emulated density alone leaves them as they were
        (Chromium 15x), while a change of the emulated media type has them
        looked at, once the density has reached the page."""
        self._media = "screen" if getattr(self, "_media", "") == "" else ""
        self.send("Emulation.setEmulatedMedia", media=self._media)

    def close(self):
        end_browser(self.process, lambda: self.send("Browser.close", timeout=10),
                    (self._to_chromium, self._from_chromium))
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline, waiting_for):
        while b"\0" not in self._buffer:
            chunk = read_before(self._from_chromium, deadline, f"Chromium's {waiting_for}")
            if not chunk:
                raise ProtocolError("Chromium has ended")
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def post(self, method, **params):
        """Sends a command to the page without waiting for its answer (for
        input whose answer comes only when a gesture is over)."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params, "sessionId": self.session}
        write_all(self._to_chromium, json.dumps(message).encode() + b"\0")

    def send(self, method, timeout=60, **params):
        """Sends a command to the page (to the browser before there is
        one) and returns its result; events that arrive meanwhile are kept
        in self.events."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if self.session and not method.startswith(("Target.", "Browser.")):
            message["sessionId"] = self.session
        write_all(self._to_chromium, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline, method)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise ProtocolError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited if it
        is a promise); an exception in it is raised here."""
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise ProtocolError("in the page: " + json.dumps(result["exceptionDetails"])[:2000])
        return result["result"].get("value")

    def open(self, url, before_load=None):
        """Loads `url`, with `before_load` (JavaScript) run in the page
        before any of its own scripts, and waits for its load event."""
        if before_load:
            self.send("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        self.events.clear()
        self.send("Page.navigate", url=url)
        deadline = time.monotonic() + 60
        while not any(e["method"] == "Page.loadEventFired" for e in self.events):
            message = self._read_message(deadline, f"load event of {url}")
            if "method" in message:
                self.events.append(message)

    def page_errors(self):
        """JavaScript exceptions thrown in the page, and errors it logged."""
        self.evaluate("0")  # takes in what has arrived so far
        errors = []
        for event in self.events:
            params = event.get("params", {})
            if event["method"] == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                errors.append(details.get("exception", {}).get("description") or details.get("text"))
            elif event["method"] == "Runtime.consoleAPICalled" and params.get("type") == "error":
                errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
            elif event["method"] == "Log.entryAdded" and params["entry"]["level"] == "error":
                entry = params["entry"]
                # Where the browser says it came from, so that one seen
                # once can be traced.
                frames = entry.get("stackTrace", {}).get("callFrames", [])
                if frames:
                    where = f"{frames[0].get('functionName') or '?'} at {frames[0]['url']}:{frames[0]['lineNumber']}"
                else:
                    where = entry.get("url") or "no script"
                errors.append(f"{entry['text']} [{entry.get('source')}, {where}]")
        return errors

    def _png(self, clip):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        return base64.b64decode(self.send("Page.captureScreenshot", **params)["data"])

    # Real input, as the browser gets it from the system.
    def mouse(self, kind, x, y, button="none", held=0):
        """kind: mousePressed, mouseReleased or mouseMoved; held: the
        buttons down during the event, as a bit mask."""
        self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=held,
                  clickCount=1 if kind != "mouseMoved" else 0)

    KEY_CODES = {"Escape": 27, "Enter": 13, "Tab": 9, "a": 65, "q": 81, " ": 32, "ArrowLeft": 37, "ArrowUp": 38,
                 "ArrowDown": 40, "Home": 36, "End": 35, "F1": 112, "F10": 121, "ContextMenu": 93}

    def key(self, key, shift=False):
        code = self.KEY_CODES[key]
        text = {"Enter": "\r", "a": "a", "q": "q", " ": " "}.get(key, "")
        name = "Space" if key == " " else ("Key" + key.upper() if len(key) == 1 else key)
        common = {"key": key, "code": name, "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code,
                  "modifiers": 8 if shift else 0}
        self.send("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", text=text, **common)
        self.send("Input.dispatchKeyEvent", type="keyUp", **common)

    def touch(self, kind, x=0, y=0):
        """kind: touchStart, touchMove, touchEnd (which lifts all) or
        touchCancel (the browser took the touches over)."""
        points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y}]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)
