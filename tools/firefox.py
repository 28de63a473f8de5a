"""Firefox ESR driven over WebDriver BiDi, its own remote protocol, with the
Python standard library alone: Firefox started with
--remote-debugging-port 0 takes a free local port, names it in its
profile's WebDriverBiDiServer.json, and speaks JSON messages over a
WebSocket there (the least WebSocket client is below). On a virtual display
of its own: headless, Firefox has no WebGL here. The tools/browser.py
interface."""

import base64
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from browser import DOM_BUTTONS, Browser, ProtocolError, VirtualDisplay, end_browser, end_with_parent

# A fresh profile as for automation (the remote agent adds its own
# recommended settings), without the first-run pages, and quiet: nothing
# fetched from outside while the tests run.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.captive-portal-service.enabled": False,
}

# WebDriver's code points for the keys that have no character.
KEY_VALUES = {"Escape": "\ue00c", "Enter": "\ue006", "Tab": "\ue004", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
              "ArrowDown": "\ue015", "Home": "\ue011", "End": "\ue010", "F1": "\ue031", "F10": "\ue03a",
              "Shift": "\ue008"}


class WebSocket:
    """A WebSocket client (RFC 6455) for text messages on a local port."""

    GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

    def __init__(self, port, path):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
                             ).encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            self._fill(time.monotonic() + 30)
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        accept = base64.b64encode(hashlib.sha1((key + self.GUID).encode()).digest()).decode()
        if not head.startswith(b"HTTP/1.1 101") or accept.encode() not in head:
            raise ProtocolError(f"Firefox refused the WebSocket: {head.decode(errors='replace')[:300]}")

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("Firefox did not answer in time")
        self.socket.settimeout(left)
        try:
            chunk = self.socket.recv(1 << 20)
        except socket.timeout:
            raise TimeoutError("Firefox did not answer in time") from None
        if not chunk:
            raise ProtocolError("Firefox has ended")
        self._buffer += chunk

    def _take(self, count, deadline):
        while len(self._buffer) < count:
            self._fill(deadline)
        taken, self._buffer = self._buffer[:count], self._buffer[count:]
        return taken

    def _frame(self, opcode, payload):
        # A client masks what it sends.
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        self.socket.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def send(self, text):
        self._frame(0x1, text.encode())

    def receive(self, deadline):
        """The next text message, pings answered on the way."""
        message = b""
        while True:
            first, second = self._take(2, deadline)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._take(2, deadline))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._take(8, deadline))[0]
            payload = self._take(length, deadline)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise ProtocolError("Firefox closed the connection")
            if opcode == 0x9:
                self._frame(0xA, payload)
                continue
            if opcode in (0x0, 0x1):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.socket.close()


