#!/usr/bin/python3
"""A reader's first session with the real Quillion binary in a real X window.

The journey starts the built application on a private X server (Xvfb) with a
fresh home folder, drives it only through X input (xdotool: pointer and
keyboard, as a person would) and reads the window back after every step:
a screenshot (ImageMagick `import`) that is kept, and the accessibility tree
of the running process (AT-SPI over a private D-Bus session) for the texts a
reader sees: tab titles, the heading of the shown page, list rows.

Nothing here sleeps to synchronise: every step waits for the condition it
needs, with generous time-outs, so a loaded machine only makes it slower.

Usage: reader_journey.py --app build/quillion --shots <folder for screenshots>
(QUILLION_SCREENSHOTS, when set, puts them in its subfolder e2e instead.)
Exit code 0 when every check held; the failing check is printed otherwise.
"""

import argparse
import ctypes
import ctypes.util
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 800
# Generous: the first start copies the content database, and CI shares two
# cores between several jobs.
START_TIMEOUT = 180
STEP_TIMEOUT = 60
HIGHLIGHT_RGB = (255, 255, 0)

pyatspi = None  # imported once the private session bus is up


class JourneyFailure(Exception):
    pass


def log(message):
    print(message, flush=True)


def wait_for(what, probe, timeout=STEP_TIMEOUT, interval=0.2):
    """Polls probe() until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
            last_error = None
        except JourneyFailure:
            raise
        except Exception as error:  # the tree changes under our feet while we read it
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise JourneyFailure(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(interval)


def check(condition, message):
    if not condition:
        raise JourneyFailure(message)


# --- the private X server and D-Bus session ------------------------------------------------

class Desktop:
    """Xvfb on a free display (the server picks it: no race with other jobs)
    and a D-Bus session bus whose accessibility bus lives in our runtime dir."""

    def __init__(self, root):
        self.root = root
        self.processes = []
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                    "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(key, None)
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        self.env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
        })

    def _start_reporting(self, argv, what):
        read_end, write_end = os.pipe()
        argv = [a.replace("{fd}", str(write_end)) for a in argv]
        process = subprocess.Popen(argv, env=self.env, pass_fds=(write_end,),
                                   stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.root, what + ".log"), "w"))
        os.close(write_end)
        self.processes.append(process)
        with os.fdopen(read_end) as reader:
            line = reader.readline().strip()
        check(line, f"{what} did not start (see {what}.log in {self.root})")
        return line

    def start(self):
        display = self._start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp", "-noreset"], "xvfb")
        self.env["DISPLAY"] = ":" + display
        address = self._start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")})
        log(f"desktop: DISPLAY={self.env['DISPLAY']}, private session bus, home {self.env['HOME']}")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


# --- the application process ---------------------------------------------------------------

class AppProcess:
    def __init__(self, desktop, binary, log_path):
        env = dict(desktop.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        self.log_path = log_path
        self.log_file = open(log_path, "a")
        self.process = subprocess.Popen([binary], env=env, stdout=self.log_file, stderr=subprocess.STDOUT,
                                        cwd=desktop.root)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"the application did not quit within {timeout} s after its window was closed")

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        self.log_file.close()


# --- X input and output --------------------------------------------------------------------

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def move_pointer(x, y):
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True,
                           capture_output=True, text=True).stdout
    at = dict(line.split("=", 1) for line in where.split())
    # --sync waits for the pointer to move, so only when it has to.
    if (int(at["X"]), int(at["Y"])) != (x, y):
        xdotool("mousemove", "--sync", x, y)


def park_pointer():
    # Over the empty lower part of the side rail: hovers nothing a check reads.
    move_pointer(39, SCREEN_H - 120)


def click(x, y, count=1):
    move_pointer(x, y)
    # The pair of a double click goes in one call, 60 ms apart, well inside
    # the toolkit's double-click interval even when the machine is busy.
    xdotool("click", "--repeat", count, "--delay", 60, 1)


def press(keys):
    xdotool("key", "--clearmodifiers", keys)


def type_text(text):
    xdotool("type", "--delay", 40, text)


def find_app_window(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def close_window(window):
    """What the close button of a window manager's title bar does: send
    WM_DELETE_WINDOW. There is no window manager on the virtual display."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display to close the window")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    check(sent, "sending WM_DELETE_WINDOW failed")


