#!/usr/bin/python3
"""The version has one home, debian/changelog: the About box and `--version` of the built
program show that version.

Usage: test_version.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Program, build_dir, data_dir, fail, program_path, skip_without_display  # noqa: E402
from versions import about_version, changelog_version, command_line_version  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def main():
    skip_without_display()
    build = build_dir()
    expected = changelog_version(SOURCE)
    program = Program(program_path(build), "/dev/null", data_dir(build))
    try:
        shown = about_version(program)
        if shown != expected:
            fail("la boîte « A propos » montre %s, debian/changelog dit %s" % (shown, expected))
        print("A propos : %s" % shown)
        status = program.quit()
        if status != 0:
            fail("statut %s à la fin" % status)
    finally:
        program.stop()

    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="chirolab-version-"))
    printed = command_line_version([program_path(build)], tempfile.gettempdir(), env)
    if printed != expected:
        fail("--version dit %s, debian/changelog dit %s" % (printed, expected))
    print("--version : %s" % printed)
    print("OK")


if __name__ == "__main__":
    main()
