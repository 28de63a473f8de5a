#!/usr/bin/env python3
"""What a frame of the web edition costs in each browser engine the tests
drive (tools/browser.py): headless Chromium (WebGL on its SwiftShader, as
on a machine without a GPU), and Firefox ESR and WebKitGTK on a virtual
display of their own (WebGL on Mesa's llvmpipe), each beside a page that
only clears a WebGL canvas of the same size and kind every frame, measured
in the same run:

- the CPU time of all of the browser's processes per frame the page draws,
  and of the X server it draws on, beside the desktop program's CPU time
  per frame measured in the same run (given on the command line by
  scripts/bench.sh), as a ratio;
- what a frame hands WebGL in steady state, after the opening: the bytes
  given to bufferData, bufferSubData and the texture uploads;
- the page's script per frame: the time of the main thread that runs it
  (the scheduler's count for that thread, to the nanosecond: the browsers
  tell the page the time to a millisecond or a tenth of one only, far
  coarser than a frame's script), beyond what the same page's frames take
  when each only clears the canvas (its own frames held), as it is and
  with its draw calls left out, which tells their share: in WebKitGTK a
  draw call runs Mesa's vertex stage on that thread before it returns,
  which is the drawing, not the page's script. The three take turns of a
  second each, so that what else the machine does weighs on them alike;
- in Chromium, the page's script per frame as DevTools counts it
  (Performance.getMetrics' ScriptDuration, in the main thread's CPU time:
  the time V8 runs the page's callbacks, the WebGL calls they make
  included, which only queue commands for the GPU process, where
  SwiftShader draws), in the same turns, as it is and when its frames only
  clear, and for a page that does nothing per frame but ask for the next,
  which tells what any animated page pays. Firefox over WebDriver BiDi and
  WebKitGTK through its GObject interface tell a page's driver no such
  count.

    web_bench.py PAGE DESKTOP_CPU_MS_PER_FRAME [SECONDS] [--before OTHER_PAGE] [--engines NAME,...]

With --before, the same figures for another build of the page (main's, say)
come beside the first, from the same run, with the ratio of the two; with
--engines, only those engines are measured (all three by default).

Frames are the browser's animation frames (in each of which the pages here
clear once); CPU time is read from /proc for the browser and every process
it has started, over the same interval, after a warm-up. Nothing of ours
stands between the page and WebGL but while the bytes it hands over are
counted and while its draws are left out. Browsers draw at the display's
refresh (60 frames a second here), so the figure is CPU per frame, not
frames per second."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from launcher import ENGINES, launch  # noqa: E402

# Runs before the page's scripts: counts frames, clears and the bytes handed
# to WebGL, leaves the page's draws out and holds its frames when asked to.
WATCH = """
(() => {
  const watch = window.__bench = {frames: 0, cleared: 0, bytes: 0, drawsLeftOut: false, idle: false};
  const gl = WebGLRenderingContext.prototype;
  const clear = gl.clear;
  gl.clear = function(mask) { ++watch.cleared; return clear.call(this, mask); };
  // A buffer's data, its size if only a size is given (room made), or a
  // texture's pixels (an element or image: four bytes a pixel).
  const sizeOf = data => typeof data == 'number' ? data
      : ArrayBuffer.isView(data) || data instanceof ArrayBuffer ? data.byteLength
      : data && data.width * data.height * 4 || 0;
  const counted = {bufferData: a => a[1], bufferSubData: a => a[2], texImage2D: a => a[a.length - 1],
                   texSubImage2D: a => a[a.length - 1], compressedTexImage2D: a => a[a.length - 1],
                   compressedTexSubImage2D: a => a[a.length - 1]};
  const plain = {}, watched = {};
  for (const [name, data] of Object.entries(counted)) {
    const call = plain[name] = gl[name];
    watched[name] = function(...args) { watch.bytes += sizeOf(data(args)); return call.apply(this, args); };
  }
  // Whether the page's draws are left out (it draws nothing then), so that
  // the time WebGL's draw calls take is told from the page's own.
  for (const name of ['drawArrays', 'drawElements']) {
    const draw = plain[name] = gl[name];
    watched[name] = function(...args) { if (!watch.drawsLeftOut) return draw.apply(this, args); };
  }
  // The calls above watched, or the page's calls going to WebGL as they
  // do without us (but for the count of clears), so that what the page's
  // script costs is its own.
  watch.watch = on => { Object.assign(gl, on ? watched : plain); };
  watch.watch(true);
  // The browser's animation frames, counted once each however many
  // callbacks a page has in one. While idle, the page's animation frames
  // are held, and each frame of the browser's only clears the page's
  // canvas, as the clear-only page does: the same page, less its script.
  let last = -1, context = null;
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => frame(function run(time) {
    if (time != last) ++watch.frames;
    last = time;
    if (!watch.idle) return callback(time);
    context = context || document.querySelector('canvas').getContext('webgl');
    context.clear(context.COLOR_BUFFER_BIT | context.DEPTH_BUFFER_BIT);
    frame(run);
  });
})();
"""
# Its context as the page's GLUT asks for the program's window (RGBA with a
# depth buffer: no alpha, stencil or multisampling), since the browser's
# defaults (alpha, antialias) cost more than the whole scene on llvmpipe.
CLEAR_ONLY = ("data:text/html,<canvas id=c width=640 height=480></canvas><script>"
              "const gl = c.getContext('webgl', {alpha: false, depth: true, stencil: false, antialias: false});"
              "gl.clearColor(0, 0, 0, 0);"
              "(function frame() { gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); requestAnimationFrame(frame); })();"
              "</script>")
# A page that does nothing per frame but ask for the next (its canvas is
# what the idle frames clear): what any animated page's script costs.
NOTHING = ("data:text/html,<canvas width=640 height=480></canvas><script>"
           "(function frame() { requestAnimationFrame(frame); })();</script>")
TICKS = os.sysconf("SC_CLK_TCK")
WHERE = {"chromium": "headless, SwiftShader", "firefox": "Xvfb, llvmpipe", "webkit": "Xvfb, llvmpipe"}
# The processes in which each engine runs a page's script (their main
# threads run it, and do the browser's own work for the page), by their
# command lines, which Chromium and Firefox rewrite as one string.
def runs_pages(engine, command):
    words = " ".join(command).split()
    if engine == "chromium":
        return "--type=renderer" in words
    if engine == "firefox":
        return "-contentproc" in words and words[-1:] == ["tab"]
    return bool(words) and os.path.basename(words[0]) == "WebKitWebProcess"


def tree(root):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as file:
                    parent = int(file.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    """User and system time of the processes (and of their reaped children)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += sum(int(f) for f in fields[11:15])
    return total / TICKS


