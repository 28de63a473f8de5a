"""The web edition as a page: one file, the exact title, the fonts, the
icon, the page without WebGL, what a screen reader is told, and the content
security policy.

    page_test.py ENGINE CASE PAGE [REFERENCE_FOLDER]
    page_test.py --cases ENGINE         the cases ENGINE runs, for CMake"""

import base64
import html.parser
import json
import os

import web_support
from web_support import CAPTION, CHASE_ON, HEIGHT, MENU_LABEL, WIDTH, Page, answered, expect_message, main

TITLE = "Q417 - Zápočet, 2000 jaro, {author}, {email}"
# The scene's name, for a screen reader.
SCENE = "Mirabuz: konvička objíždí trojúhelník"

# What an engine cannot do, so the cases that need it are left out there.
FONTS = "which font draws each letter is told by DevTools alone (CSS.getPlatformFontsForNode)"
ACCESSIBILITY = "the accessibility tree is read through DevTools alone (Accessibility.getFullAXTree)"
AXE = "axe-core is put into the page through DevTools, past the page's policy, which lets no script in"
LEFT_OUT = {engine: {"fonts": FONTS, "accessibility": ACCESSIBILITY, "axe": AXE} for engine in ("firefox", "webkit")}


def case_page(args):
    page_path = args[0]
    size = os.path.getsize(page_path)
    with open(page_path, encoding="utf-8") as file:
        text = file.read()
    # One file: nothing else is loaded.
    loaded = []

    class Links(html.parser.HTMLParser):
        def handle_starttag(self, tag, attributes):
            loaded.extend(f"<{tag} {name}={value[:40]}>" for name, value in attributes
                          if name in ("src", "href") and not value.startswith("data:"))

    Links().feed(text)
    assert not loaded, f"the page loads other files: {loaded}"
    print(f"The page: {size} bytes")
    author, email = os.environ["MIRABUZ_AUTHOR"], os.environ["MIRABUZ_EMAIL"]
    for scale in (1, 2):
        with Page(page_path, scale) as page:
            assert page.js("document.title") == TITLE.format(author=author, email=email), page.js("document.title")
            css = page.box("#canvas")[2:]
            drawn = page.js("[canvas.width, canvas.height]")
            assert css == [WIDTH, HEIGHT], f"canvas of {css} CSS pixels"
            assert drawn == [WIDTH * scale, HEIGHT * scale], f"at {scale} device pixels per CSS pixel: drawn {drawn}"
            assert page.step(3) >= 4, "the page draws no frames"


