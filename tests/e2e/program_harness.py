"""Shared pieces of the whole-program runs: the simulated glove, the program on the
accessibility bus, the keys typed into its windows and glovesim's log.

A run sits under its own X server and D-Bus session (xvfb-run -a, dbus-run-session),
works in a fresh temporary folder and never uses a fixed path, port or display, so that
runs can go in parallel. Messages are French, like the program's.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

import glovelog

# Slot of AN_ext for each display channel 1..24; the wire channel is slot + 1.
SLOTS = [2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 15]


def wire_of_channel(channel):
    """Wire channel of display channel 1..24."""
    return SLOTS[channel - 1] + 1


def fail(message):
    print("ÉCHEC :", message, flush=True)
    shots = os.environ.get("CHIROLAB_E2E_SHOTS")
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, "echec.png")])
    sys.exit(1)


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
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click"):
            action.doAction(i)
            return
    action.doAction(0)


def set_text(acc, text):
    acc.queryEditableText().setTextContents(text)


def text_of(acc):
    return acc.queryText().getText(0, -1)


def keys(caption, *sequence):
    """Keys typed into the X window of that caption. Menus are opened this way: an
    accessibility action on a command that opens a modal dialog would wait on it."""
    wid = subprocess.run(["xdotool", "search", "--name", "^" + caption + "$"],
                         capture_output=True, text=True).stdout.split()
    if not wid:
        fail("fenêtre introuvable : " + caption)
    subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], check=True)
    for key in sequence:
        subprocess.run(["xdotool", "key", "--window", wid[0], key], check=True)
        time.sleep(0.3)


def glove_link(work):
    """Name of the glove's device in a run's folder, known before glovesim starts."""
    return os.path.join(work, "gant")


class Glove:
    """tools/glovesim with scenario options, its device reached through a link so that a
    replugged device keeps the same name."""

    def __init__(self, build, work, *options):
        self.log = os.path.join(work, "glovesim.log")
        self.link = glove_link(work)
        self.process = subprocess.Popen(
            [os.path.join(build, "bin", "glovesim"), "--link", self.link, "--log", self.log]
            + [str(o) for o in options], stdout=subprocess.PIPE, text=True,
            stderr=open(os.path.join(work, "glovesim.err"), "w"))
        self.device = self.process.stdout.readline().strip()
        if not self.device:
            fail("glovesim n'a pas donné de pseudo-terminal")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()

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


class Program:
    """build/bin/Chirolab (or another executable) on the accessibility bus."""

    def __init__(self, executable, device, cwd, preexec=None, extra_env=None):
        env = dict(os.environ, TACTILINK_COM1=device, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1")
        env.pop("QT_QPA_PLATFORM", None)
        own = tempfile.mkdtemp(prefix="chirolab-run-")
        # A private runtime folder, as a desktop session gives one (Qt warns without it).
        runtime = os.path.join(own, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env.update(extra_env or {})
        self.stderr_path = os.path.join(own, "stderr")
        self.stderr = open(self.stderr_path, "w+", encoding="utf-8")
        self.process = subprocess.Popen([executable], env=env, cwd=cwd, preexec_fn=preexec,
                                        stderr=self.stderr)
        self.app = wait_for(self.find_application, 120, "Chirolab sur le bus d'accessibilité")
        self.main = wait_for(lambda: self.window("Chirolab"), 15, "fenêtre principale")

    def find_application(self):
        desktop = pyatspi.Registry.getDesktop(0)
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

        def showing():
            popup = item.getChildAtIndex(0) if item.childCount else None
            return popup is not None and popup.getState().contains(pyatspi.STATE_SHOWING)

        for _ in range(3):
            if not showing():
                keys("Chirolab", accel)
            end = time.monotonic() + 5
            while not showing() and time.monotonic() < end:
                time.sleep(0.05)
            if showing():
                # To the open menu, which holds the keyboard: focusing the window would
                # close it.
                subprocess.run(["xdotool", "key", key], check=True)
                return
        fail("le menu %s ne s'ouvre pas" % title)

    def connect(self):
        """"&Glove" > "&Connect", COM1, "&Connect", as an operator does."""
        self.menu("Glove", "c")
        port = wait_for(lambda: self.window("Choix du port"), 10, "choix du port")
        press(find(port, "push button", "Connect"))
        wait_for(lambda: self.window("Choix du port") is None, 10, "fin du choix du port")

    def channel_boxes(self):
        boxes = [find(self.main, "text", "Canal %d" % n) for n in range(1, 25)]
        if any(b is None for b in boxes):
            fail("cases des canaux introuvables")
        return boxes

    def label(self, name):
        """Text of a connection-line label: its name is fixed, its text is told through the
        text interface (or, by older builds, as its description)."""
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

    def quit(self):
        """"&Fichier" > "&Quitter"; returns the exit status."""
        self.menu("Fichier", "q")
        try:
            return self.process.wait(15)
        except subprocess.TimeoutExpired:
            fail("« Quitter » ne termine pas le programme")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)

    def error_output(self):
        self.stderr.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def snapshot(boxes):
    return [text_of(b) for b in boxes]


def build_dir():
    return os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                           else os.environ.get("CHIROLAB_BINARY_DIR", "build"))


def work_dir():
    return tempfile.mkdtemp(prefix="chirolab-e2e-")


def program_path(build):
    return os.path.join(build, "bin", "Chirolab")


def data_dir(build):
    return os.path.join(build, "share", "chirolab")


def ignore_file_size_signal():
    """Run in the child before exec: an ignored SIGXFSZ stays ignored across exec, so a
    write past the size limit fails with EFBIG the way a full disk fails with ENOSPC,
    instead of killing the process."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