def main_thread_seconds(engine, pids):
    """The time on a CPU of the main threads of the processes that run the
    engine's pages (the scheduler's own count, to the nanosecond)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                command = [a.decode(errors="replace") for a in file.read().split(b"\0") if a]
            if not runs_pages(engine, command):
                continue
            with open(f"/proc/{pid}/task/{pid}/schedstat") as file:
                total += int(file.read().split()[0])
        except OSError:
            continue
    return total / 1e9


class Figures:
    """One page's figures in one browser."""

    def __init__(self, version, rate, cpu_ms, x_ms, bytes_per_frame, main, script, script_turns):
        self.version, self.rate, self.cpu_ms, self.x_ms = version, rate, cpu_ms, x_ms
        self.bytes_per_frame = bytes_per_frame
        self.main_ms, self.bare_ms, self.idle_ms = main["as it is"], main["without draws"], main["clearing only"]
        # The page's own script: what its frames take beyond frames that only
        # clear, as it is and with its draw calls left out.
        self.script_ms, self.outside_draws_ms = self.main_ms - self.idle_ms, self.bare_ms - self.idle_ms
        # DevTools' count of the script (Chromium's only), as it is and when
        # the frames only clear.
        self.devtools_ms, self.devtools_idle_ms = script["as it is"], script["clearing only"]
        self.devtools_range = (min(script_turns), max(script_turns))


def script_seconds(engine, browser):
    """The CPU time the main thread has run the page's script so far, as
    DevTools counts it (after Performance.enable in thread time); 0 in the
    engines that do not tell it."""
    if engine != "chromium":
        return 0.0
    metrics = browser.send("Performance.getMetrics")["metrics"]
    return next(metric["value"] for metric in metrics if metric["name"] == "ScriptDuration")


