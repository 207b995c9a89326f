"""Helpers of the live-feed runs: the simulated glove, the program started in its data
folder, the accessibility bus, keys, X windows (close requests, pixel grabs).

Used by test_live_*.py and by bench/live; every run gets its own temporary folder.
"""
import ctypes
import os
import re
import subprocess
import tempfile
import time

import pyatspi

import glovelog

VIEWER_TITLE = "Chirolab - Main 3D (2002)"
# Slot of AN_ext for each display channel 1..24; the wire channel is slot + 1.
SLOTS = [2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15]
# Joint k (0..13) on display channel k + 1, the pivot on channel 15.
JOINT_CHANNELS = list(range(1, 16))


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:
            value = None
        if value:
            return value
        time.sleep(0.05)
    fail("délai dépassé : " + what)


class Run:
    """glovesim and Chirolab, started in a fresh folder; stderr of the program kept."""

    def __init__(self, build, glovesim_args=(), env_extra=None, sim_seconds=600, folder=None):
        build = os.path.abspath(build)
        self.build = build
        # A loaded machine may still be bringing the X server up.
        wait_for(lambda: subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0, 20,
                 "serveur X")
        self.work = tempfile.mkdtemp(prefix="chirolab-live-")
        self.sim_log = os.path.join(self.work, "glovesim.log")
        self.stderr_path = os.path.join(self.work, "stderr.txt")
        self.sim = subprocess.Popen([os.path.join(build, "bin", "glovesim"), "--log",
                                     self.sim_log, "--duration", str(sim_seconds)] +
                                    list(glovesim_args),
                                    stdout=subprocess.PIPE, text=True)
        self.device = self.sim.stdout.readline().strip()
        env = dict(os.environ, TACTILINK_COM1=self.device, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1")
        env.pop("QT_QPA_PLATFORM", None)
        # A private runtime folder, as a desktop session gives one (Qt warns without it).
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env.update(env_extra or {})
        self.stderr_file = open(self.stderr_path, "wb")
        # The viewer reads hand.3ds and its textures from the current folder.
        self.program = None
        try:
            for attempt in range(3):
                self.program = subprocess.Popen(
                    [os.path.join(build, "bin", "Chirolab")], env=env,
                    cwd=folder or os.path.join(build, "share", "chirolab"),
                    stdout=subprocess.DEVNULL, stderr=self.stderr_file)
                self.app = wait_for(lambda: self.program.poll() is not None or
                                    self.application(), 20,
                                    "Chirolab sur le bus d'accessibilité")
                if self.program.poll() is None:
                    break
                # A busy host may hand this run's display number to another X server
                # for a moment; the program could not even start: start it again.
                if "could not connect to display" not in self.stderr_text() or attempt == 2:
                    fail("le programme n'a pas démarré : " + self.stderr_text()[:300])
                print("affichage X indisponible au démarrage, nouvel essai")
                self.stderr_file.seek(0)
                self.stderr_file.truncate()
                time.sleep(2)
            self.main_window = wait_for(lambda: self.window("Chirolab"), 10,
                                        "fenêtre principale")
        except BaseException:
            auth = os.environ.get("XAUTHORITY", "")
            print("programme : statut %s, XAUTHORITY %s %s, sortie d'erreur : %s" %
                  (self.program.poll() if self.program else None, auth,
                   "présent" if os.path.exists(auth) else "absent", self.stderr_text()[:300]))
            self.close()
            raise

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Chirolab":
                return app
        return None

    def window(self, caption):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == caption and w.getRoleName() == "dialog":
                return w
        return None

    def stderr_text(self):
        self.stderr_file.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def text_of(self, name):
        """Text of a box of the main window, by its accessible name."""
        return find(self.main_window, "text", name).queryText().getText(0, -1)

    def label_of(self, name):
        """Text of a label of the main window; a named label tells it as its description."""
        return find(self.main_window, "label", name).description

    def connect(self):
        port = menu("Chirolab", ("alt+g", "c"), lambda: self.window("Choix du port"),
                    "choix du port")
        press(find(port, "push button", "Connect"))
        channel1 = find(self.main_window, "text", "Canal 1")
        wait_for(lambda: channel1.queryText().getText(0, -1) != "", 10, "valeurs du gant")

    def configure(self, angle_max=90, pivot=True):
        """Joint k on display channel k + 1, the pivot on channel 15."""
        config = menu("Chirolab", ("alt+g", "o"),
                      lambda: self.window("Configuration des Entrées"),
                      "configuration des entrées")
        for k in range(14):
            set_text(find(config, "text", "AN %d" % (k + 1)), str(JOINT_CHANNELS[k]))
            set_text(find(config, "text", "Angle_max %d" % (k + 1)), str(angle_max))
        set_text(find(config, "text", "AN Pivot 1"), str(JOINT_CHANNELS[14]))
        set_text(find(config, "text", "Angle_max Pivot 1"), "10")
        if pivot:
            box = find(config, "check box", None)
            if box is not None and not box.getState().contains(pyatspi.STATE_CHECKED):
                press(box)
        press(find(config, "push button", "OK"))
        wait_for(lambda: self.window("Configuration des Entrées") is None, 10,
                 "fin de la configuration")

    def calibrate(self):
        """"C&alibrate" > "&Commencer", then OK on the grid that follows."""
        range_dlg = menu("Chirolab", ("alt+g", "a"), lambda: self.window("Etalonnage"),
                         "étalonnage")
        time.sleep(0.5)
        press(find(range_dlg, "push button", "Commencer"))
        grid = wait_for(lambda: self.window("Calibration"), 30, "grille de calibration")
        press(find(grid, "push button", "OK"))
        wait_for(lambda: self.window("Calibration") is None, 10, "fin de la grille")

    def open_viewer(self):
        return menu("Chirolab", ("alt+g", "m"), lambda: x_window(VIEWER_TITLE), "fenêtre 3D")

    def quit(self):
        """"&Quitter" of the "&Fichier" menu."""
        keys("Chirolab", "alt+f", "q", pause=0.8, check=False)

    def wait_exit(self, timeout):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait(10)
        if self.sim.poll() is None:
            self.sim.terminate()
            try:
                self.sim.wait(10)
            except subprocess.TimeoutExpired:
                self.sim.kill()
        self.stderr_file.close()


def find(acc, role, name):
    """Depth-first search of an accessible by role name and name (None: any name)."""
    try:
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
        for i in range(acc.childCount):
            found = find(acc.getChildAtIndex(i), role, name)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def set_text(acc, text):
    if acc is None:
        fail("champ introuvable")
    acc.queryEditableText().setTextContents(text)


def press(acc):
    if acc is None:
        fail("bouton introuvable")
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def x_window(title):
    """Id of the X window with exactly that title, or None."""
    out = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$"],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def menu(caption, sequence, condition, what, attempts=4):
    """Chooses a menu command by its keys until condition holds: on a loaded machine the
    menu may not be open yet when its letter arrives."""
    for _ in range(attempts):
        keys(caption, *sequence, pause=0.8)
        end = time.monotonic() + 5
        while time.monotonic() < end:
            try:
                value = condition()
            except Exception:
                value = None
            if value:
                return value
            time.sleep(0.05)
    fail("délai dépassé : " + what)


def keys(caption, *sequence, pause=0.3, check=True):
    """Keys typed in the X window of that caption (menus open modal dialogs, which an
    accessibility action would wait on)."""
    wid = x_window(caption)
    if wid is None:
        fail("fenêtre introuvable : " + caption)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], check=True)
    for key in sequence:
        # A key that ends the program leaves no window for its release: check=False.
        subprocess.run(["xdotool", "key", "--window", str(wid), key], check=check,
                       stderr=None if check else subprocess.DEVNULL)
        time.sleep(pause)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window_id):
    """What a window manager sends for the close box: WM_PROTOCOLS / WM_DELETE_WINDOW."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        fail("pas d'affichage X")
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window_id
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def grab(window_id, path):
    """The window's pixels as raw RGB bytes (ImageMagick), and its size."""
    subprocess.run(["import", "-window", str(window_id), path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return int(size[0]), int(size[1]), raw


def read_sim_log(path):
    """(time s CLOCK_MONOTONIC, wire channel, value) of every good frame glovesim wrote."""
    return glovelog.good_frames(path)