class Screenshot:
    """The whole screen as the X server shows it, saved as PNG and readable by pixel."""

    def __init__(self, path):
        self.path = path
        subprocess.run(["import", "-window", "root", path], check=True)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
        check(len(raw) == SCREEN_W * SCREEN_H * 3, f"unexpected screenshot size for {path}")
        self.raw = raw

    def pixel(self, x, y):
        i = (y * SCREEN_W + x) * 3
        return tuple(self.raw[i:i + 3])

    def share_of(self, rect, rgb):
        """Share of the pixels inside rect that have exactly this colour."""
        x, y, w, h = clip(rect)
        if w <= 0 or h <= 0:
            return 0.0
        hits = sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if self.pixel(xx, yy) == rgb)
        return hits / (w * h)


def clip(rect):
    x, y, w, h = rect
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(SCREEN_W, x + w), min(SCREEN_H, y + h)
    return x0, y0, x1 - x0, y1 - y0


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah


# --- reading the window through the accessibility tree -------------------------------------

class Node:
    def __init__(self, accessible, role, name, rect, parent):
        self.accessible = accessible
        self.role = role
        self.name = name
        self.rect = rect
        self.parent = parent
        self.children = []

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None):
        return [n for n in self.walk() if (role is None or n.role == role) and (name is None or n.name == name)]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        return found[0] if found else None

    def text(self):
        iface = self.accessible.queryText()
        return iface.getText(0, -1)

    def __repr__(self):
        return f"{self.role} {self.name!r} {self.rect}"


class Tree:
    """One reading of the shown part of the application's accessibility tree."""

    def __init__(self, pid):
        self.root = None
        desktop = pyatspi.Registry.getDesktop(0)
        # Nothing runs the accessibility event loop here, so cached values
        # would be stale: read everything afresh.
        desktop.clearCache()
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                mine = app is not None and app.get_process_id() == pid
            except Exception:  # an application that has just quit
                continue
            if mine:
                self.root = self._read(app, None)
                break

    def _read(self, accessible, parent):
        state = accessible.getState()
        role = accessible.getRoleName()
        if role != "application" and not state.contains(pyatspi.STATE_SHOWING):
            return None
        try:
            extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            rect = (extents.x, extents.y, extents.width, extents.height)
        except NotImplementedError:
            rect = None
        node = Node(accessible, role, accessible.name, rect, parent)
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                read = self._read(child, node)
                if read is not None:
                    node.children.append(read)
        return node

    def find_all(self, role=None, name=None):
        return self.root.find_all(role, name) if self.root else []

    def find(self, role=None, name=None):
        return self.root.find(role, name) if self.root else None

    # What a reader sees -----------------------------------------------------------------

    def tab_strip(self):
        """The row of tabs: the tab list."""
        return self.find("page tab list")

    def tabs(self):
        """Titles of the tabs, left to right."""
        strip = self.tab_strip()
        if strip is None:
            return []
        tabs = [n for n in strip.walk() if n.role == "page tab" and n.name and n.rect and n.rect[2] > 0]
        return [t.name for t in sorted(tabs, key=lambda t: t.rect[0])]

    def tab(self, title):
        strip = self.tab_strip()
        return next((n for n in strip.walk() if n.role == "page tab" and n.name == title), None) if strip else None

    def selected_tabs(self):
        """Titles of the tabs the tab list reports as selected."""
        strip = self.tab_strip()
        if strip is None:
            return []
        return [n.name for n in strip.walk()
                if n.role == "page tab" and n.accessible.getState().contains(pyatspi.STATE_SELECTED)]

    def page_area(self):
        """The pane under the tab strip that shows the current tab's page."""
        strip = self.tab_strip()
        if strip is None or strip.parent is None:
            return None
        column = strip.parent
        while column is not None and not any(c.role == "layered pane" for c in column.children):
            column = column.parent
        return next(c for c in column.children if c.role == "layered pane") if column else None

    def topic_body(self):
        """The topic text shown in the page area (the largest text block there)."""
        area = self.page_area()
        if area is None:
            return None
        labels = []
        for n in area.walk():
            if n.role == "label" and n.rect:
                try:
                    n.accessible.queryText()
                except NotImplementedError:
                    continue
                labels.append(n)
        return max(labels, key=lambda n: n.rect[2] * n.rect[3]) if labels else None

    def heading(self):
        body = self.topic_body()
        if body is None:
            return None
        first = re.split("[\n\ufdd0\ufdd1\ufffc\u2029]", body.text().strip())[0]
        return first.strip()

    def manual_shown(self):
        return self.find("label", "Quillion User Manual") is not None