def case_fonts(args):
    """The menu and the message in a font that has every Czech letter: no
    letter falls back to another font."""
    with Page(args[0], styles=True) as page:
        browser = page.browser

        def fonts_of(selector):
            root = browser.send("DOM.getDocument")["root"]["nodeId"]
            node = browser.send("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
            fonts = browser.send("CSS.getPlatformFontsForNode", nodeId=node)["fonts"]
            assert len(fonts) == 1, f"{selector}: drawn with {fonts}"
            print(f"{selector}: {fonts[0]['familyName']}, {fonts[0]['glyphCount']} glyphs")

        browser.click(200, 150, "right")
        fonts_of("[role=menuitem]")
        browser.key("Enter")
        fonts_of("#message-caption")
        fonts_of("#message-text")


def case_no_webgl(args):
    """Without WebGL: the exact title, and the page's plain word in place of
    the scene. (Each engine's WebGL turned off: Chromium's --disable-webgl,
    Firefox's webgl.disabled, WebKit's enable-webgl setting.)"""
    author, email = os.environ["MIRABUZ_AUTHOR"], os.environ["MIRABUZ_EMAIL"]
    with web_support.browser(webgl=False) as browser:
        browser.open("file://" + os.path.abspath(args[0]))
        assert browser.evaluate("document.createElement('canvas').getContext('webgl')") is None, \
            "this browser has WebGL after all"
        assert browser.wait_until("document.body.classList.length > 0"), \
            f"the program never came to a decision; errors on the page: {browser.page_errors()}"
        title = browser.evaluate("document.title")
        assert title == TITLE.format(author=author, email=email), f"the title is {title!r}"
        said = browser.evaluate("document.getElementById('no-webgl').textContent")
        assert "nemůže kreslit WebGL" in said and "cannot draw with WebGL" in said, f"the word is {said!r}"
        shown = browser.evaluate("(r => [r.width, r.height])"
                                 "(document.getElementById('no-webgl').getBoundingClientRect())")
        assert min(shown) > 0, f"the page's word is not shown (a box of {shown}): a blank page"
        assert browser.evaluate("canvas.getBoundingClientRect().height") == 0, "the empty canvas is still shown"
        assert not browser.page_errors(), browser.page_errors()


def ax_nodes(browser):
    """The accessibility tree, as a screen reader gets it: role, name,
    description and properties of each node."""
    nodes = []
    for node in browser.send("Accessibility.getFullAXTree")["nodes"]:
        if node.get("ignored"):
            continue
        value = lambda key: (node.get(key) or {}).get("value")  # noqa: E731
        nodes.append({"role": value("role"), "name": value("name"), "description": value("description"),
                      **{p["name"]: p["value"].get("value") for p in node.get("properties", [])}})
    return nodes


def ax_node(browser, role):
    found = [n for n in ax_nodes(browser) if n["role"] == role]
    assert len(found) == 1, f"{len(found)} nodes of role {role} in {ax_nodes(browser)}"
    return found[0]


def case_accessibility(args):
    """What a screen reader is told (DevTools' accessibility tree): the
    canvas, an application, by its name, with a menu, and whether that is
    open; the menu by the scene's name, and its entry; the message as a
    modal alert named by its caption, described by its text."""
    with Page(args[0]) as page:
        browser = page.browser
        browser.send("Accessibility.enable")
        canvas = ax_node(browser, "application")
        assert canvas["name"] == SCENE and canvas.get("focusable") and canvas.get("focused"), f"the canvas: {canvas}"
        assert canvas.get("hasPopup") == "menu" and canvas.get("expanded") is False, f"the canvas: {canvas}"
        browser.click(200, 150, "right")
        assert ax_node(browser, "application").get("expanded") is True, "the canvas does not say its menu is open"
        assert ax_node(browser, "menu")["name"] == SCENE, f"the menu: {ax_node(browser, 'menu')}"
        item = ax_node(browser, "menuitem")
        assert item["name"] == MENU_LABEL and item.get("focused"), f"the entry: {item}"
        browser.key("Enter")
        dialog = ax_node(browser, "alertdialog")
        assert dialog["name"] == CAPTION, f"the message is named {dialog['name']!r}, not by its caption"
        assert dialog["description"] == CHASE_ON, f"the message is described as {dialog['description']!r}"
        assert dialog.get("modal"), f"the message is not modal: {dialog}"
        browser.key("Enter")
        answered(page)


def axe_findings(browser):
    """What axe-core (the npm package the build installs, in
    MIRABUZ_WEB_CHECKERS) finds on the page as it is now, every rule it has
    on by default, best practices included: its violations and the items it
    could not decide, each as "rule: the elements' selectors"."""
    if browser.evaluate("typeof axe") == "undefined":
        with open(os.path.join(os.environ["MIRABUZ_WEB_CHECKERS"], "axe-core", "axe.min.js"), encoding="utf-8") as file:
            browser.evaluate(file.read() + "; true")
    results = browser.evaluate("""axe.run(document, {resultTypes: ['violations', 'incomplete']})
      .then(r => ({version: axe.version,
                   found: [...r.violations.map(v => ['violation', v]), ...r.incomplete.map(v => ['incomplete', v])]
                     .map(([kind, v]) => `${kind} ${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`)}))""")
    return results["version"], results["found"]


def case_axe(args):
    """axe-core finds nothing, no violation and nothing it could not decide,
    in each state the page can be in: loaded, the menu open, the message
    up, the program ended, a browser without WebGL, and a phone."""
    page_path = args[0]
    states = {}

    def look(what, browser):
        version, found = axe_findings(browser)
        print(f"axe-core {version}, {what}: {len(found)} found {found}")
        states[what] = found

    with Page(page_path) as page:
        look("loaded", page.browser)
        page.browser.click(200, 150, "right")
        assert page.menu(), "the right click opened no menu"
        look("the menu open", page.browser)
        page.browser.key("Enter")
        expect_message(page, CHASE_ON)
        look("the message up", page.browser)
        page.browser.key("Enter")
        answered(page)
        page.browser.key("Escape")
        assert page.ended(), "Escape did not end the program"
        look("ended", page.browser)
    with Page(page_path, screen=(390, 844, 3), mobile=True) as page:
        look("a phone", page.browser)
    with web_support.browser(webgl=False) as browser:
        browser.open("file://" + os.path.abspath(page_path))
        assert browser.wait_until("document.body.classList.contains('no-webgl')"), "the page never said it has no WebGL"
        look("without WebGL", browser)
        assert not browser.page_errors(), browser.page_errors()
    assert len(states) == 6, states
    assert not any(states.values()), f"axe-core finds {dict((what, found) for what, found in states.items() if found)}"


def case_icon(args):
    """The page's icon, as the browser decodes it, is the program's icon
    (packaging/mirabuz.svg decoded by the same browser)."""
    svg = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "mirabuz.svg")
    with open(svg, "rb") as file:
        own = "data:image/svg+xml;base64," + base64.b64encode(file.read()).decode()
    with Page(args[0]) as page:
        pictures = page.js("""(async own => {
          const picture = async url => {
            const image = new Image();
            image.src = url;
            try { await image.decode(); } catch (e) { return String(e); }
            const drawn = document.createElement('canvas');
            drawn.width = drawn.height = 48;
            const context = drawn.getContext('2d');
            context.drawImage(image, 0, 0, 48, 48);
            return Array.from(context.getImageData(0, 0, 48, 48).data);
          };
          return [await picture(document.querySelector('link[rel=icon]').href), await picture(own)];
        })(%s)""" % json.dumps(own))
    page_icon, program_icon = pictures
    assert isinstance(program_icon, list) and any(program_icon[3::4]), f"the program's own icon: {program_icon}"
    assert isinstance(page_icon, list), f"the page's icon does not decode: {page_icon}"
    differing = sum(1 for i in range(0, len(page_icon), 4) if page_icon[i:i + 4] != program_icon[i:i + 4])
    assert differing == 0, f"the page's icon differs from the program's in {differing} of 2304 pixels"


