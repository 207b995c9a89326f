#!/usr/bin/python3
"""The 3D view with textures that are no files to read: a FIFO, /dev/zero, a folder.

The program runs in a folder whose "hand.3ds" names, for three of its materials, the
textures "fifo.bmp" (a FIFO), "/dev/zero" and "dossier.bmp" (a folder). "&Main 3D" must
tell each in the image layer's "Error" box ("Failed to open DIB file ..."), never wait on
one, and then draw the hand with those materials in their own colours. "&Quitter" ends the
program with status 0.

Usage: test_viewer_data_files.py BUILD_DIR (under xvfb-run -a and dbus-run-session)
"""
import os
import struct
import subprocess
import time

import harness

SIDES = [(0, 2, 6, 4), (1, 5, 7, 3), (0, 4, 5, 1), (2, 3, 7, 6), (0, 1, 3, 2), (4, 6, 7, 5)]


def chunk(identifier, payload=b"", children=()):
    body = payload + b"".join(children)
    return struct.pack("<HI", identifier, 6 + len(body)) + body


def material(name, rgb, texture):
    return chunk(0xAFFF, children=[
        chunk(0xA000, name.encode() + b"\0"),
        chunk(0xA020, children=[chunk(0x0011, bytes(rgb))]),
        chunk(0xA200, children=[chunk(0xA300, texture.encode() + b"\0")]),
    ])


def box(name, low, high, material_name):
    """A box in the model's axes, faces counter-clockwise from outside; the file holds the
    model's (x, y, z) as (x, -z, y)."""
    corners = [((high if i & 1 else low)[0], (high if i & 2 else low)[1],
                (high if i & 4 else low)[2]) for i in range(8)]
    vertices = struct.pack("<H", 8) + b"".join(struct.pack("<3f", x, -z, y)
                                               for x, y, z in corners)
    faces = []
    for a, b, c, d in SIDES:
        faces += [(a, c, b), (a, d, c)]
    face_list = struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", *f, 0) for f in faces)
    group = chunk(0x4130, material_name.encode() + b"\0" + struct.pack("<H", 0))
    mesh = chunk(0x4100, children=[chunk(0x4110, vertices), chunk(0x4120, face_list, [group])])
    return chunk(0x4000, name.encode() + b"\0", [mesh])


def write_model(path):
    materials = [material("fifo", (0, 230, 0), "fifo.bmp"),
                 material("zero", (230, 230, 0), "/dev/zero"),
                 material("dossier", (230, 0, 230), "dossier.bmp")]
    objects = [box("palm", (-1.2, -0.3, 0.2), (1.7, 0.3, 4.0), "fifo"),
               box("thumb1", (-1.9, -0.4, 1.45), (-0.7, 0.0, 3.0), "zero"),
               box("thumb2", (-2.3, -0.6, 0.27), (-1.6, -0.1, 1.45), "dossier")]
    editor = chunk(0x3D3D, children=[chunk(0x3D3E, struct.pack("<I", 3))] + materials + objects)
    with open(path, "wb") as f:
        f.write(chunk(0x4D4D, children=[chunk(0x0002, struct.pack("<I", 3)), editor]))


def box_texts(box):
    return " ".join(label.name for label in harness.find_all(box, "label") if label.name)


def main():
    harness.skip_without_display()
    with harness.Harness(start_glove=False) as h:
        write_model(os.path.join(h.tmp, "hand.3ds"))
        os.mkfifo(os.path.join(h.tmp, "fifo.bmp"))
        os.mkdir(os.path.join(h.tmp, "dossier.bmp"))
        h.window("Chirolab")
        h.menu("&Glove", "&Main 3D")
        told = []

        def next_box():
            # The next box comes as soon as the last one is closed: it is told by its text.
            box = h._showing_window("Error")
            if box is None:
                return None
            text = box_texts(box)
            return (box, text) if text and (not told or text != told[-1]) else None

        for expected in ("fifo.bmp", "/dev/zero", "dossier.bmp"):
            box, text = h.wait(next_box, timeout=20, what="le message sur " + expected)
            if "Failed to open DIB file" not in text or expected not in text:
                harness.fail("message inattendu pour %s : %r" % (expected, text))
            told.append(text)
            h.press(box, "OK")
        h.gone("Error")
        print("messages :", told)
        window = h.wait(lambda: harness.x_window(harness.VIEWER_TITLE), what="la fenêtre 3D")
        time.sleep(1.5)
        shot = os.path.join(h.tmp, "vue.png")
        subprocess.run(["import", "-window", str(window), shot], check=True)
        counts = subprocess.run(["convert", shot, "-format", "%c", "histogram:info:"],
                                capture_output=True, text=True).stdout
        # The three boxes in their materials' colours, lit: green, yellow and magenta shades.
        def shows(test):
            for line in counts.splitlines():
                try:
                    rgb = line.split("(")[1].split(")")[0].split(",")[:3]
                    r, g, b = (int(float(v)) for v in rgb)
                except (IndexError, ValueError):
                    continue
                if test(r, g, b):
                    return True
            return False
        for name, test in (("vert", lambda r, g, b: g > 60 and r < 20 and b < 20),
                           ("jaune", lambda r, g, b: r > 60 and g > 60 and b < 20),
                           ("magenta", lambda r, g, b: r > 60 and b > 60 and g < 20)):
            if not shows(test):
                harness.fail("la vue 3D ne montre pas de %s" % name)
        h.menu("&Fichier", "&Quitter")
        status, stderr = h.wait_exit()
        if status != 0:
            harness.fail("statut de fin %r, sortie d'erreur %r" % (status, stderr))
    print("OK")


if __name__ == "__main__":
    main()