class Reader:
    """Sees the window and acts on it; keeps a numbered screenshot per step."""

    def __init__(self, shots):
        self.shots = shots
        self.step = 0
        self.app = None

    def tree(self):
        check(self.app is not None and self.app.running(), "the application is not running")
        return Tree(self.app.pid)

    def see(self, what, probe, timeout=STEP_TIMEOUT):
        """Waits until probe(tree) holds; returns (tree, value)."""
        found = {}

        def attempt():
            tree = self.tree()
            if tree.root is None:
                return None
            value = probe(tree)
            if value:
                found["tree"] = tree
                return value
            return None

        value = wait_for(what, attempt, timeout)
        return found["tree"], value

    def see_settled(self, what, probe, timeout=STEP_TIMEOUT):
        """Like see(), for something to click: probe(tree) returns a rectangle
        or a node, and it must be in the same place in two readings in a row
        (lists scroll and pages lay out in animated steps)."""
        last = {}

        def settled(tree):
            value = probe(tree)
            rect = value.rect if isinstance(value, Node) else value
            previous = last.get("rect")
            last["rect"] = rect
            return value if rect and rect == previous else None

        return self.see(what, settled, timeout)

    def screenshot(self, name):
        self.step += 1
        park_pointer()
        return Screenshot(os.path.join(self.shots, f"{self.step:02d}-{name}.png"))

    def see_drawn(self, name, what, probe, timeout=STEP_TIMEOUT):
        """Takes screenshots until probe(shot) holds (a repaint may still be
        on its way); the last one stays as this step's picture."""
        self.step += 1
        park_pointer()
        path = os.path.join(self.shots, f"{self.step:02d}-{name}.png")
        found = {}

        def attempt():
            shot = Screenshot(path)
            value = probe(shot)
            if value:
                found["shot"] = shot
            return value

        value = wait_for(f"{what} ({path})", attempt, timeout)
        return found["shot"], value

    @staticmethod
    def tabs_drawn_selected(tree, shot):
        """The tabs whose fill differs from the empty part of the tab strip."""
        strip = tree.tab_strip()
        tabs = [n for n in strip.walk() if n.role == "page tab" and n.name and n.rect and n.rect[2] > 0]
        right_edge = max(t.rect[0] + t.rect[2] for t in tabs)
        prev_button = tree.find("push button", "Previous tab")
        sx, sy = right_edge + 10, strip.rect[1] + strip.rect[3] - 5
        check(sx < prev_button.rect[0], "no empty part of the tab strip to compare the tabs with")
        empty = shot.pixel(sx, sy)
        return [t.name for t in tabs if shot.pixel(t.rect[0] + 6, t.rect[1] + t.rect[3] - 5) != empty]

    def expect_selected_tab(self, title, name):
        # The tree is read afresh with every picture: tabs change their width
        # when others open or close.
        shot, _ = self.see_drawn(name, f"the tab '{title}' drawn as the only selected one",
                                 lambda shot: self.tabs_drawn_selected(self.tree(), shot) == [title])
        return shot

    def expect_topic(self, title, tabs=None, timeout=STEP_TIMEOUT):
        """Waits until the page shows the topic `title`, then checks the tabs
        and that its tab is the one drawn as selected."""
        tree, _ = self.see(f"the page heading '{title}'", lambda t: t.heading() == title, timeout)
        if tabs is not None:
            tree, _ = self.see(f"the tabs {tabs}", lambda t: t.tabs() == tabs and t.heading() == title)
        # A tab's label follows its page's topic a moment after the page.
        tree, _ = self.see(f"a tab titled '{title}'", lambda t: title in t.tabs() and t.heading() == title)
        shot = self.expect_selected_tab(title, slug(title))
        log(f"  page '{title}', tabs {tree.tabs()}, selected '{title}'")
        return tree, shot


def slug(text):
    return re.sub("[^a-z0-9]+", "-", text.lower()).strip("-")


# --- pieces of the page ------------------------------------------------------------------------

def text_range_rect(body, start, end):
    """The box around the characters start..end (the toolkit's own range box
    stretches to the end of a heading's block, so unite character boxes)."""
    iface = body.accessible.queryText()
    boxes = [iface.getCharacterExtents(i, pyatspi.DESKTOP_COORDS) for i in range(start, end)]
    x0 = min(b[0] for b in boxes)
    y0 = min(b[1] for b in boxes)
    x1 = max(b[0] + b[2] for b in boxes)
    y1 = max(b[1] + b[3] for b in boxes)
    return (x0, y0, x1 - x0, y1 - y0)


