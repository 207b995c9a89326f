"""The program's version as its users see it, for the checks that it agrees with the
package's: the About box ("?" > "A &propos") and `--version`."""
import os
import re
import subprocess
import time

from harness import end_process, fail, find, find_all, keys, press, showing, wait_for, x_window

ABOUT_CAPTION = "A propos de Chirolab"


def changelog_version(source_dir):
    """Upstream part of the version in the first entry of debian/changelog."""
    with open(os.path.join(source_dir, "debian", "changelog"), encoding="utf-8") as f:
        first = f.readline()
    m = re.match(r"chirolab \(([^)]+)\)", first)
    if not m:
        fail("debian/changelog ne commence pas par « chirolab (<version>) » : %r" % first)
    return upstream(m.group(1))


def upstream(version):
    """1.1-2 -> 1.1: the Debian revision is the package's own."""
    return version.rsplit("-", 1)[0] if "-" in version else version


def open_about(program):
    """"?" > "A &propos". "?" has no mnemonic: the menu bar is entered through the menu
    beside it ("&Affichage"), then Right moves to "?"."""
    bar = find(program.main, "menu bar", None)
    beside, help_menu = find(bar, "menu item", "Affichage"), find(bar, "menu item", "?")
    if beside is None or help_menu is None:
        fail("menus « Affichage » et « ? » introuvables")

    def open_now(item):
        popup = item.getChildAtIndex(0) if item.childCount else None
        return popup is not None and showing(popup)

    keys("Chirolab", "alt+a")
    wait_for(lambda: open_now(beside), 10, "le menu Affichage")
    subprocess.run(["xdotool", "key", "Right"], check=True)
    wait_for(lambda: open_now(help_menu), 10, "le menu ?")
    subprocess.run(["xdotool", "key", "p"], check=True)


def about_version(program):
    """The version the About box of a running Program shows; closes the box."""
    open_about(program)
    about = wait_for(lambda: program.window(ABOUT_CAPTION), 10, "la boîte « A propos »")
    texts = [label.name for label in find_all(about, "label")]
    line = next((t for t in texts if t.startswith("Chirolab version ")), None)
    if line is None:
        fail("pas de « Chirolab version ... » dans la boîte « A propos » : %r" % texts)
    press(next(b for b in find_all(about, "push button") if b.name == "OK"))
    program.closed(ABOUT_CAPTION)
    return line[len("Chirolab version "):]


def command_line_version(command, cwd, env=None, timeout=20):
    """The version `command --version` prints. The program answers the option before it
    opens any window, so a window or a wait for a display is a failure."""
    process = subprocess.Popen(command + ["--version"], cwd=cwd, env=env, text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    end = time.monotonic() + timeout
    while process.poll() is None:
        if os.environ.get("DISPLAY") and x_window("Chirolab") is not None:
            end_process(process)
            fail("--version : le programme ouvre sa fenêtre au lieu de donner sa version")
        if time.monotonic() > end:
            end_process(process)
            fail("--version : le programme ne termine pas et n'ouvre pas de fenêtre")
        time.sleep(0.1)
    out, err = process.communicate()
    printed = out.strip()
    m = re.fullmatch(r"Chirolab version (\S+)", printed)
    if process.returncode != 0 or not m:
        fail("--version : statut %d, sortie %r, erreurs %r"
             % (process.returncode, printed, err[-300:]))
    return m.group(1)
