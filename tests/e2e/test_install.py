#!/usr/bin/python3
"""Installation into a temporary prefix, and the installed program run from elsewhere.

`cmake --install BUILD --prefix P` must lay out the program (and its lower-case link),
the simulated glove, the three libraries, the data files, the desktop entry, the icons,
the AppStream file and the manual pages; the installed program, started from an
empty folder with nothing of the build in its environment, must come up, link its
libraries from P, show its icon and the hand drawing of the input configuration
(both read from P/share/chirolab), and quit with status 0 and no error output.
The build folder's own install_manifest.txt (the list an operator's real install
removes with) is kept as it was.

Usage: test_install.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import fcntl
import os
import shutil
import subprocess
import tempfile

from harness import Program, build_dir, fail, find, press, wait_for, x_window

EXPECTED = [
    "bin/Chirolab",
    "bin/chirolab",
    "bin/chirolab-glovesim",
    "lib/libTactilink.so",
    "lib/libManovis.so",
    "lib/libChirolabMessage.so",
    "share/chirolab/hand.3ds",
    "share/chirolab/skin.bmp",
    "share/chirolab/hand_drawing.bmp",
    "share/chirolab/chirolab.png",
    "share/applications/chirolab.desktop",
    "share/icons/hicolor/32x32/apps/chirolab.png",
    "share/icons/hicolor/64x64/apps/chirolab.png",
    "share/icons/hicolor/256x256/apps/chirolab.png",
    "share/metainfo/org.chirolab.Chirolab.metainfo.xml",
    "share/man/man1/chirolab.1",
    "share/man/man1/Chirolab.1",
    "share/man/man1/chirolab-glovesim.1",
]


def install(build, prefix):
    """cmake --install into prefix; returns the files it listed. Runs one at a time per
    build folder (the install tests go in parallel and share the manifest)."""
    with open(os.path.join(build, ".install-test.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return install_locked(build, prefix)


def install_locked(build, prefix):
    manifest = os.path.join(build, "install_manifest.txt")
    saved = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as f:
            saved = f.read()
    try:
        run = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                             capture_output=True, text=True)
        with open(manifest, encoding="utf-8") as f:
            listed = [line.strip() for line in f if line.strip()]
    finally:
        if saved is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(saved)
    if run.returncode != 0:
        fail("cmake --install : " + run.stderr[-2000:])
    return listed


def main():
    build = build_dir()
    root = tempfile.mkdtemp(prefix="chirolab-install-")
    prefix = os.path.join(root, "prefixe avec espace")
    elsewhere = os.path.join(root, "ailleurs")
    os.mkdir(elsewhere)
    program = None
    try:
        listed = install(build, prefix)
        missing = [p for p in EXPECTED if not os.path.isfile(os.path.join(prefix, p))]
        if missing:
            fail("non installés : " + ", ".join(missing))
        unlisted = [p for p in EXPECTED if os.path.join(prefix, p) not in listed]
        if unlisted:
            fail("absents de install_manifest.txt : " + ", ".join(unlisted))
        with open(os.path.join(prefix, "share/applications/chirolab.desktop"),
                  encoding="utf-8") as f:
            entry = f.read()
        if "Exec=" + os.path.join(prefix, "bin/Chirolab") not in entry or "Icon=chirolab" \
                not in entry:
            fail("entrée de bureau fausse :\n" + entry)
        installed = os.path.join(prefix, "bin", "Chirolab")
        linked = subprocess.run(["ldd", installed], capture_output=True, text=True).stdout
        for lib in ("libTactilink.so", "libManovis.so", "libChirolabMessage.so"):
            line = next((l for l in linked.splitlines() if lib in l), "")
            if os.path.join(prefix, "bin/../lib", lib) not in line and \
                    os.path.join(prefix, "lib", lib) not in line:
                fail("%s n'est pas pris dans le préfixe : %r" % (lib, line.strip()))
        # The lower-case command and the manual page of the other name are relative links,
        # valid wherever the prefix is.
        for link, target in (("bin/chirolab", "Chirolab"),
                             ("share/man/man1/Chirolab.1", "chirolab.1")):
            path = os.path.join(prefix, link)
            if not os.path.islink(path) or os.readlink(path) != target:
                fail("%s n'est pas un lien vers %s" % (link, target))
        glovesim = subprocess.run([os.path.join(prefix, "bin/chirolab-glovesim"), "--help"],
                                  capture_output=True, text=True)
        if glovesim.returncode != 0 or "--link" not in glovesim.stdout:
            fail("chirolab-glovesim --help : statut %d" % glovesim.returncode)
        print("installés : %d fichiers listés" % len(listed))

        # The build's folder must play no part: another folder, no build path around.
        env_build = {k: v for k, v in os.environ.items() if build in v}
        for key in env_build:
            os.environ.pop(key)
        program = Program(installed, "/dev/null", elsewhere)
        wid = x_window("Chirolab")
        icon = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_ICON"], capture_output=True,
                              text=True).stdout if wid else ""
        if "not found" in icon or "=" not in icon:
            fail("la fenêtre principale n'a pas d'icône : %r" % icon[:200])

        program.menu("Glove", "o")
        config = wait_for(lambda: program.window("Configuration des Entrées"), 10,
                          "configuration des entrées")
        picture = find(config, "label", "Dessin de la main") or find(config, "image",
                                                                     "Dessin de la main")
        if picture is None:
            fail("dessin de la main introuvable")
        extents = picture.queryComponent().getExtents(0)
        if (extents.width, extents.height) != (284, 241):
            fail("dessin de la main non chargé : %dx%d" % (extents.width, extents.height))
        press(find(config, "push button", "Cancel"))
        wait_for(lambda: program.window("Configuration des Entrées") is None, 10,
                 "fin de la configuration")
        status = program.quit()
        errors = program.error_output()
        if status != 0 or errors.strip():
            fail("statut %s, sortie d'erreur : %s" % (status, errors))
        print("le programme installé démarre depuis %s et trouve ses données" % elsewhere)
        print("OK")
    finally:
        if program is not None:
            program.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