def measure(engine, url, seconds, draws=True):
    """The figures for the page at `url` (which `draws` with WebGL, or
    not): frames a second, CPU milliseconds a frame of the browser's
    processes and of its X server (0 headless), bytes handed to WebGL a
    frame, and milliseconds a frame of the main thread that runs the page,
    and of its script as DevTools counts it, as it is, with its draws left
    out, and when its frames only clear."""
    with launch(engine, 800, 600) as browser:
        if engine == "chromium":
            browser.send("Performance.enable", timeDomain="threadTicks")
        browser.open(url, before_load=WATCH)
        drawn = "window.__bench.cleared > 60" if draws else "window.__bench.frames > 60"
        if not browser.wait_until(drawn, 30):
            sys.exit(f"web_bench: {url[:40]} draws no frames in {browser.version}")
        time.sleep(2)  # warm-up: compiled, shaders made, the opening over
        pids = tree(browser.process.pid)
        server = [browser.display.server] if hasattr(browser, "display") else []

        # The page's counts, and the clocks: at a start the clocks after the
        # counts and at an end before them, so that the asking for the
        # counts lies outside what the clocks measure.
        def counts():
            return browser.evaluate("[__bench.frames, __bench.bytes]")

        def clocks():
            return (cpu_seconds(pids), cpu_seconds(server), main_thread_seconds(engine, pids),
                    script_seconds(engine, browser), time.monotonic())

        (frames0, bytes0), (cpu0, x0, _, _, wall0) = counts(), clocks()
        time.sleep(seconds)
        (cpu1, x1, _, _, wall1), (frames1, bytes1) = clocks(), counts()
        # The page as it is (nothing of ours between it and WebGL), without
        # its draws, and its frames only clearing, in turns of a second each,
        # so that whatever else the machine does in the meantime weighs on
        # all three alike.
        states = {"as it is": "(__bench.watch(false), __bench.drawsLeftOut = false, __bench.idle = false)",
                  "without draws": "(__bench.watch(true), __bench.drawsLeftOut = true, __bench.idle = false)",
                  "clearing only": "(__bench.watch(false), __bench.drawsLeftOut = false, __bench.idle = true)"}
        turns = {state: [0, 0.0, 0.0] for state in states}
        script_turns = []  # the script per frame of each turn as it is
        for _ in range(round(seconds)):
            for state, setting in states.items():
                browser.evaluate(setting)
                time.sleep(0.1)
                (start_frames, _), (_, _, start_main, start_script, _) = counts(), clocks()
                time.sleep(1)
                (_, _, end_main, end_script, _), (end_frames, _) = clocks(), counts()
                turn = turns[state]
                turn[0] += end_frames - start_frames
                turn[1] += end_main - start_main
                turn[2] += end_script - start_script
                if state == "as it is":
                    script_turns.append((end_script - start_script) * 1000 / (end_frames - start_frames))
        errors = browser.page_errors()
        version = browser.version
    if errors:
        sys.exit(f"web_bench: JavaScript errors on the page in {version}: {errors}")
    frames = frames1 - frames0
    main_ms = {state: turn[1] * 1000 / turn[0] for state, turn in turns.items()}
    script_ms = {state: turn[2] * 1000 / turn[0] for state, turn in turns.items()}
    return Figures(version, frames / (wall1 - wall0), (cpu1 - cpu0) * 1000 / frames, (x1 - x0) * 1000 / frames,
                   (bytes1 - bytes0) / frames, main_ms, script_ms, script_turns)


