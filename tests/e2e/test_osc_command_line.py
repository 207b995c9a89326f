"""The command line, read before any window: with no display at all, --help and
--version print and end with status 0; an unknown option or a malformed address, port or
time to live is told in French on standard error and ends with status 2. Without a
display the program could not open a window, so these prove none was tried."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import build_dir, fail, program_path  # noqa: E402


def run(arguments, variable=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CHIROLAB_OSC")}
    if variable is not None:
        env["CHIROLAB_OSC"] = variable
    done = subprocess.run([program_path(build_dir())] + arguments, env=env, capture_output=True,
                          text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


def main():
    errors = []
    status, out, err = run(["--help"])
    if status != 0 or err or not out.startswith("Utilisation : Chirolab [options]\n"):
        errors.append("--help : %r %r %r" % (status, out[:80], err[:200]))
    for option in ("--osc HÔTE:PORT", "--osc-ttl N", "--osc-iface NOM", "-h, --help",
                   "-v, --version", "CHIROLAB_OSC"):
        if option not in out:
            errors.append("--help ne cite pas %s" % option)
    if run(["-h"])[1] != out:
        errors.append("-h diffère de --help")
    # The user's guide shows the same text.
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
    with open(readme, encoding="utf-8") as f:
        guide = f.read()
    if "```\n" + out + "```\n" not in guide:
        errors.append("le guide (README.md) ne montre pas la sortie de --help telle quelle")
    for option in ("--version", "-v"):
        status, out, err = run([option])
        if (status, out, err) != (0, "Chirolab version 1.1\n", ""):
            errors.append("%s : %r %r %r" % (option, status, out, err))

    faulty = [
        (["--bogus"], None, "option inconnue « --bogus »"),
        (["--osc"], None, "valeur manquante après « --osc »"),
        (["--osc", "127.0.0.1"], None, "port manquant"),
        (["--osc=::1:9000"], None, "entre crochets"),
        (["--osc", "[::1]:65536"], None, "port incorrect"),
        (["--osc", "300.1.1.1:9000"], None, "adresse IPv4 incorrecte"),
        (["--osc", "127.0.0.1:9000", "--osc-ttl", "x"], None, "durée de vie incorrecte"),
        ([], "pas une adresse", "CHIROLAB_OSC : adresse OSC incorrecte"),
    ]
    for arguments, variable, message in faulty:
        status, out, err = run(arguments, variable)
        if status != 2 or out or message not in err or not err.startswith("Chirolab : ") or \
                "Chirolab --help" not in err:
            errors.append("%s %s : statut %r, sortie %r, erreur %r" %
                          (arguments, variable, status, out[:80], err[:200]))
    if errors:
        fail("; ".join(errors))
    print("ok")


if __name__ == "__main__":
    main()
