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
ImageMagick is missing. Needs only the Python standard library (and xwindow.py beside it).
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow as xw  # noqa: E402
from xwindow import differing_share, find_buttons, run, share_inside  # noqa: E402

BUTTONS = ["TUNER", "PEDALBOARD", "CAB", "MIDI"]  # left to right along the bottom edge
CHANGED = 0.01   # a click must change at least this share of the window's pixels
RESTORED = 0.002  # the second click must bring back all but this share


def design_to_window(centres):
    """Maps a point of the 1600 x 900 design to window pixels, from where the bottom buttons were found."""
    (tuner_x, y), (cab_x, _) = centres[BUTTONS.index("TUNER")], centres[BUTTONS.index("CAB")]
    scale = (cab_x - tuner_x) / (800.0 - 328.0)  # the CAB and TUNER buttons' centres in the design
    left, top = cab_x - 800.0 * scale, y - 865.0 * scale
    return lambda x, y: (int(round(left + x * scale)), int(round(top + y * scale))), scale


def main():
    status, application, folder = xw.begin_check(__file__, __doc__, "zarvo-clicks-")
    if status is not None:
        return status

    home = xw.fresh_home(prefix="zarvo-clicks-home-")
    app = xw.App(application, home, os.path.join(folder, "stderr.txt"))
    failures = []
    try:
        window = app.find_window()
        if window is None:
            print("FAIL: the application's window did not appear")
            return 1

        def shot(name):
            return xw.shot(window, os.path.join(folder, name + ".png"))

        def shot_back_to(picture, name, within=5.0):
            """A screenshot taken again until it matches `picture` (or `within` seconds have passed): on a busy
            machine the window can look steady for a moment before the application has taken the pointer's
            move off the button, whose hover face then still shows."""
            deadline = time.time() + within
            while True:
                back = shot(name)
                if differing_share(picture, back) <= RESTORED or time.time() > deadline:
                    return back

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
            back = shot_back_to(start, "%d-%s-again" % (step, name.lower()))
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
        app.stop()
        shutil.rmtree(home, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    print("screenshots in", folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
