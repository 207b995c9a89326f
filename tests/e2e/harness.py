"""What every whole-program run shares: the simulated glove, Chirolab on the accessibility
bus, the keys typed into its windows, the X windows, the program's timing trace.

A run sits under an X server and a D-Bus session of its own (isolated.sh under CTest,
xvfb-run -a with dbus-run-session by hand), works in a fresh temporary folder and never
uses a fixed path, port or display, so that runs can go in parallel. Messages are
French, like the program's.

Two ways to drive the program:
- Glove and Program, with the module's functions over accessibles (find, press,
  set_text, text_of, keys, menu...), for runs that script an operator's session:
      work = work_dir()
      glove = Glove(build, work, "--noise", 0.1)
      program = Program(program_path(build), glove.link, data_dir(build))
      program.connect()
      ...
      status = program.quit()
- Harness, which starts both and finds every control by its accessible name (its text,
  or for edit boxes and lists the name of the label beside it: "Canal 1".."Canal 24",
  "Canal à enregistrer", "Longueur d'enregistrement"), menus by their captions:
      with Harness() as h:
          main = h.window("Chirolab")
          h.menu("&Glove", "&Connect")
          h.press(h.window("Choix du port"), "Connect")
          h.wait(lambda: h.text(main, "Canal 1") != "")
          h.menu("&Fichier", "&Quitter")
          status, stderr = h.wait_exit()

A failed check raises Failure, which ends the run with status 1 and its message unless a
caller catches it to go on with another case.
"""
import bisect
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import glovelog

SKIP = 77  # CTest's skip code for these tests

# Default deadline of the waits, in seconds. A wait ends as soon as its condition holds,
# so a long deadline costs nothing when all is well; on a machine loaded with the whole
# suite in parallel, starting Qt, the accessibility bus and a dialog takes many seconds.
PATIENCE = 30

VIEWER_TITLE = "Chirolab - Main 3D (2002)"
# Slot of AN_ext for each display channel 1..24; the wire channel is slot + 1.
SLOTS = [2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15]
# Joint k (0..13) on display channel k + 1, the pivot on channel 15.
JOINT_CHANNELS = list(range(1, 16))


def wire_of_channel(channel):
    """Wire channel of display channel 1..24."""
    return SLOTS[channel - 1] + 1


# ---- failing and waiting

class Failure(SystemExit):
    """A check that failed. Left uncaught it ends the run with status 1 and prints
    "ÉCHEC : <message>"; str() gives the message alone."""

    def __init__(self, message):
        super().__init__("ÉCHEC : " + message)
        self.message = message

    def __str__(self):
        return self.message


def fail(message):
    shots = os.environ.get("CHIROLAB_E2E_SHOTS")
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, "echec.png")])
    raise Failure(message)


def wait_for(condition, timeout, what, interval=0.05):
    """The first true value of condition() within timeout seconds; an exception raised by
    the condition counts as not yet (an accessible may be going away meanwhile)."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except Exception:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("délai dépassé : " + what)
        time.sleep(interval)


def skip_without_display():
    if not os.environ.get("DISPLAY"):
        print("pas d'affichage X : test sauté")
        sys.exit(SKIP)


# ---- folders

def default_build_dir():
    """CHIROLAB_BINARY_DIR (CTest sets it), else the build folder of this checkout."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.abspath(os.environ.get("CHIROLAB_BINARY_DIR",
                                          os.path.join(here, "..", "..", "build")))


def build_dir():
    """The build folder named by the first argument, else the default one."""
    return os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else default_build_dir()


def work_dir():
    return tempfile.mkdtemp(prefix="chirolab-e2e-")


def program_path(build):
    return os.path.join(build, "bin", "Chirolab")


def data_dir(build):
    return os.path.join(build, "share", "chirolab")


def glove_link(work):
    """Name of the glove's device in a run's folder, known before glovesim starts."""
    return os.path.join(work, "gant")