class Elsewhere:
    """A web server on this machine that records every request it gets:
    "elsewhere" for the page. It serves the page itself too, so that the
    page can be opened from a server, as when it is published."""

    def __init__(self, page_path):
        import http.server
        import threading
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                if self.path == "/mirabuz.html":
                    with open(page_path, "rb") as file:
                        body, kind = file.read(), "text/html; charset=utf-8"
                else:
                    body, kind = b"/* loaded */", "text/plain"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# What the page might be made to load from elsewhere, and the directive of
# its policy that refuses it.
LOADS = {
    "a fetch": ("connect-src", "fetch(at + '/fetch').then(() => 'loaded', () => 'refused')"),
    "an image": ("img-src", "load(document.createElement('img'), 'src', at + '/image.png')"),
    "a script": ("script-src-elem", "load(document.createElement('script'), 'src', at + '/script.js')"),
    "a style sheet": ("style-src-elem", "load(Object.assign(document.createElement('link'), {rel: 'stylesheet'}),"
                                      " 'href', at + '/style.css')"),
    "a font": ("font-src",
               "new FontFace('Elsewhere', `url(${at}/font.woff2)`).load().then(() => 'loaded', () => 'refused')"),
    "a web socket": ("connect-src", """new Promise(done => {
        try {
          const socket = new WebSocket(at.replace('http', 'ws') + '/socket');
          socket.onopen = () => done('loaded');
          socket.onerror = () => done('refused');
        } catch (e) { done('refused'); }
      })"""),
    "a frame": ("frame-src", "load(document.createElement('iframe'), 'src', at + '/frame.html')"),
    "a base URL elsewhere": ("base-uri", """new Promise(done => {
        document.head.append(Object.assign(document.createElement('base'), {href: at + '/elsewhere/'}));
        done(document.baseURI == at + '/elsewhere/' ? 'loaded' : 'refused');
      })"""),
    # Sent into a frame of the page's own, so that the page stays; a form
    # let through shows as a request to the server as well. A refusal is
    # reported at once: ten seconds without one is a form let through.
    "a form sent elsewhere": ("form-action", """new Promise(done => {
        document.addEventListener('securitypolicyviolation', e => {
          if (e.effectiveDirective == 'form-action') done('refused');
        });
        document.body.append(Object.assign(document.createElement('iframe'), {name: 'sent'}));
        const form = Object.assign(document.createElement('form'), {action: at + '/form', target: 'sent'});
        document.body.append(form);
        // Firefox throws where it refuses; the refusal is reported all the same.
        try { form.submit(); } catch (e) {}
        setTimeout(() => done('sent'), 10000);
      })"""),
    "an inline script put into the page": ("script-src-elem", """new Promise(done => {
        const script = document.createElement('script');
        script.textContent = 'window.__ranInline = true';
        document.body.append(script);
        done(window.__ranInline ? 'loaded' : 'refused');
      })"""),
}