def link_rect(tree, text):
    """Where the link with this text is drawn in the shown topic; None while
    there is no such link on screen."""
    body = tree.topic_body()
    if body is None:
        return None
    content = body.text()
    iface = body.accessible.queryText()
    index = content.find(text)
    while index >= 0:
        attributes, _, _ = iface.getAttributeRun(index, False)
        if "underline:single" in attributes:
            rect = text_range_rect(body, index, index + len(text))
            return rect if inside(rect, body.rect) else None
        index = content.find(text, index + 1)
    return None


def highlighted_ranges(body):
    """Ranges of the shown text painted with the search highlight colour."""
    iface = body.accessible.queryText()
    content = body.text()
    colour = "bg-color:%d,%d,%d" % HIGHLIGHT_RGB
    ranges, i = [], 0
    while i < len(content):
        attributes, start, end = iface.getAttributeRun(i, False)
        if colour in attributes:
            if ranges and ranges[-1][1] == start:
                ranges[-1] = (ranges[-1][0], end)
            else:
                ranges.append((start, end))
        i = max(end, i + 1)
    return [(s, e, content[s:e]) for s, e in ranges]


# --- the journey ---------------------------------------------------------------------------

def first_start(reader, desktop, binary):
    log("first start: the user manual is shown over the home screen")
    reader.app = AppProcess(desktop, binary, os.path.join(reader.shots, "app.log"))
    tree, _ = reader.see("the user manual", lambda t: t.manual_shown() and t.find("push button", "Browse"),
                         timeout=START_TIMEOUT)
    reader.screenshot("first-start-manual")
    check(tree.tabs() == ["Navigator"], f"a fresh start shows only the navigator tab, saw {tree.tabs()}")

    def manual_back(t):
        # The manual's own back button: the 'Back' just above its title.
        title = t.find("label", "Quillion User Manual")
        backs = [b for b in t.find_all("push button", "Back")
                 if b.rect[1] < title.rect[1] and abs(b.rect[0] - title.rect[0]) < 40]
        return backs[0] if len(backs) == 1 else None

    _, back = reader.see_settled("the manual's back button", manual_back)
    click(*centre(back.rect))
    reader.see("the manual to close", lambda t: not t.manual_shown() and t.find("tree", "Topics"))
    tree = reader.tree()
    check(tree.tabs() == ["Navigator"], f"after the manual only the navigator tab, saw {tree.tabs()}")
    reader.screenshot("home")