def ignore_file_size_signal():
    """Run in the child before exec: an ignored SIGXFSZ stays ignored across exec, so a
    write past the size limit fails with EFBIG the way a full disk fails with ENOSPC,
    instead of killing the process."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


# ---- accessibles

def atspi():
    # Imported on first use: the module is also read by runs that never reach the bus.
    import pyatspi
    return pyatspi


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


def find_all(acc, role, found=None):
    found = [] if found is None else found
    try:
        if acc.getRoleName() == role:
            found.append(acc)
        for i in range(acc.childCount):
            find_all(acc.getChildAtIndex(i), role, found)
    except Exception:
        pass
    return found


def press(acc):
    """Presses a button or toggles a check box through its accessibility action."""
    if acc is None:
        fail("bouton introuvable")
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def set_text(acc, text):
    if acc is None:
        fail("champ introuvable")
    acc.queryEditableText().setTextContents(text)


def text_of(acc):
    return acc.queryText().getText(0, -1)


def snapshot(boxes):
    return [text_of(b) for b in boxes]


def showing(acc):
    return acc.getState().contains(atspi().STATE_SHOWING)


def popup_menu_items(act, timeout=10):
    """The item texts (shortcuts cut off) of the pop-up menu that act() opens. The toolkit
    lists no pop-up among the application's windows: the menu is caught by the event it
    sends when it shows."""
    from gi.repository import GLib
    menus = []

    def shown(event):
        try:
            if event.source.getRoleName() == "popup menu" and event.detail1:
                menus.append(event.source)
        except Exception:
            pass
    registry = atspi().Registry
    registry.registerEventListener(shown, "object:state-changed:showing")
    try:
        act()
        context = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while not menus and time.monotonic() < end:
            context.iteration(False)
            time.sleep(0.01)
    finally:
        registry.deregisterEventListener(shown, "object:state-changed:showing")
    if not menus:
        fail("aucun menu surgissant ne s'est montré")
    menu = menus[-1]
    return [menu.getChildAtIndex(i).name.split("\t")[0] for i in range(menu.childCount)]


# ---- X windows and keys

def x_window(title, prefix=False):
    """Id of the showing X window with exactly that title (or a title starting so), or
    None. Qt's hidden group leader bears the main window's title too: it never shows."""
    pattern = "^" + re.escape(title) + ("" if prefix else "$")
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def keys(caption, *sequence, pause=0.3, check=True):
    """Keys typed into the X window of that caption. Menus are opened this way: an
    accessibility action on a command that opens a modal dialog would wait on it."""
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


def screenshot(path):
    """The whole X screen into path."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


# ---- the program's timing trace (CHIROLAB_TRACE)

def read_handovers(path):
    """[(time s, {wire channel: value}, ms spent in the SetAxe before)] of every hand-over
    to the viewer written in the trace, one per acquisition tick; [] without a trace (the
    3D view stayed closed)."""
    handovers = []
    in_setaxe = 0.0
    try:
        with open(path, encoding="ascii") as f:
            for line in f:
                fields = line.split()
                if len(fields) == 2 and fields[0] == "setaxe":
                    in_setaxe = int(fields[1]) / 1000.0
                    continue
                if len(fields) < 2 or fields[0] != "axe":
                    continue
                samples = {}
                for pair in fields[2:]:
                    wire, _, value = pair.partition(":")
                    samples[int(wire)] = int(value)
                handovers.append((int(fields[1]) / 1e6, samples, in_setaxe))
    except FileNotFoundError:
        pass
    return handovers