TRY_LOADS = """(async at => {
  const violations = window.__violations = [];
  document.addEventListener('securitypolicyviolation', e => violations.push(e.effectiveDirective));
  // An element's load or error (awaited within the driver's deadline for
  // an answer); an iframe whose load the policy refuses still loads,
  // showing the browser's own error page, so the server's word counts for
  // it.
  const load = (element, attribute, url) => new Promise(done => {
    element.onload = () => done('loaded');
    element.onerror = () => done('refused');
    element[attribute] = url;
    document.body.append(element);
  });
  const tried = {};
  %s
  return tried;
})"""


# How each engine words the refusals it logs as the page's errors.
REFUSALS = {
    "chromium": [r"violates the following Content Security Policy directive",
                 r"violates the document's Content Security Policy"],
    "firefox": [r"^Content-Security-Policy: The page’s settings blocked ",
                r"^downloadable font: failed to start download .* content blocked "],
    "webkit": [r"^Refused to (connect to|load|execute a script|change the document base URL to|send form data to)"
               r" .* of the Content Security Policy\. \[SECURITY, "],
}


def case_policy(args):
    """The page's content security policy refuses every load and connection
    to elsewhere (a server on this machine, which sees no request), whether
    the page is opened from disk or from a server, and the page still
    runs."""
    page_path = args[0]
    server = Elsewhere(page_path)
    try:
        for opened in ("file://" + os.path.abspath(page_path), server.url + "/mirabuz.html"):
            server.requests.clear()
            with Page(opened) as page:
                page.expected_errors = REFUSALS[web_support.engine]
                attempts = "\n  ".join(f"tried[{json.dumps(what)}] = await {code};"
                                       for what, (_, code) in LOADS.items())
                tried = page.js(f"({TRY_LOADS % attempts})({json.dumps(server.url)})")
                # The browser reports each refusal in a task of its own.
                directives = json.dumps(sorted({directive for directive, _ in LOADS.values()}))
                page.browser.wait_until(f"{directives}.every(d => __violations.includes(d))", 5)
                violations = page.js("__violations")
                for what, (directive, _) in LOADS.items():
                    assert tried[what] == "refused" or what == "a frame", \
                        f"opened from {opened}: {what} was let through ({tried[what]})"
                    assert directive in violations, \
                        f"opened from {opened}: no refusal by {directive} for {what}: {violations}"
                asked = [r for r in server.requests if r != "/mirabuz.html"]
                assert not asked, f"opened from {opened}: the server was asked for {asked}"
                # And the page runs: frames, the menu, the message.
                before = page.step(0)
                assert page.step(5) == before + 5, "the page draws no frames"
                page.browser.click(200, 150, "right")
                page.browser.key("Enter")
                expect_message(page, CHASE_ON)
                page.browser.key("Enter")
                answered(page)
            if opened.startswith("http"):
                assert server.requests == ["/mirabuz.html"], f"the page, from a server, asked for {server.requests}"
    finally:
        server.close()


if __name__ == "__main__":
    main(globals(), LEFT_OUT)