def browse_to_topic(reader):
    log("browse: open the tree down to Vitamin A and open it")
    for parent, child in (("Nutrients & other Substances", "Vitamins"),
                          ("Vitamins", "Fat-soluble vitamin"),
                          ("Fat-soluble vitamin", "Vitamin A")):
        tree, row = reader.see_settled(f"the browse row '{parent}'", lambda t: t.find("table cell", parent))
        x, y, w, h = row.rect
        # The expand arrow sits at the start of the row.
        click(x + 14, y + h // 2)
        reader.see(f"'{child}' under '{parent}'", lambda t: t.find("table cell", child))
    reader.screenshot("browse-tree-open")
    _, row = reader.see_settled("the row 'Vitamin A'", lambda t: t.find("table cell", "Vitamin A"))
    click(*centre(row.rect))
    reader.expect_topic("Vitamin A", tabs=["Navigator", "Vitamin A"])


def follow_link(reader):
    log("follow a link: a single click opens the linked topic in place")
    _, rect = reader.see_settled("the link 'night blindness' on screen in 'Vitamin A'",
                                 lambda t: link_rect(t, "night blindness"))
    click(*centre(rect))
    reader.expect_topic("Nyctalopia", tabs=["Navigator", "Nyctalopia"])


def link_to_new_tab(reader):
    log("double-click a link: the linked topic opens on a new tab")
    _, rect = reader.see_settled("the link 'Avitaminosis' on screen in 'Nyctalopia'",
                                 lambda t: link_rect(t, "Avitaminosis"))
    click(*centre(rect), count=2)
    reader.expect_topic("Avitaminosis", tabs=["Navigator", "Nyctalopia", "Avitaminosis"])


def link_in_second_tab(reader):
    log("follow a link in the second topic tab: it opens in that tab, not the first")
    _, rect = reader.see_settled("the link 'Scurvy' on screen in 'Avitaminosis'", lambda t: link_rect(t, "Scurvy"))
    click(*centre(rect))
    reader.expect_topic("Scurvy", tabs=["Navigator", "Nyctalopia", "Scurvy"])
    tree = reader.tree()
    check(tree.selected_tabs() == ["Scurvy"], f"the tab list reports {tree.selected_tabs()} as selected")


def switch_tabs_by_keys(reader):
    log("Control+Shift+Tab and Control+Tab move to the previous and the next tab")
    press("ctrl+shift+Tab")
    reader.expect_topic("Nyctalopia", tabs=["Navigator", "Nyctalopia", "Scurvy"])
    press("ctrl+Tab")
    reader.expect_topic("Scurvy", tabs=["Navigator", "Nyctalopia", "Scurvy"])


def search_by_keys(reader):
    query = "beriberi"
    log(f"Control+K, type '{query}', Enter: the first result opens and the keyboard is back in the page")
    press("ctrl+k")
    reader.see("the search field focused", lambda t: (lambda f: f and f.accessible.getState().contains(
        pyatspi.STATE_FOCUSED))(t.find("text", "Search")))
    type_text(query)
    press("Return")
    tree, _ = reader.expect_topic("Beriberi")
    reader.screenshot("search-by-keys")


def list_rows(tree):
    """The rows of the shown result list, top to bottom."""
    rows = [n for n in tree.find_all("list item") if n.rect]
    return sorted(rows, key=lambda n: n.rect[1])


def search_and_open(reader):
    query = "vitamin c"
    log(f"search '{query}' and open the best match; the term is highlighted")
    tree = reader.tree()
    click(*centre(tree.find("push button", "Search").rect))
    _, field = reader.see_settled("the search field", lambda t: t.find("text", "Search"))
    click(*centre(field.rect))
    type_text(query)

    def best_match(t):
        # Results of a part of the query typed so far do not count: every
        # best match must contain the whole query.
        field = t.find("text", "Search")
        if field is None or field.text() != query:
            return None
        names = [n.name for n in list_rows(t)]
        if "Best matches" not in names or "All results" not in names:
            return None
        best = names[names.index("Best matches") + 1:names.index("All results")]
        if not best or not all(query in name.lower() for name in best):
            return None
        return t.find("list item", "Vitamin C")

    reader.see_settled(f"the result 'Vitamin C' under 'Best matches' for '{query}'", best_match)
    reader.screenshot("search-results")
    _, row = reader.see_settled("the result 'Vitamin C'", best_match)
    click(*centre(row.rect))
    tree, _ = reader.expect_topic("Vitamin C")

    body = tree.topic_body()
    ranges = highlighted_ranges(body)
    check(ranges, "no text of the page is highlighted")
    words = {text.lower() for _, _, text in ranges}
    check(words == {query}, f"highlighted texts other than the query: {sorted(words)}")
    # The heading is the first highlight; it must be painted, not only marked.
    start, end, _ = ranges[0]
    check(start == 0, f"the heading is not highlighted (first highlight at {start})")
    rect = text_range_rect(body, start, end)
    _, share = reader.see_drawn("vitamin-c-highlight", f"the heading {rect} painted in the highlight colour",
                                lambda shot: (lambda v: v if v > 0.3 else None)(shot.share_of(rect, HIGHLIGHT_RGB)))
    log(f"  {len(ranges)} highlights, {share:.0%} of the heading drawn in the highlight colour")


def index_letter_bar(reader):
    log("index: open a letter from the letter bar and a term under it")
    tree = reader.tree()
    click(*centre(tree.find("push button", "Index").rect))
    _, more = reader.see_settled("the index overview with 'See more'", lambda t: t.find("list item", "See more"))
    click(*centre(more.rect))
    _, letter = reader.see_settled("the letter bar", lambda t: t.find("push button", "All") and t.find("push button", "K"))
    reader.screenshot("index-letter-bar")
    click(*centre(letter.rect))

    def kale_among_k(t):
        rows = [n.name for n in list_rows(t)]
        if rows and all(r.upper().startswith("K") for r in rows):
            return t.find("list item", "Kale")
        return None

    reader.see_settled("only terms starting with K, 'Kale' among them", kale_among_k)
    reader.screenshot("index-letter-k")
    _, row = reader.see_settled("the term 'Kale'", kale_among_k)
    click(*centre(row.rect))
    reader.expect_topic("Kale")


def close_tabs(reader):
    log("Control+W closes the current tab; the reader picks each topic tab first")
    tree = reader.tree()
    tabs = tree.tabs()
    check(len(tabs) > 1 and tabs[0] == "Navigator", f"topic tabs expected, saw {tabs}")
    while len(tabs) > 1:
        title = tabs[-1]
        _, tab = reader.see_settled(f"the tab '{title}'", lambda t: t.tab(title))
        click(*centre(tab.rect))
        reader.expect_topic(title, tabs=tabs)
        press("ctrl+w")
        tree, _ = reader.see(f"the tab '{title}' to close", lambda t: t.tabs() == tabs[:-1])
        tabs = tree.tabs()
        log(f"  closed '{title}', tabs {tabs}")
    reader.expect_selected_tab("Navigator", "tabs-closed")


def quit_app(reader):
    log("close the window")
    window = wait_for("the application window", lambda: find_app_window(reader.app.pid))
    close_window(window)
    code = reader.app.wait_exit()
    reader.app.kill()
    check(code == 0, f"the application exited with {code}")


def second_start(reader, desktop, binary):
    log("second start: no manual; the reader goes straight to work")
    reader.app = AppProcess(desktop, binary, os.path.join(reader.shots, "app.log"))
    tree, row = reader.see_settled("the home screen", lambda t: t.find("table cell", "Plant Foods"),
                                   timeout=START_TIMEOUT)
    check(tree.tabs() == ["Navigator"], f"the closed tabs came back: {tree.tabs()}")
    # The manual is decided in the event-loop turn right after the home screen
    # is mounted, before this click is handled; the click would not reach the
    # tree under the modal manual, so the topic opening shows it is not there.
    click(*centre(row.rect))
    tree, _ = reader.expect_topic("Plant Foods", tabs=["Navigator", "Plant Foods"])
    check(not tree.manual_shown(), "the user manual is shown again on the second start")
    quit_app(reader)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--shots", required=True, help="folder for the screenshots (emptied first)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary home folder")
    args = parser.parse_args()

    global pyatspi
    missing = [tool for tool in ("Xvfb", "dbus-daemon", "xdotool", "import", "convert") if not shutil.which(tool)]
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("python3-pyatspi")
    if missing:
        log(f"missing tools: {', '.join(missing)} (./quillion.sh test installs them)")
        return 1

    binary = os.path.abspath(args.app)
    shots = os.path.abspath(args.shots)
    if os.environ.get("QUILLION_SCREENSHOTS"):
        shots = os.path.join(os.path.abspath(os.environ["QUILLION_SCREENSHOTS"]), "e2e")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    log(f"screenshots: {shots}")
    root = tempfile.mkdtemp(prefix="quillion-e2e-")
    desktop = Desktop(root)
    reader = Reader(shots)
    started = time.monotonic()
    ok = False
    try:
        desktop.start()
        # Only now: the binding connects to the session bus set up above.
        import pyatspi as _pyatspi
        pyatspi = _pyatspi

        for step in (lambda: first_start(reader, desktop, binary),
                     lambda: browse_to_topic(reader),
                     lambda: follow_link(reader),
                     lambda: link_to_new_tab(reader),
                     lambda: link_in_second_tab(reader),
                     lambda: switch_tabs_by_keys(reader),
                     lambda: search_and_open(reader),
                     lambda: search_by_keys(reader),
                     lambda: index_letter_bar(reader),
                     lambda: close_tabs(reader),
                     lambda: quit_app(reader),
                     lambda: second_start(reader, desktop, binary)):
            begun = time.monotonic()
            step()
            log(f"  ({time.monotonic() - begun:.1f} s)")
        ok = True
    except Exception as failure:
        log(f"FAIL: {failure}" if isinstance(failure, JourneyFailure) else f"FAIL: {failure!r}")
        try:
            if reader.app is not None and reader.app.running():
                reader.screenshot("failure")
                tree = reader.tree()
                if tree.root is not None:
                    log("shown accessibility tree at the failure:")
                    for node in tree.root.walk():
                        depth, parent = 0, node.parent
                        while parent is not None:
                            depth, parent = depth + 1, parent.parent
                        log("  " * depth + repr(node))
        except Exception as error:
            log(f"(could not read the window after the failure: {error!r})")
    finally:
        if reader.app is not None:
            reader.app.kill()
        desktop.stop()
        if ok or not args.keep:
            shutil.rmtree(root, ignore_errors=True)
        else:
            log(f"kept {root}")
    log(f"{'PASS' if ok else 'FAIL'} in {time.monotonic() - started:.1f} s; screenshots in {shots}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