def end_process(process):
    """SIGTERM, then SIGKILL after 10 s of waiting."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def frame_latencies(frames, handovers, wires, start, end):
    """For every good frame (time s, wire channel, value) of the wire channels in wires
    written in [start, end]: the time to the first hand-over after it that carried a fresh
    sample of that channel. Returns (those times, frames superseded, frames lost): a frame
    followed by a newer one of its channel within the same read is superseded (the
    hand-over carries the newer value); one never handed over is lost."""
    stamps = [t for t, _, _ in handovers]
    matched, superseded, lost = [], 0, 0
    for t, wire, value in frames:
        if wire not in wires or not start <= t <= end:
            continue
        k = bisect.bisect_left(stamps, t)
        while k < len(handovers) and wire not in handovers[k][1]:
            k += 1
        if k == len(handovers):
            lost += 1
        elif handovers[k][1][wire] == value:
            matched.append(handovers[k][0] - t)
        else:
            superseded += 1
    return matched, superseded, lost


def process_cpu(pid):
    """User and system CPU time the process has used so far, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def percentile(values, p):
    """The p-th percentile of values (nearest rank), NaN for none."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    k = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


# ---- the simulated glove

class Glove:
    """tools/glovesim with scenario options, its device reached through a link so that a
    replugged device keeps the same name; every frame goes to its log."""

    def __init__(self, build, work, *options, prefix=(), link=None):
        """prefix: a command put before glovesim (taskset -c 0,1); link: the device's name
        when not the run folder's (another glove plugged in under the same name)."""
        self.log = os.path.join(work, "glovesim.log")
        self.link = link or glove_link(work)
        self._stderr = open(os.path.join(work, "glovesim.err"), "w")
        self.process = subprocess.Popen(
            list(prefix) + [os.path.join(build, "bin", "glovesim"), "--link", self.link,
                            "--log", self.log] + [str(o) for o in options],
            stdout=subprocess.PIPE, text=True, stderr=self._stderr)
        self.device = self.process.stdout.readline().strip()
        if not self.device:
            fail("glovesim n'a pas donné de pseudo-terminal")
        wait_for(lambda: os.path.exists(self.link), PATIENCE, "le lien du gant")

    def stop(self):
        """Ends glovesim; its log is whole afterwards."""
        end_process(self.process)
        self._stderr.close()

    def events(self, kind):
        """CLOCK_MONOTONIC instants (s) of the log lines of that kind (reader, unplug...)."""
        found = []
        try:
            with open(self.log, encoding="utf-8") as f:
                for line in f:
                    fields = line.split()
                    if len(fields) >= 3 and not line.startswith("#") and fields[2] == kind:
                        found.append(int(fields[0]) / 1e6)
        except FileNotFoundError:
            pass
        return found

    def frames(self):
        """(time s, wire channel, value, good) of every frame sent, from the log."""
        return glovelog.read_frames(self.log)

    def good_frames(self):
        """(time s, wire channel, value) of every frame with a good check byte."""
        return glovelog.good_frames(self.log)


# ---- the program

