"""End-to-end harness: Chirolab on the simulated glove, driven as an operator would.

Each run gets its own temporary folder, its own D-Bus session with the accessibility
(AT-SPI) bus, its own simulated glove on a fresh pseudo-terminal, and one Chirolab started
in that folder with TACTILINK_COM1 pointing at the glove. It needs an X display (DISPLAY,
as scripts/test provides with xvfb-run) and no window manager.

    from harness import Harness, skip_without_display
    skip_without_display()
    with Harness() as h:                       # starts the bus, glovesim and Chirolab
        main = h.window("Chirolab")            # a top-level window by its caption
        h.menu("&Glove", "&Connect")           # keys of the menu mnemonics (Alt+G, C)
        port = h.window("Choix du port")
        h.press(port, "Connect")               # a push button by accessible name
        h.wait(lambda: h.text(main, "Canal 1") != "")
        h.set_text(main, "Longueur d'enregistrement", "30000")
        h.screenshot("shots/connected.png")    # the whole X screen
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()

Controls are found by accessible name (their text, or for edit boxes and lists the name
of the label beside them: "Canal 1".."Canal 24", "Canal à enregistrer",
"Longueur d'enregistrement"; the labels of the connection line are "Débit", "Fps",
"Fréquence de rafraîchissement" and tell their text through the text interface).
text() reads an edit box, a label or a list; checked() reads a radio button or check box.
Buttons are pressed through their accessibility action; menus and keys go through
xdotool to the focused window (key(), type_text()). Every wait raises TimeoutError with
what it waited for. Options: Harness(glovesim_args=["--noise", "0.1"], extra_env={...},
start_glove=False) for a run with no glove (COM1 then names a missing device).
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest's skip code for these tests

# Default deadlines of the waits, in seconds. A wait ends as soon as its condition holds, so
# a long deadline costs nothing when all is well; on a machine loaded with the whole suite in
# parallel, starting Qt, the accessibility bus and a dialog can take many seconds.
PATIENCE = 30


def skip_without_display():
    if not os.environ.get("DISPLAY"):
        print("no X display: skipped")
        sys.exit(SKIP)


def binary_dir():
    return os.environ.get(
        "CHIROLAB_BINARY_DIR",
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))


def strip_mnemonic(text):
    return re.sub(r"&(.)", r"\1", text)


def mnemonic_of(text):
    m = re.search(r"&(.)", text)
    return m.group(1).lower() if m else None


class Harness:
    def __init__(self, glovesim_args=(), extra_env=None, start_glove=True, program=None):
        self.build = os.path.abspath(binary_dir())
        self.program = program or os.path.join(self.build, "bin", "Chirolab")
        self.glovesim_args = list(glovesim_args)
        self.extra_env = dict(extra_env or {})
        self.start_glove = start_glove
        self.tmp = None
        self.proc = None
        self.glove = None
        self.glove_pty = None
        self.glove_link = None
        self._bus_pid = None
        self._launcher = None
        self._stderr_path = None
        self._pyatspi = None
        self._app = None
        self._found = {}

    # ---- lifecycle

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="chirolab-e2e-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("QT_ACCESSIBILITY", None)
        self._start_bus()
        if self.start_glove:
            self._start_glove()
        self._start_program()

    def _start_bus(self):
        out = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            check=True, capture_output=True, text=True, env=self.env).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self._bus_pid = int(out[1])
        # This process talks to the same buses.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        os.environ["XDG_RUNTIME_DIR"] = self.env["XDG_RUNTIME_DIR"]
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self._launcher = subprocess.Popen(
            [launcher, "--launch-immediately"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(self._a11y_bus_ready, PATIENCE, "the accessibility bus")

    def _a11y_bus_ready(self):
        r = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, text=True, env=self.env)
        return r.returncode == 0 and "unix:" in r.stdout

    def _start_glove(self):
        self.glove_link = os.path.join(self.tmp, "glove")
        self.glove = subprocess.Popen(
            [os.path.join(self.build, "bin", "glovesim"), "--link", self.glove_link]
            + self.glovesim_args,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.glove_pty = self.glove.stdout.readline().strip()
        if not self.glove_pty:
            raise RuntimeError("glovesim printed no device")
        self.wait(lambda: os.path.exists(self.glove_link), PATIENCE, "the glove's link")

    def _start_program(self):
        env = dict(self.env)
        env["TACTILINK_COM1"] = self.glove_link or os.path.join(self.tmp, "no-glove")
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env.update(self.extra_env)
        self._stderr_path = os.path.join(self.tmp, "stderr.txt")
        self._stderr = open(self._stderr_path, "w")
        self.proc = subprocess.Popen([self.program], cwd=self.tmp, env=env,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for p in (self.glove, self._launcher):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self._bus_pid:
            try:
                os.kill(self._bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def wait_exit(self, timeout=PATIENCE):
        """Waits for the program to end; returns (exit status, standard error text)."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("Chirolab did not end within %s s" % timeout)
        self._stderr.close()
        with open(self._stderr_path) as f:
            return status, f.read()

    # ---- waiting

    def wait(self, condition, timeout=PATIENCE, what="a condition", interval=0.05):
        end = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except Exception:
                value = None
            if value:
                return value
            if time.monotonic() > end:
                raise TimeoutError("waited %s s for %s" % (timeout, what))
            if self.proc and self.proc.poll() is not None:
                raise RuntimeError("Chirolab ended (status %s) while waiting for %s"
                                   % (self.proc.returncode, what))
            time.sleep(interval)

    # ---- accessibility

    @property
    def atspi(self):
        if self._pyatspi is None:
            import pyatspi  # only once the buses of this run are set
            self._pyatspi = pyatspi
        return self._pyatspi

    def app(self, timeout=2 * PATIENCE):
        """The accessible application of the program started by this run."""
        def find():
            desktop = self.atspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.get_process_id() == self.proc.pid:
                    return a
            return None
        self._app = self.wait(find, timeout, "Chirolab on the accessibility bus")
        return self._app

    def window(self, caption, timeout=PATIENCE):
        """A showing top-level window or dialog of the program, by its caption."""
        def find():
            app = self._app or self.app()
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                if w is not None and w.name == caption and self._showing(w):
                    return w
            return None
        return self.wait(find, timeout, "the window %r" % caption)

    def gone(self, caption, timeout=PATIENCE):
        def absent():
            app = self._app or self.app()
            return all(not (app.getChildAtIndex(i) and app.getChildAtIndex(i).name == caption
                            and self._showing(app.getChildAtIndex(i)))
                       for i in range(app.childCount))
        self.wait(absent, timeout, "the window %r to close" % caption)

    def _showing(self, acc):
        return acc.getState().contains(self.atspi.STATE_SHOWING)

    def find(self, root, name, role=None, timeout=PATIENCE):
        """The first descendant of root named name (or so described), optionally of a role
        ("push button", "text", "label", "radio button", "combo box", "slider"). Found
        controls are remembered for as long as they stay on the bus."""
        key = (hash(root), name, role)
        acc = self._found.get(key)
        if acc is not None:
            try:
                if not acc.getState().contains(self.atspi.STATE_DEFUNCT):
                    return acc
            except Exception:
                pass
            del self._found[key]

        def search():
            stack = [root]
            while stack:
                acc = stack.pop(0)
                if acc is None:
                    continue
                if (acc.name == name or acc.description == name) and acc is not root and (
                        role is None or acc.getRoleName() == role):
                    return acc
                if acc.getRoleName() in ("combo box", "menu bar", "table"):
                    continue
                stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
            return None
        acc = self.wait(search, timeout, "the control %r" % name)
        self._found[key] = acc
        return acc

    def text(self, root, name, role=None):
        """Text of an edit box, a label (its description when its name is fixed), a list."""
        acc = self.find(root, name, role)
        if acc.getRoleName() == "combo box":
            return acc.name
        try:
            t = acc.queryText()
        except NotImplementedError:
            return acc.name  # a plain label: its name is its text
        return t.getText(0, t.characterCount)

    def set_text(self, root, name, text):
        acc = self.find(root, name, "text")
        acc.queryEditableText().setTextContents(text)

    def checked(self, root, name, role=None):
        return self.find(root, name, role).getState().contains(self.atspi.STATE_CHECKED)

    def press(self, root, name, role="push button"):
        """Presses a button through its accessibility action (the click follows at once)."""
        acc = self.find(root, name, role)
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                return action.doAction(i)
        return action.doAction(0)

    # ---- keyboard, mouse, screen

    def window_id(self, caption="Chirolab", timeout=PATIENCE):
        def find():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
                                "^%s$" % re.escape(caption)], capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[-1] if ids else None
        return self.wait(find, timeout, "the X window %r" % caption)

    def focus(self, caption="Chirolab"):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window_id(caption)], check=True)

    def key(self, *keys, caption=None):
        """Sends keys (xdotool names: "alt+g", "Return", "Escape") to the focused window,
        after focusing the window of caption when one is named."""
        if caption:
            self.focus(caption)
        subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def click(self, caption, x, y, button=1):
        """Clicks at pixel (x, y) counted from the top-left corner of the window of caption."""
        wid = self.window_id(caption)
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y),
                        "click", str(button)], check=True)

    def menu(self, *path, caption="Chirolab"):
        """Opens a menu path such as ("&Glove", "&Connect"): with the mnemonics' keys where
        every entry has one, otherwise by clicking each entry (as "?" > "A &propos")."""
        self.focus(caption)
        keys = [mnemonic_of(p) for p in path]
        root = self.window(caption)
        menus = self._menu_bar(root)
        if None not in keys:
            # Each letter once its menu shows: on a loaded machine a letter typed before
            # the menu is open is lost.
            self.key("alt+" + keys[0])
            for i, name in enumerate(path[:-1]):
                entry = self.wait(lambda: self._child_named(menus, strip_mnemonic(name)),
                                  what="the menu entry %r" % name)
                menus = self.wait(lambda: entry.getChildAtIndex(0), what="the menu %r" % name)
                nxt = self.wait(lambda: self._child_named(menus, strip_mnemonic(path[i + 1])),
                                what="the menu entry %r" % path[i + 1])
                self.wait(lambda: self._showing(nxt), what="the menu %r open" % name)
                self.key(keys[i + 1])
            return
        for i, name in enumerate(path):
            entry = self.wait(lambda: self._child_named(menus, strip_mnemonic(name)), PATIENCE,
                              "the menu entry %r" % name)
            if i:
                self.wait(lambda: self._showing(entry), PATIENCE, "the entry %r on screen" % name)
            self.click_accessible(entry)
            if i + 1 < len(path):
                menus = self.wait(lambda: entry.getChildAtIndex(0), PATIENCE,
                                  "the menu %r" % name)

    def _menu_bar(self, root):
        stack = [root]
        while stack:
            acc = stack.pop(0)
            if acc is not None and acc.getRoleName() == "menu bar":
                return acc
            if acc is not None:
                stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
        raise LookupError("no menu bar")

    @staticmethod
    def _child_named(parent, name):
        for i in range(parent.childCount):
            c = parent.getChildAtIndex(i)
            if c is not None and c.name == name:
                return c
        return None

    def click_accessible(self, acc, button=1):
        """Clicks the middle of a control, found on screen through its accessible extents."""
        box = acc.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)

    def screenshot(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], check=True)
        return path