class Firefox(Browser):
    """Firefox ESR with one page, sized `width` x `height` CSS pixels at
    `scale` device pixels each."""


    # WebDriver's input positions are whole CSS pixels, and it has no code
    # for the context-menu key.
    whole_pixels = True
    keys_missing = ("ContextMenu",)

    def __init__(self, width=800, height=600, scale=1, webgl=True):
        self.display = VirtualDisplay()
        self.profile = tempfile.mkdtemp(prefix="mirabuz-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as file:
            for name, value in dict(PREFERENCES, **{"webgl.disabled": not webgl}).items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        program = shutil.which("firefox-esr") or shutil.which("firefox")
        if not program:
            raise FileNotFoundError("Firefox is missing (Debian package firefox-esr)")
        self.process = subprocess.Popen(
            [program, "--remote-debugging-port", "0", "--profile", self.profile, "--no-remote", "about:blank"],
            env=dict(os.environ, DISPLAY=self.display.name), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
        self.events = []
        self._next_id = 0
        self.socket = WebSocket(self._port(), "/session")
        capabilities = self.send("session.new", capabilities={})["capabilities"]
        self.version = "Firefox " + capabilities["browserVersion"]
        # The page in a window of its own, opened in front and focused, as a
        # user's window is (the window Firefox starts with has no focus on a
        # display without a window manager, and an unfocused page's buttons
        # ignore Return and Space).
        first = self.send("browsingContext.getTree")["contexts"][0]["context"]
        self.context = self.send("browsingContext.create", type="window", background=False)["context"]
        self.send("browsingContext.close", context=first)
        self.send("session.subscribe", events=["log.entryAdded"])
        self.metrics(width, height, scale)

    def metrics(self, width, height, scale=1, mobile=False):
        """The page's viewport, `width` x `height` CSS pixels at `scale`
        device pixels each. Firefox on a desktop emulates no phone: a phone's
        screen (`mobile`) is its size and density alone, at which the page
        is laid out as a phone lays out a page that asks for the device's
        width; touches come from touch() whatever the screen."""
        self.send("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=scale)

    def _port(self):
        """The port Firefox says it listens on, once it does."""
        named = os.path.join(self.profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise ProtocolError(f"Firefox ended at start (status {self.process.returncode})")
            try:
                with open(named) as file:
                    return json.load(file)["ws_port"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.1)
        raise TimeoutError("Firefox named no WebDriver BiDi port within a minute")

    def close(self):
        end_browser(self.process, lambda: self.send("browser.close", timeout=10))
        self.socket.close()
        self.display.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def send(self, method, timeout=60, **params):
        """Sends a command and returns its result; events that arrive
        meanwhile are kept in self.events."""
        self._next_id += 1
        self.socket.send(json.dumps({"id": self._next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            answer = json.loads(self.socket.receive(deadline))
            if answer.get("id") == self._next_id:
                if answer.get("type") == "error":
                    raise ProtocolError(f"{method}: {answer.get('error')}: {answer.get('message')}")
                return answer.get("result", {})
            if answer.get("type") == "event":
                self.events.append(answer)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited if it
        is a promise), through JSON; an exception in it is raised here."""
        result = self.send("script.evaluate", timeout=timeout,
                           expression=f"(async () => JSON.stringify(await ({expression})))()",
                           target={"context": self.context}, awaitPromise=True, resultOwnership="none")
        if result.get("type") == "exception":
            raise ProtocolError("in the page: " + json.dumps(result["exceptionDetails"])[:2000])
        value = result["result"]
        return json.loads(value["value"]) if value["type"] == "string" else None

    def open(self, url, before_load=None):
        """Loads `url`, with `before_load` (JavaScript) run in the page
        before any of its own scripts, and waits for its load event."""
        if before_load:
            self.send("script.addPreloadScript", functionDeclaration="() => {\n" + before_load + "\n}",
                      contexts=[self.context])
        self.events.clear()
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def page_errors(self):
        """JavaScript exceptions thrown in the page, and errors it logged."""
        self.evaluate("0")  # takes in what has arrived so far
        errors = []
        for event in self.events:
            entry = event["params"]
            if event["method"] != "log.entryAdded" or entry.get("level") != "error":
                continue
            frames = (entry.get("stackTrace") or {}).get("callFrames", [])
            where = (f"{frames[0].get('functionName') or '?'} at {frames[0].get('url')}:{frames[0].get('lineNumber')}"
                     if frames else "no script")
            errors.append(f"{entry.get('text')} [{entry.get('type')}, {where}]")
        return errors

    def _png(self, clip):
        params = {"context": self.context, "origin": "viewport", "format": {"type": "image/png"}}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), type="box")
        return base64.b64decode(self.send("browsingContext.captureScreenshot", **params)["data"])

    # Real input: WebDriver's actions, which Firefox dispatches as it does a
    # user's.
    def _act(self, source):
        self.send("input.performActions", context=self.context, actions=[source])

    def mouse(self, kind, x, y, button="none", held=0):
        """kind: mousePressed, mouseReleased or mouseMoved (Firefox keeps
        which buttons are held itself)."""
        steps = [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport", "duration": 0}]
        if kind != "mouseMoved":
            steps.append({"type": "pointerDown" if kind == "mousePressed" else "pointerUp",
                          "button": DOM_BUTTONS[button]})
        self._act({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps})

    def key(self, key, shift=False):
        value = KEY_VALUES.get(key, key)
        pressed = [value]
        if shift:
            pressed.insert(0, KEY_VALUES["Shift"])
        steps = [{"type": "keyDown", "value": v} for v in pressed] + [{"type": "keyUp", "value": v}
                                                                       for v in reversed(pressed)]
        self._act({"type": "key", "id": "keyboard", "actions": steps})

    def touch(self, kind, x=0, y=0):
        """kind: touchStart, touchMove or touchEnd (which lifts the finger)."""
        steps = [] if kind == "touchEnd" else [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"}]
        if kind != "touchMove":
            steps.append({"type": "pointerDown" if kind == "touchStart" else "pointerUp", "button": 0})
        self._act({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": steps})