class Program:
    """build/bin/Chirolab (or another executable) started in cwd with COM1 on device and
    the command-line arguments args, once it shows on the accessibility bus with its main
    window. device None leaves TACTILINK_COM1 unset, for the runs where the configuration
    file names COM1."""

    def __init__(self, executable, device, cwd, preexec=None, extra_env=None, args=()):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        if device is None:
            env.pop("TACTILINK_COM1", None)
        else:
            env["TACTILINK_COM1"] = device
        env.pop("QT_QPA_PLATFORM", None)
        own = tempfile.mkdtemp(prefix="chirolab-run-")
        # A private runtime folder, as a desktop session gives one (Qt warns without it).
        runtime = os.path.join(own, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        # A configuration folder of the run's own: the user's ~/.config is never read or
        # written, and nothing one run leaves there reaches another.
        self.config_dir = os.path.join(own, "config")
        os.mkdir(self.config_dir, 0o700)
        env["XDG_CONFIG_HOME"] = self.config_dir
        env.update(extra_env or {})
        self.stderr_path = os.path.join(own, "stderr")
        self.stderr = open(self.stderr_path, "w+", encoding="utf-8")
        self.process = None
        self.app = None
        for attempt in range(3):
            self.process = subprocess.Popen([executable] + [str(a) for a in args], env=env,
                                            cwd=cwd, preexec_fn=preexec,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr)
            wait_for(lambda: self.process.poll() is not None or self.find_application(), 120,
                     "Chirolab sur le bus d'accessibilité")
            if self.process.poll() is None:
                break
            # A busy host may hand this run's display to another X server for a moment,
            # and the program could not even start: start it again.
            if "could not connect to display" not in self.error_output() or attempt == 2:
                fail("le programme n'a pas démarré (statut %s) : %s"
                     % (self.process.returncode, self.error_output()[:300]))
            print("affichage X indisponible au démarrage, nouvel essai")
            self.stderr.seek(0)
            self.stderr.truncate()
            time.sleep(2)
        self.app = self.find_application()
        self.main = wait_for(lambda: self.window("Chirolab"), 15, "fenêtre principale")

    def find_application(self):
        desktop = atspi().Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Chirolab":
                try:
                    if app.get_process_id() != self.process.pid:
                        continue
                except Exception:
                    pass
                return app
        return None

    def window(self, caption, role="dialog"):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == caption and w.getRoleName() == role:
                return w
        return None

    def showing_window(self, caption):
        """The showing top-level window of that caption (a message box too), or None."""
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == caption and showing(w):
                return w
        return None

    def windows(self):
        found = []
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None:
                found.append((w.getRoleName(), w.name))
        return found

    def alive(self):
        return self.process.poll() is None

    def menu(self, title, key):
        """Opens the menu of that title with its Alt key, waits until it shows, then types
        the key of the item. A key lost on a busy machine is typed again; Escape is never
        used, since Escape ends the main window."""
        bar = find(self.main, "menu bar", None)
        item = find(bar, "menu item", title) if bar is not None else None
        if item is None:
            fail("menu introuvable : " + title)
        accel = "alt+" + {"Fichier": "f", "Glove": "g", "Affichage": "a", "?": "question"}[title]

        def open_now():
            popup = item.getChildAtIndex(0) if item.childCount else None
            return popup is not None and showing(popup)

        for _ in range(3):
            if not open_now():
                keys("Chirolab", accel)
            end = time.monotonic() + 5
            while not open_now() and time.monotonic() < end:
                time.sleep(0.05)
            if open_now():
                # To the open menu, which holds the keyboard: focusing the window would
                # close it.
                subprocess.run(["xdotool", "key", key], check=True)
                return
        fail("le menu %s ne s'ouvre pas" % title)

    def dialog(self, title, key, caption, timeout=10):
        """The dialog of that caption, opened by a menu item."""
        self.menu(title, key)
        return wait_for(lambda: self.window(caption), timeout, "la fenêtre " + caption)

    def closed(self, caption, timeout=10):
        wait_for(lambda: self.window(caption) is None, timeout, "fin de " + caption)

    def connect(self):
        """"&Glove" > "&Connect", COM1, "&Connect", as an operator does."""
        port = self.dialog("Glove", "c", "Choix du port")
        press(find(port, "push button", "Connect"))
        self.closed("Choix du port")

    def configure(self, angle_max=90, pivot=True):
        """"C&onfig": joint k on display channel k + 1, the pivot on channel 15 (switched
        on when pivot is true)."""
        config = self.dialog("Glove", "o", "Configuration des Entrées")
        for k in range(14):
            set_text(find(config, "text", "AN %d" % (k + 1)), str(JOINT_CHANNELS[k]))
            set_text(find(config, "text", "Angle_max %d" % (k + 1)), str(angle_max))
        set_text(find(config, "text", "AN Pivot 1"), str(JOINT_CHANNELS[14]))
        set_text(find(config, "text", "Angle_max Pivot 1"), "10")
        if pivot:
            box = find(config, "check box", None)
            if box is not None and not box.getState().contains(atspi().STATE_CHECKED):
                press(box)
        press(find(config, "push button", "OK"))
        self.closed("Configuration des Entrées")

    def calibrate(self):
        """"C&alibrate" > "&Commencer", then OK on the grid that follows."""
        range_dlg = self.dialog("Glove", "a", "Etalonnage")
        time.sleep(0.3)
        press(find(range_dlg, "push button", "Commencer"))
        grid = wait_for(lambda: self.window("Calibration"), 40, "grille de calibration")
        press(find(grid, "push button", "OK"))
        self.closed("Calibration")

    def open_viewer(self):
        """"&Main 3D"; the X window of the 3D view."""
        self.menu("Glove", "m")
        return wait_for(lambda: x_window(VIEWER_TITLE), 30, "fenêtre 3D")

    def channel_boxes(self):
        boxes = [find(self.main, "text", "Canal %d" % n) for n in range(1, 25)]
        if any(b is None for b in boxes):
            fail("cases des canaux introuvables")
        return boxes

    def box_text(self, name):
        """Text of an edit box of the main window, by its accessible name."""
        box = find(self.main, "text", name)
        if box is None:
            fail("case introuvable : " + name)
        return text_of(box)

    def label(self, name):
        """Text of a connection-line label: its name is fixed, its text is told through the
        text interface (or as its description)."""
        acc = find(self.main, "label", name)
        if acc is None:
            return None
        try:
            text = acc.queryText().getText(0, -1)
            if text:
                return text
        except Exception:
            pass
        return acc.description

    def rate_bps(self):
        text = self.label("Débit") or ""
        if not text.endswith(" bps"):
            return None
        return int(text.split()[0])

    def fps(self):
        text = self.label("Fps") or ""
        return int(text) if text.isdigit() else None

    def ask_quit(self):
        """"&Quitter" of the "&Fichier" menu, without waiting for the end."""
        keys("Chirolab", "alt+f", "q", pause=0.8, check=False)

    def quit(self):
        """"&Fichier" > "&Quitter"; returns the exit status."""
        self.menu("Fichier", "q")
        status = self.wait_exit(15)
        if status is None:
            fail("« Quitter » ne termine pas le programme")
        return status

    def wait_exit(self, timeout):
        """The exit status, or None when the program still runs after timeout seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        end_process(self.process)

    def error_output(self):
        self.stderr.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()


class Session:
    """A glove and the program in a fresh folder, the program started in the data folder
    (the viewer reads hand.3ds and its textures from the current folder):
        with Session(build, glove_options=("--noise", 0.1)) as s:
            s.program.connect()
    """

    def __init__(self, build, glove_options=(), extra_env=None, cwd=None, sim_seconds=600,
                 args=()):
        build = os.path.abspath(build)
        # A loaded machine may still be bringing the X server up.
        wait_for(lambda: subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0, 20,
                 "serveur X")
        self.work = work_dir()
        self.glove = Glove(build, self.work, "--duration", sim_seconds, *glove_options)
        try:
            self.program = Program(program_path(build), self.glove.link, cwd or data_dir(build),
                                   extra_env=extra_env, args=args)
        except BaseException:
            self.glove.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends both and removes the folder, glovesim's log with it."""
        self.program.stop()
        self.glove.stop()
        shutil.rmtree(self.work, ignore_errors=True)


# ---- controls by their accessible names

def strip_mnemonic(text):
    return re.sub(r"&(.)", r"\1", text)


def mnemonic_of(text):
    m = re.search(r"&(.)", text)
    return m.group(1).lower() if m else None


class Harness:
    """glovesim and Chirolab started in a fresh folder (Program and Glove), driven by the
    accessible names of the controls. Options: Harness(glovesim_args=["--noise", "0.1"],
    extra_env={...}, args=["--osc", "127.0.0.1:9000"], start_glove=False) for a run with
    the program's own options, or with no glove (COM1 then names a
    missing device). Every wait raises Failure with what it waited for, at once when the
    program ended meanwhile."""

    def __init__(self, glovesim_args=(), extra_env=None, start_glove=True, program=None,
                 args=()):
        self.build = default_build_dir()
        self.executable = program or program_path(self.build)
        self.glovesim_args = list(glovesim_args)
        self.extra_env = dict(extra_env or {})
        self.start_glove = start_glove
        self.args = list(args)
        self.tmp = None
        self.glove = None
        self.program = None
        self._found = {}

    def __enter__(self):
        self.tmp = work_dir()
        try:
            if self.start_glove:
                self.glove = Glove(self.build, self.tmp, *self.glovesim_args)
            device = self.glove.link if self.glove else os.path.join(self.tmp, "no-glove")
            self.program = Program(self.executable, device, self.tmp, extra_env=self.extra_env,
                                   args=self.args)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.program:
            self.program.stop()
        if self.glove:
            self.glove.stop()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def wait_exit(self, timeout=PATIENCE):
        """Waits for the program to end; returns (exit status, standard error text)."""
        status = self.program.wait_exit(timeout)
        if status is None:
            fail("Chirolab ne s'est pas terminé en %s s" % timeout)
        return status, self.program.error_output()

    def wait(self, condition, timeout=PATIENCE, what="une condition", interval=0.05):
        def holds():
            if not self.program.alive():
                fail("Chirolab s'est terminé (statut %s) pendant l'attente de %s"
                     % (self.program.process.returncode, what))
            return condition()
        return wait_for(holds, timeout, what, interval)

    def app(self):
        return self.program.app

    def _showing_window(self, caption):
        return self.program.showing_window(caption)

    def window(self, caption, timeout=PATIENCE):
        """A showing top-level window or dialog of the program, by its caption."""
        return self.wait(lambda: self._showing_window(caption), timeout,
                         "la fenêtre %r" % caption)

    def gone(self, caption, timeout=PATIENCE):
        self.wait(lambda: self._showing_window(caption) is None, timeout,
                  "la fermeture de %r" % caption)

    def find(self, root, name, role=None, timeout=PATIENCE):
        """The first descendant of root named name (or so described), optionally of a role
        ("push button", "text", "label", "radio button", "combo box", "slider"). Found
        controls are remembered for as long as they stay on the bus."""
        key = (hash(root), name, role)
        acc = self._found.get(key)
        if acc is not None:
            try:
                if not acc.getState().contains(atspi().STATE_DEFUNCT):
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
        acc = self.wait(search, timeout, "le contrôle %r" % name)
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
        set_text(self.find(root, name, "text"), text)

    def checked(self, root, name, role=None):
        return self.find(root, name, role).getState().contains(atspi().STATE_CHECKED)

    def press(self, root, name, role="push button"):
        """Presses a button through its accessibility action (the click follows at once)."""
        press(self.find(root, name, role))

    def menu(self, *path, caption="Chirolab"):
        """Opens a menu path such as ("&Glove", "&Connect"): with the mnemonics' keys where
        every entry has one, otherwise by clicking each entry (as "?" > "A &propos")."""
        wid = self.wait(lambda: x_window(caption), PATIENCE, "la fenêtre X %r" % caption)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], check=True)
        letters = [mnemonic_of(p) for p in path]
        menus = self._menu_bar(self.window(caption))
        if None not in letters:
            # Each letter once its menu shows: on a loaded machine a letter typed before
            # the menu is open is lost.
            subprocess.run(["xdotool", "key", "alt+" + letters[0]], check=True)
            for i, name in enumerate(path[:-1]):
                entry = self.wait(lambda: self._child_named(menus, strip_mnemonic(name)),
                                  what="l'entrée de menu %r" % name)
                menus = self.wait(lambda: entry.getChildAtIndex(0), what="le menu %r" % name)
                nxt = self.wait(lambda: self._child_named(menus, strip_mnemonic(path[i + 1])),
                                what="l'entrée de menu %r" % path[i + 1])
                self.wait(lambda: showing(nxt), what="le menu %r ouvert" % name)
                subprocess.run(["xdotool", "key", letters[i + 1]], check=True)
            return
        for i, name in enumerate(path):
            entry = self.wait(lambda: self._child_named(menus, strip_mnemonic(name)),
                              what="l'entrée de menu %r" % name)
            if i:
                self.wait(lambda: showing(entry), what="l'entrée %r à l'écran" % name)
            self.click_accessible(entry)
            if i + 1 < len(path):
                menus = self.wait(lambda: entry.getChildAtIndex(0), what="le menu %r" % name)

    def _menu_bar(self, root):
        bar = find(root, "menu bar", None)
        if bar is None:
            fail("pas de barre de menus")
        return bar

    @staticmethod
    def _child_named(parent, name):
        for i in range(parent.childCount):
            c = parent.getChildAtIndex(i)
            if c is not None and c.name == name:
                return c
        return None

    def click_accessible(self, acc, button=1):
        """Clicks the middle of a control, found on screen through its accessible extents."""
        box = acc.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)

    def screenshot(self, path):
        return screenshot(path)
