"""Helpers for driving the standalone application in a virtual display (Xvfb): starting it in a home folder of
its own, finding its windows, taking and comparing screenshots, clicking, and asking it to quit the ways a Linux
desktop does. Used by the check scripts beside it; needs only the Python standard library, xvfb-run, xdotool
and ImageMagick.

Every wait here is bounded, and every process started here is ended by the one who started it.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Zarvo - Tarnu"
SCREEN = (1920, 1080)
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for a missing tool
REQUIRED_TOOLS = ("xvfb-run", "Xvfb", "xauth", "xdotool", "xwininfo", "import", "convert", "identify")


def missing_tools(extra=()):
    """The first required program that is not installed, or None."""
    for tool in tuple(REQUIRED_TOOLS) + tuple(extra):
        if shutil.which(tool) is None:
            return tool
    return None


def run_in_own_display(script, args):
    """Runs `script ARGS` again inside a virtual display of its own, whatever display the caller has (clicks
    must not land in anyone's session), and returns its exit status. Returns None when already inside it."""
    if os.environ.get("ZARVO_IN_XVFB") == "1":
        return None
    env = dict(os.environ, ZARVO_IN_XVFB="1")
    env.pop("DISPLAY", None)
    # -noreset: the display keeps its state (the atoms below) between the application's runs.
    screen = "-screen 0 %dx%dx24 -noreset" % SCREEN
    return subprocess.call(["xvfb-run", "-a", "-s", screen, sys.executable, os.path.abspath(script)] + list(args), env=env)


def begin_check(script, doc, folder_prefix, extra_tools=()):
    """The common start of a check script `script APPLICATION [FOLDER]`: (None, application, folder) to go on
    inside its own display, or (exit status, None, None) when the caller is done (usage, a missing tool: skipped,
    or the run inside the display has finished)."""
    if len(sys.argv) < 2:
        print(doc)
        return 2, None, None
    application = os.path.abspath(sys.argv[1])
    folder = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else tempfile.mkdtemp(prefix=folder_prefix)
    os.makedirs(folder, exist_ok=True)

    tool = missing_tools(extra_tools)
    if tool is not None:
        print("skipped: %s is not installed" % tool)
        return SKIPPED, None, None
    status = run_in_own_display(script, [application, folder])
    if status is not None:
        return status, None, None
    return None, application, folder


def run(*args, **kwargs):
    # Bounded like every wait here: a tool that hangs ends the check with an error instead of holding CI.
    kwargs.setdefault("timeout", 60)
    return subprocess.run(list(args), check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def fresh_home(prefix="zarvo-check-home-"):
    """A new, empty home folder; its settings folder is HOME/.config."""
    return tempfile.mkdtemp(prefix=prefix)


def app_environment(home):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))


def settings_folder(home):
    return os.path.join(home, ".config", TITLE)


def settings_file(home):
    return os.path.join(settings_folder(home), TITLE + ".settings")