def print_devtools(results, before):
    """Chromium's own count of the page's script, beside the same page's
    frames when they only clear, and beside a page that does nothing."""
    print()
    print("The page's script per frame as Chromium's DevTools count it (Performance.getMetrics' ScriptDuration, in the"
          " main thread's CPU time; WebGL's drawing is not in it, SwiftShader draws in the GPU process): as it is, when"
          " the same page's frames only clear, and the difference")
    print(f"  {results['page'].version:24}    script  (its turns: least  most)  clearing only    beyond")
    for name in ["page"] + (["before"] if before else []) + ["clear only", "nothing"]:
        web = results[name]
        line = (f"  {'nothing per frame' if name == 'nothing' else name:24}{web.devtools_ms:8.3f} ms"
                f"  {web.devtools_range[0]:13.3f} {web.devtools_range[1]:6.3f} ms")
        if name == "nothing":
            line += "   (a page that only asks for its next frame: what any animated page's script costs)"
        else:
            line += f" {web.devtools_idle_ms:12.3f} ms {web.devtools_ms - web.devtools_idle_ms:8.3f} ms"
        print(line)
    if before:
        web, old = results["page"], results["before"]
        print(f"  now / before: script {web.devtools_ms / old.devtools_ms:.3f},"
              f" beyond clearing only {(web.devtools_ms - web.devtools_idle_ms) / (old.devtools_ms - old.devtools_idle_ms):.3f}")


def main():
    args = sys.argv[1:]
    options = {"--before": None, "--engines": ",".join(ENGINES)}
    for option in options:
        if option in args:
            at = args.index(option)
            options[option] = args[at + 1]
            del args[at:at + 2]
    before, engines = options["--before"], options["--engines"].split(",")
    unknown = set(engines) - set(ENGINES)
    if unknown:
        sys.exit(f"web_bench: no engine {', '.join(sorted(unknown))} (one of {', '.join(ENGINES)})")
    page, desktop_ms = args[0], float(args[1])
    seconds = float(args[2]) if len(args) > 2 else 10
    pages = [("page", page)] + ([("before", before)] if before else [])
    results = {}
    for engine in engines:
        results[engine] = {name: measure(engine, "file://" + os.path.abspath(path), seconds) for name, path in pages}
        results[engine]["clear only"] = measure(engine, CLEAR_ONLY, seconds)
        if engine == "chromium":
            results[engine]["nothing"] = measure(engine, NOTHING, seconds, draws=False)

    print(f"The web edition, 640 x 480, {seconds:.0f} s each: CPU per frame of all the browser's processes, and of the"
          f" X server it draws on; beside the desktop program's {desktop_ms:.2f} ms")
    print("  browser (display, WebGL)                        frames/s  page     x desktop  X server  clear only  scene"
          "   x desktop")
    for engine in engines:
        web, baseline = results[engine]["page"], results[engine]["clear only"]
        scene_ms = web.cpu_ms - baseline.cpu_ms
        print(f"  {web.version + ' (' + WHERE[engine] + ')':48}{web.rate:6.0f}  {web.cpu_ms:7.2f} ms"
              f" {web.cpu_ms / desktop_ms:5.1f}   {web.x_ms:6.2f} ms {baseline.cpu_ms:7.2f} ms {scene_ms:7.2f} ms"
              f" {scene_ms / desktop_ms:5.1f}")
    print()
    print("Handed to WebGL per frame after the opening, and the page's script per frame: the time of the main thread"
          " that runs it, beyond the same page's frames when they only clear, as it is and outside its draw calls")
    heading = "  browser                       bytes/frame    script  outside draws  (main thread: page  clears only)"
    if before:
        heading += "   before: bytes/frame    script  outside draws   now / before: script  outside draws"
    print(heading)
    for engine in engines:
        web = results[engine]["page"]
        line = (f"  {web.version:28}{web.bytes_per_frame:12.0f} {web.script_ms:7.3f} ms {web.outside_draws_ms:9.3f} ms"
                f"   {web.main_ms:14.3f} ms {web.idle_ms:8.3f} ms)")
        if before:
            old = results[engine]["before"]
            line += (f" {old.bytes_per_frame:17.0f} {old.script_ms:7.3f} ms {old.outside_draws_ms:9.3f} ms"
                     f" {web.script_ms / old.script_ms:18.3f} {web.outside_draws_ms / old.outside_draws_ms:14.3f}")
        print(line)
    if "chromium" in engines:
        print_devtools(results["chromium"], before)
    if set(engines) - {"chromium"}:
        print("(Firefox over WebDriver BiDi and WebKitGTK through its GObject interface tell a page's driver no count"
              " of its script's time: their figures are the main thread's, above.)")


if __name__ == "__main__":
    main()
