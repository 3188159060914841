#!/usr/bin/env python3
"""Real clicks on the standalone application in a virtual display.

Starts the application in its own Xvfb display with a fresh home folder, finds its window, finds the four
buttons along the bottom of the editor in a screenshot, and clicks CAB, PEDALBOARD, TUNER and MIDI with xdotool.
Each click must change what the window shows; the second click on the same place (AMP, PEDALBOARD again, the
veil of the panel) must bring the first picture back. Then, on the amplifier view, a drag up on the DRIVE knob
must turn it (its picture changes, nothing else does), and on the open pedal board a click on the DELAY
footswitch must light the delay LED (only the LED changes) and a second click must put it out.

    check_clicks.py APPLICATION [FOLDER]     screenshots land in FOLDER when one is given

Exit status 0 when every click did what it should, 1 when one did not, 77 (skipped) when xvfb-run, xdotool or
ImageMagick is missing. Needs only the Python standard library.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

FACE = (0x34, 0x34, 0x34)  # the flat face of a text button
BUTTONS = ["TUNER", "PEDALBOARD", "CAB", "MIDI"]  # left to right along the bottom edge
CHANGED = 0.01   # a click must change at least this share of the window's pixels
RESTORED = 0.002  # the second click must bring back all but this share


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def pixels(path):
    """Width, height and the RGB bytes of a picture."""
    size = run("identify", "-format", "%w %h", path).stdout.decode().split()
    data = run("convert", path, "-depth", "8", "rgb:-").stdout
    return int(size[0]), int(size[1]), data


def differing_share(a, b):
    wa, ha, da = pixels(a)
    wb, hb, db = pixels(b)
    if (wa, ha) != (wb, hb):
        return 1.0
    differing = sum(1 for i in range(0, len(da), 3) if abs(da[i] - db[i]) + abs(da[i + 1] - db[i + 1]) + abs(da[i + 2] - db[i + 2]) > 12)
    return differing / (wa * ha)


def find_buttons(path):
    """Centres of the four bottom buttons: the lowest row with four long runs of the button face."""
    width, height, data = pixels(path)

    def is_face(x, y):
        i = (y * width + x) * 3
        return all(abs(data[i + k] - FACE[k]) <= 3 for k in range(3))

    for y in range(height - 1, height // 2, -1):
        runs, start = [], None
        for x in range(width + 1):
            if x < width and is_face(x, y):
                start = x if start is None else start
            elif start is not None:
                if x - start >= 40:
                    runs.append((start, x))
                start = None
        if len(runs) == 4:
            centres = []
            for left, right in runs:
                column = left + 3
                top = y
                while top > 0 and is_face(column, top - 1):
                    top -= 1
                centres.append(((left + right) // 2, (top + y) // 2))
            return centres
    return None


def design_to_window(centres):
    """Maps a point of the 1600 x 900 design to window pixels, from where the bottom buttons were found."""
    (tuner_x, y), (cab_x, _) = centres[BUTTONS.index("TUNER")], centres[BUTTONS.index("CAB")]
    scale = (cab_x - tuner_x) / (800.0 - 328.0)  # the CAB and TUNER buttons' centres in the design
    left, top = cab_x - 800.0 * scale, y - 865.0 * scale
    return lambda x, y: (int(round(left + x * scale)), int(round(top + y * scale))), scale


def share_inside(a, b, box):
    """The share of differing pixels inside box (x, y, w, h) and outside it."""
    wa, ha, da = pixels(a)
    _, _, db = pixels(b)
    inside = outside = inside_count = 0
    for y in range(ha):
        for x in range(wa):
            i = (y * wa + x) * 3
            differs = abs(da[i] - db[i]) + abs(da[i + 1] - db[i + 1]) + abs(da[i + 2] - db[i + 2]) > 12
            if box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]:
                inside_count += 1
                inside += differs
            else:
                outside += differs
    return inside / max(1, inside_count), outside / max(1, wa * ha - inside_count)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    application = os.path.abspath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="zarvo-clicks-")
    os.makedirs(folder, exist_ok=True)

    for tool in ("xvfb-run", "Xvfb", "xdotool", "import", "convert", "identify"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return 77

    if os.environ.get("ZARVO_IN_XVFB") != "1":
        # Our own display, whatever the caller has: the clicks must not land in anyone's session.
        env = dict(os.environ, ZARVO_IN_XVFB="1")
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable, os.path.abspath(__file__),
                                application, folder], env=env)

    home = tempfile.mkdtemp(prefix="zarvo-clicks-home-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    app = subprocess.Popen([application], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    try:
        window = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "Zarvo - Tarnu"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL).stdout.decode().split()
            if found:
                window = found[0]
                break
            time.sleep(0.2)
        if window is None:
            print("FAIL: the application's window did not appear")
            return 1

        def shot(name):
            # The pointer rests in a corner of the window, so no button shows its hover face.
            run("xdotool", "mousemove", "--window", window, "2", "2")
            time.sleep(0.6)
            path = os.path.join(folder, name + ".png")
            run("import", "-window", window, path)
            return path

        time.sleep(1.5)
        start = shot("0-start")
        centres = find_buttons(start)
        if centres is None:
            print("FAIL: no row of four buttons found in", start)
            return 1
        print("buttons at", dict(zip(BUTTONS, centres)))

        for step, name in enumerate(["CAB", "PEDALBOARD", "TUNER", "MIDI"], 1):
            x, y = centres[BUTTONS.index(name)]
            run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
            after = shot("%d-%s" % (step, name.lower()))
            changed = differing_share(start, after)
            # The same place again: AMP, PEDALBOARD again, or the panel's veil below it.
            run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
            back = shot("%d-%s-again" % (step, name.lower()))
            restored = differing_share(start, back)
            print("%-10s changed %.1f %% of the window, clicked again %.2f %% off the start" % (name, changed * 100, restored * 100))
            if changed < CHANGED:
                failures.append("%s changed nothing (%.2f %%)" % (name, changed * 100))
            if restored > RESTORED:
                failures.append("a second click on %s did not bring the start back (%.2f %% differ)" % (name, restored * 100))

        to_window, scale = design_to_window(centres)

        def area(x, y, w, h):
            left, top = to_window(x, y)
            return left, top, int(w * scale) + 1, int(h * scale) + 1

        # The DRIVE knob (80 x 80 at 558, 631 of the design): a drag up turns it.
        knob_x, knob_y = to_window(598, 671)
        run("xdotool", "mousemove", "--window", window, str(knob_x), str(knob_y), "mousedown", "1")
        for step in range(1, 7):
            run("xdotool", "mousemove", "--window", window, str(knob_x), str(knob_y - 10 * step))
            time.sleep(0.05)
        run("xdotool", "mouseup", "1")
        turned = shot("5-drive-turned")
        inside, outside = share_inside(start, turned, area(558, 631, 80, 80))
        print("DRIVE drag changed %.1f %% of the knob, %.3f %% elsewhere" % (inside * 100, outside * 100))
        # The knob's body looks the same at every angle: only its pointer and highlights move.
        if inside < 0.01 or outside > RESTORED:
            failures.append("dragging DRIVE did not turn just the knob (%.1f %% of it, %.3f %% elsewhere)" % (inside * 100, outside * 100))

        # The pedal board open, then the DELAY footswitch (226 x 145 at 1080, 297 of the board, which lies at
        # y 146) and its LED (60 x 60 at 1161, 212).
        pedal_x, pedal_y = centres[BUTTONS.index("PEDALBOARD")]
        run("xdotool", "mousemove", "--window", window, str(pedal_x), str(pedal_y), "click", "1")
        board = shot("6-pedalboard")
        switch_x, switch_y = to_window(1080 + 113, 146 + 297 + 72)
        led = area(1161, 146 + 212, 60, 60)
        run("xdotool", "mousemove", "--window", window, str(switch_x), str(switch_y), "click", "1")
        lit = shot("7-delay-on")
        inside, outside = share_inside(board, lit, led)
        print("DELAY footswitch changed %.1f %% of its LED, %.3f %% elsewhere" % (inside * 100, outside * 100))
        if inside < 0.05 or outside > RESTORED:
            failures.append("the DELAY footswitch did not light just its LED (%.1f %% of it, %.3f %% elsewhere)" % (inside * 100, outside * 100))
        run("xdotool", "mousemove", "--window", window, str(switch_x), str(switch_y), "click", "1")
        dark = shot("8-delay-off")
        if differing_share(board, dark) > RESTORED:
            failures.append("a second click on the DELAY footswitch did not put its LED out")
    finally:
        app.terminate()
        try:
            app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    print("screenshots in", folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