class App:
    """The application started in `home`, its standard error kept in a file. Use as a context manager: the
    process is always ended on the way out (asked with SIGTERM, then killed)."""

    def __init__(self, application, home, stderr_path, extra_env=None, preexec_fn=None):
        """`preexec_fn` runs in the new process before the application starts (see subprocess.Popen)."""
        env = app_environment(home)
        env.update(extra_env or {})
        self.stderr_path = stderr_path
        self._stderr = open(stderr_path, "wb")
        self.process = subprocess.Popen([application], env=env, stdout=subprocess.DEVNULL, stderr=self._stderr,
                                        preexec_fn=preexec_fn)
        self.window = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self, timeout=10):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=timeout)
        self._stderr.close()

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """Seconds until the process ended, or None when it is still running after `timeout` seconds. The main
        window is poked meanwhile (see `poke`): a close request is an event like a click."""
        start = time.monotonic()
        deadline = start + timeout
        while True:
            try:
                self.process.wait(timeout=min(0.1, max(0.0, deadline - time.monotonic())))
                return time.monotonic() - start
            except subprocess.TimeoutExpired:
                if time.monotonic() >= deadline:
                    return None
                if self.window is not None:
                    poke(self.window)

    def stderr_text(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def find_window(self, timeout=20):
        """The application's main window (searched by title, owned by this process), once it has its size. The
        framework may replace a window it has just made with a new one while it starts: a window gone from under
        the search is searched for again."""
        deadline = time.monotonic() + timeout
        self.window = None
        while time.monotonic() < deadline:
            window = find_window(TITLE, deadline - time.monotonic(), pid=self.process.pid)
            if window is None:
                break
            size = geometry_or_none(window)
            if size is not None and size[2] > 200:
                self.window = window
                break
            time.sleep(0.1)
        return self.window


POKE_PROPERTY = "ZARVO_CHECK_POKE"


def poke(window):
    """Gives the application owning `window` an event to read: a property that means nothing to it changes on
    the window, which shows and stores nothing new.

    The framework (this JUCE on X11) hands the application the events of its X connection when data arrives on
    the connection; but whenever it asks the X server something outside that hand-over (a repaint waits for the
    server's word that the picture is drawn), the X library reads every event that has come meanwhile into its
    own queue, where it waits until the next data arrives. A hand on a mouse sends events all the time; a check's
    exact click sends nothing after it, and on a busy machine such a click (a DELETE that opens no question, a
    close request that does not close) waited until the end of the test. A wait that expects the application
    to answer an action pokes it, as a hand's small moves would."""
    subprocess.run(["xprop", "-id", str(int(window)), "-f", POKE_PROPERTY, "32c", "-set", POKE_PROPERTY, "1"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def wait_until(condition, timeout=5.0, step=0.1, poking=None):
    """Polls `condition` until it holds (True) or `timeout` seconds pass (False); pokes the window `poking`
    (see `poke`) before each new look when given."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() >= deadline:
            return False
        if poking is not None:
            poke(poking)
        time.sleep(step)
    return True


def pause(seconds, poking):
    """Gives the application `seconds` to carry out what it was asked (a view's slide, say), poking the window
    `poking` meanwhile (see `poke`)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        poke(poking)
        time.sleep(min(0.1, max(0.0, deadline - time.monotonic())))


def find_windows(name):
    found = subprocess.run(["xdotool", "search", "--name", name], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    return found.stdout.decode().split()


def focused_window():
    """The window that has the keyboard focus, as the decimal id xdotool prints, or None."""
    found = subprocess.run(["xdotool", "getwindowfocus", "-f"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    text = found.stdout.decode().strip()
    return text if text.isdigit() else None


def wait_for_focus(window, timeout=10.0, poking=None):
    """Waits until `window` has the keyboard focus. Keys go to the window that has the focus when the X server
    takes them: keys typed before the application has taken the click that gives it the focus go to another
    window (on a busy machine, the name typed into a file chooser was lost so). True when it has it."""
    return wait_until(lambda: focused_window() == str(int(window)), timeout, poking=poking)


def window_pid(window):
    found = subprocess.run(["xdotool", "getwindowpid", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    text = found.stdout.decode().strip()
    return int(text) if text.isdigit() else None


def find_window(name, timeout, pid=None, poking=None):
    """The first window whose title matches `name` (and, when given, whose _NET_WM_PID is `pid`), waiting at most
    `timeout` seconds and poking the window `poking` meanwhile when given (see `poke`); None when none appears."""
    found = []

    def appeared():
        found[:] = [w for w in find_windows(name) if pid is None or window_pid(w) in (None, pid)][:1]
        return bool(found)

    return found[0] if wait_until(appeared, timeout, poking=poking) else None


def geometry_or_none(window):
    """Like geometry, or None when the window is gone."""
    try:
        return geometry(window)
    except subprocess.CalledProcessError:
        return None


def geometry(window):
    """(x, y, width, height) of a window, as xwininfo reports it (the position on the screen)."""
    text = run("xwininfo", "-id", window).stdout.decode()
    values = {}
    for line in text.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])


def rest_pointer(window):
    """Moves the pointer into a corner of the window, so that no control shows its hover face."""
    run("xdotool", "mousemove", "--window", window, "2", "2")


def shot(window, path, settle=0.6, steady_within=5.0):
    """A screenshot of the window, taken after the pointer rested and the window had `settle` seconds, and
    once two pictures a quarter of a second apart agree (at most `steady_within` seconds later): on a busy
    machine a hover face or a slide can still be on its way after the first wait."""
    rest_pointer(window)
    time.sleep(settle)
    run("import", "-window", window, path)
    previous = pixels(path)
    deadline = time.time() + steady_within
    while time.time() < deadline:
        time.sleep(0.25)
        run("import", "-window", window, path)
        current = pixels(path)
        if current == previous:
            break
        previous = current
    return path


def click(window, x, y):
    run("xdotool", "mousemove", "--window", window, str(int(x)), str(int(y)), "click", "1")


def choose_menu_item(menu, y):
    """Clicks the row at `y` pixels from the top of an open popup menu window, the way a hand does: the pointer
    moves onto the row and rests there before the click (the framework's menus ignore a click that comes with
    no hover before it). False when the menu closed before the click (on a busy machine a menu may take an earlier
    click and close under the pointer): the caller may open it again."""
    try:
        time.sleep(0.3)
        run("xdotool", "mousemove", "--window", menu, "30", str(int(y) - 3))
        time.sleep(0.1)
        run("xdotool", "mousemove", "--window", menu, "40", str(int(y)))
        time.sleep(0.3)
    except subprocess.CalledProcessError:
        return False
    run("xdotool", "click", "1")
    return True


def pixels(path):
    """Width, height and the RGB bytes of a picture."""
    size = run("identify", "-format", "%w %h", path).stdout.decode().split()
    data = run("convert", path, "-depth", "8", "rgb:-").stdout
    return int(size[0]), int(size[1]), data


def differing_share(a, b, area=None):
    """The share of pixels that differ noticeably between two pictures of one size (1.0 when the sizes
    differ), over `area` = (x, y, width, height) when given."""
    wa, ha, da = pixels(a)
    wb, hb, db = pixels(b)
    if (wa, ha) != (wb, hb):
        return 1.0
    x0, y0, w, h = area if area else (0, 0, wa, ha)
    differing = 0
    for y in range(y0, y0 + h):
        row = (y * wa + x0) * 3
        for i in range(row, row + w * 3, 3):
            if abs(da[i] - db[i]) + abs(da[i + 1] - db[i + 1]) + abs(da[i + 2] - db[i + 2]) > 12:
                differing += 1
    return differing / float(w * h)


def share_inside(a, b, box):
    """The shares of differing pixels between two pictures of one size inside box (x, y, w, h) and outside it."""
    wa, ha, da = pixels(a)
    _, _, db = pixels(b)
    inside = outside = inside_count = 0
    for y in range(ha):
        for x in range(wa):
            i = (y * wa + x) * 3
            differs = abs(da[i] - db[i]) + abs(da[i + 1] - db[i + 1]) + abs(da[i + 2] - db[i + 2]) > 12
            if box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]:
                inside_count += 1
                inside += differs
            else:
                outside += differs
    return inside / max(1, inside_count), outside / max(1, wa * ha - inside_count)


def colour_at(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def near(colour, target, tolerance=3):
    return all(abs(colour[k] - target[k]) <= tolerance for k in range(3))


def find_buttons(path, face=(0x34, 0x34, 0x34), count=4, min_width=40):
    """Centres of the lowest row of `count` long runs of the button face colour, left to right, or None."""
    width, height, data = image = pixels(path)
    for y in range(height - 1, height // 2, -1):
        runs, start = [], None
        for x in range(width + 1):
            if x < width and near(colour_at(image, x, y), face):
                start = x if start is None else start
            elif start is not None:
                if x - start >= min_width:
                    runs.append((start, x))
                start = None
        if len(runs) == count:
            centres = []
            for left, right in runs:
                column = left + 3
                top = y
                while top > 0 and near(colour_at(image, column, top - 1), face):
                    top -= 1
                centres.append(((left + right) // 2, (top + y) // 2))
            return centres
    return None


# The editor's fixed design, which the editor scales to its size.
DESIGN_WIDTH, DESIGN_HEIGHT = 1600, 900


def editor_area(window_size, border=4):
    """(x, y, width, height) of the editor inside the window: the framework's window keeps a resize border
    around its content, and the editor, always 16:9, fills the width and sits at the bottom (the title row and
    the input-mute notice are above it)."""
    width, height = window_size
    editor_width = width - 2 * border
    editor_height = int(round(editor_width * DESIGN_HEIGHT / DESIGN_WIDTH))
    return (border, height - border - editor_height, editor_width, editor_height)


def design_point(area, x, y):
    """Where a point of the editor's 1600x900 design lies in the window."""
    ex, ey, ew, eh = area
    return (ex + x * ew / DESIGN_WIDTH, ey + y * eh / DESIGN_HEIGHT)


def design_rect(area, rect):
    """Where a rectangle of the editor's design lies in the window, as (x, y, width, height) in whole pixels."""
    left, top = design_point(area, rect[0], rect[1])
    right, bottom = design_point(area, rect[0] + rect[2], rect[1] + rect[3])
    return (int(left), int(top), int(right) - int(left), int(bottom) - int(top))


def design_centre(area, rect):
    x, y, w, h = rect
    return design_point(area, x + w / 2.0, y + h / 2.0)


# --- asking the application to quit the ways a Linux desktop does -------------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _x11():
    name = ctypes.util.find_library("X11")
    if name is None:
        return None
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class _Display:
    """A connection to the display through the X library, closed on the way out; None inside when there is none."""

    def __enter__(self):
        self.x11 = _x11()
        self.display = self.x11.XOpenDisplay(None) if self.x11 is not None else None
        return self if self.display else None

    def __exit__(self, *exc):
        if self.display:
            self.x11.XFlush(self.display)
            self.x11.XCloseDisplay(self.display)
        return False

    def atom(self, name):
        return self.x11.XInternAtom(self.display, name, 0)


def prepare_display():
    """Makes the bare display look like a desktop's to a starting application: a window manager has made the
    window-manager protocol atoms (WM_PROTOCOLS, WM_DELETE_WINDOW, ...) before any application starts, and the
    framework announces only protocols whose atoms exist then. Call once, before the first start."""
    with _Display() as x:
        if x is None:
            return False
        for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW", b"WM_TAKE_FOCUS", b"_NET_WM_PING"):
            x.atom(name)
        return True


def request_close(window):
    """Sends the window the desktop's close request (WM_DELETE_WINDOW), as a window manager does for its close
    button, Alt+F4 or the end of the session. Needs no window manager. True when it was sent."""
    with _Display() as x:
        if x is None:
            return False
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.display = x.display
        event.xclient.window = int(window)
        event.xclient.message_type = x.atom(b"WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = x.atom(b"WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        return x.x11.XSendEvent(x.display, int(window), 0, 0, ctypes.byref(event)) != 0


def request_quit_by_signal(app, sig=signal.SIGTERM):
    """What the system sends when the session ends (SIGTERM), or a terminal for Ctrl+C (SIGINT)."""
    app.process.send_signal(sig)


class Checks:
    """Collects failed checks and prints every result as it comes."""

    def __init__(self):
        self.failures = []

    def check(self, condition, what, detail=""):
        print("%s: %s%s" % ("ok  " if condition else "FAIL", what, (" (%s)" % detail) if detail else ""))
        sys.stdout.flush()
        if not condition:
            self.failures.append(what)
        return condition

    def quits(self, app, what, within=10.0, wait=None):
        """Waits at most `wait` seconds (default `within`) for the application to end, and checks that it did
        within `within` seconds, with status 0. Waiting longer than the limit shows how late a late quit was."""
        took = app.wait_exit(max(within, wait or within))
        self.check(took is not None and took <= within and app.process.returncode == 0, what,
                   "after %s s, status %s" % (took, app.process.returncode))
        return took

    def status(self):
        return 1 if self.failures else 0
