#!/usr/bin/env python3
"""The standalone application, started and quit for real in a virtual display of its own, from a fresh home.

    check_app.py APPLICATION [FOLDER]     screenshots and the application's standard error land in FOLDER

1. First start: no sound card and no settings file. The window opens centred, shows the input-mute notice and
   the editor. A custom impulse response is chosen for the first speaker (CAB, "Load Custom IR", the file
   chooser). The third model is chosen, a user preset of it saved (SAVE, SAVE: "Untitled") and the window moved.
   DELETE opens the question, and with it open the desktop asks the window to close: the question closes with
   "no" (the preset stays) and the application quits within a second. The settings file then holds the state,
   the position and the chosen file (AppSettings' key, which the application's own later save keeps).
2. Second start: the window opens where it was left, the editor with the model and the speaker's file it was
   left with. The chooser opened again starts in that file's folder. Meanwhile another process writes the
   impulse-response key anew; the window is moved, and closed with the chooser open: the application quits within
   a second. The file then holds the application's new keys and the other owner's new value; a third start shows
   the speaker's file unchanged (the chooser closed by quitting changed nothing).
3. Two windows on one home folder, as two running instances: a user preset saved in each (typed names "Lead" and
   "Rhythm"): the preset file holds both, after the first start's. DELETE in the first window, answered with Escape
   ("No") and then with Return ("Yes"): only "Lead" goes, "Rhythm" of the other window stays. Both quit cleanly.
4. A read-only settings folder (the readable file of the starts before, the folder made 0555): the window is
   moved and closed. The box "Settings not saved" says why (the file or its folder is read-only); the application
   waits while it is open, and quits within a second once Return closes it. The file is byte for byte as it was,
   and the standard error has one settings warning. The folder gets its permissions back.
5. A damaged user preset file, the hand-edit slip of a "</Preset" end tag without its '>', in the file of the
   model the saved state restores (the third, whose presets the starts before saved): at start the box "Presets
   not read" names the file and says it is left untouched. Once it is closed, a typed SAVE brings the box "Presets
   not saved" saying the file cannot be read; the preset choice shows what it showed, the file is byte for byte as
   it was, also after a clean quit. The file is mended again afterwards.
   The settings file is followed by four NUL bytes meanwhile (a write cut off by a crash): it is read without a
   box or a warning; after the window is moved and closed every key is still there, the other owner's
   impulse-response file too, and the new position.
6. The settings file cut by three bytes: the box "Settings not read" appears at start and a click on its OK closes
   it; its bytes are kept beside it ("<file>.damaged"), which the warning on the standard error names as the box
   does; the application shows default settings (centred, the editor as on a first start), has said so once, and
   quits on SIGTERM leaving the file as it was. Started again, the box closed with Return, the window moved and
   closed: a new settings file is written, and the one copy still holds the cut bytes.
7. A folder where the settings file belongs: the same box appears, and SIGINT (Ctrl+C) with it still open quits
   within a second (the box closes as cancelled); one warning, the folder left as it was.

Every box's picture lands in FOLDER; a box must lie wholly on the screen and over the application's window.

Exit status 0 when every check passed, 1 when one failed, 77 (skipped) when an X tool is missing.
"""

import glob
import os
import shutil
import signal
import struct
import sys
import time
import wave
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow as xw  # noqa: E402

NOTICE = (250, 250, 210)  # the wrapper's input-mute notice bar
BUTTONS = ["TUNER", "PEDALBOARD", "CAB", "MIDI"]  # left to right along the bottom edge
SPEAKER_1 = (150, 790, 240, 30)  # the cabinet view's first speaker choice in the editor's design
CHOOSER = "Please select the IR file."
AMP_CHOICE = (1116, 33, 200, 39)  # the top bar's model choice and buttons in the editor's design
SAVE = (1395, 81, 46, 16)
DELETE = (1447, 81, 58, 16)
NAME_EDITOR = (1348, 41, 200, 26)
QUIT_LIMIT = 1.0  # seconds from a quit request with the question open to the end of the process
EXIT_LIMIT = 10.0  # seconds any quit may take before the check gives up on it
WAIT_LIMIT = 15.0  # seconds the application may take, on a busy machine, to show or store what it was asked to
SAME = 0.002  # at most this share of the editor's pixels may differ between two pictures of one state
BOX_BUTTON = (0x11, 0x11, 0x11)  # the face of a box's button in the application's dark look-and-feel
PRESET_CHOICE = (1348, 33, 200, 39)  # the preset choice, which shows the current preset's name


def read_settings(path):
    """The keys and values of a settings file, or None when it is no readable settings file."""
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError):
        return None
    values = {}
    for element in root.iter("VALUE"):
        values[element.get("name")] = element.get("val") if element.get("val") is not None else "<xml>"
    return values


def set_setting(path, name, value):
    """Writes one key into the settings file as another owner saving does (the rest stays)."""
    tree = ElementTree.parse(path)
    root = tree.getroot()
    for element in root.iter("VALUE"):
        if element.get("name") == name:
            element.set("val", value)
            break
    else:
        ElementTree.SubElement(root, "VALUE", {"name": name, "val": value})
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def write_impulse_response(path):
    """A short impulse response as a user would choose one: mono 16-bit WAV at 48 kHz, 10 ms."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(48000)
        f.writeframes(struct.pack("<h", 20000) + bytes(2 * 479))


def user_preset_files(home):
    """The models' user preset files beside the settings file ("Zarvo - Tarnu.<model>PresetSettings"). A file is
    saved as a new hidden file beside it (".Zarvo - Tarnu.<model>PresetSettings.saving-<hex>") that then replaces
    it: the pattern leaves that one out, since it may be half written and holds what the file is about to hold,
    not what it holds (read with it, a save caught in the act showed every preset twice)."""
    pattern = os.path.join(glob.escape(xw.settings_folder(home)), glob.escape(xw.TITLE) + ".*PresetSettings")
    return sorted(glob.glob(pattern))


def user_preset_names(home):
    """The names of the user presets in the user preset files, in each file's order; a file that is no readable
    settings file counts as one name that says so."""
    names = []
    for path in user_preset_files(home):
        try:
            root = ElementTree.parse(path).getroot()
        except (ElementTree.ParseError, OSError):
            names.append("<unreadable %s>" % os.path.basename(path))
            continue
        for value in root.iter("VALUE"):
            if value.get("name") == "Presets":
                for presets in value:
                    names += [preset.get("name") for preset in presets if preset.tag.lower() == "preset"]
    return names


JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def saved_model_index(path):
    """The model the saved plug-in state in the settings file restores ("filterState": the framework's base64
    of its binary XML wrapping, whose root names the model in "AmpNr"), or None when there is none."""
    text = (read_settings(path) or {}).get("filterState", "")
    size, dot, digits = text.partition(".")
    if not dot or not size.isdigit() or any(c not in JUCE_BASE64 for c in digits):
        return None
    # The framework packs six bits a character from the lowest bit of the first byte up.
    number = 0
    for c in reversed(digits):
        number = (number << 6) | JUCE_BASE64.index(c)
    data = number.to_bytes(len(digits) * 6 // 8 + 1, "little")[:int(size)]
    if data[:4] != b"VC2!":
        return None
    length = struct.unpack("<I", data[4:8])[0]
    try:
        root = ElementTree.fromstring(data[8:8 + length].rstrip(b"\0"))
    except ElementTree.ParseError:
        return None
    value = root.get("AmpNr")
    return int(value) if value is not None and value.isdigit() else None


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def notice_rows(path, above):
    """Rows above `above` that are mostly the notice bar's colour."""
    image = xw.pixels(path)
    width = image[0]
    rows = []
    for y in range(0, above):
        hits = sum(1 for x in range(0, width, 4) if xw.near(xw.colour_at(image, x, y), NOTICE, 4))
        if hits > 0.6 * (width // 4):
            rows.append(y)
    return rows


def main():
    status, application, folder = xw.begin_check(__file__, __doc__, "zarvo-app-check-", extra_tools=("xprop",))
    if status is not None:
        return status

    xw.prepare_display()
    home = xw.fresh_home()
    impulse_response = os.path.join(home, "irs", "my cab.wav")
    write_impulse_response(impulse_response)
    first_chooser = None
    checks = xw.Checks()
    check = checks.check
    settings = xw.settings_file(home)
    screen_w, screen_h = xw.SCREEN

    def centred(geometry):
        x, y, w, h = geometry
        return abs(x + w // 2 - screen_w // 2) <= 8 and abs(y + h // 2 - screen_h // 2) <= 8

    def started(app, name):
        window = app.find_window()
        if not check(window is not None, "%s: the window appears" % name):
            return None, None
        time.sleep(1.5)  # the editor's first paint and the device set-up
        return window, xw.geometry(window)

    def started_centred(app, name, picture):
        """Like started, for a start without a stored position: also its picture, and the window centred."""
        window, geometry = started(app, name)
        if window is None:
            return None, None, None
        path = xw.shot(window, os.path.join(folder, picture))
        check(centred(geometry), "%s: the window is centred" % name, "at %d,%d size %dx%d" % geometry)
        return window, geometry, path

    def toggle_cabinet(window, buttons):
        xw.click(window, *buttons[BUTTONS.index("CAB")])
        xw.pause(0.8, window)  # the views slide in 200 ms

    def open_speaker_chooser(app, window, area, name):
        """Opens the first speaker's menu on the cabinet view and picks "Load Custom IR" with the keyboard: the
        menu opens with nothing highlighted, so Up goes to its last item ("Bypass") and Up again to the one above."""
        xw.click(window, *xw.design_centre(area, SPEAKER_1))
        check(xw.find_window("menu", WAIT_LIMIT, pid=app.process.pid, poking=window) is not None,
              "%s: the speaker choice opens its menu" % name)
        keys_to(window, "%s, the speaker menu" % name, "Up", "Up", "Return")
        chooser = xw.find_window(CHOOSER, WAIT_LIMIT, pid=app.process.pid, poking=window)
        check(chooser is not None, "%s: \"Load Custom IR\" opens the file chooser" % name)
        return chooser

    def focused(window, what):
        """Waits until `window` has the keyboard focus, and checks that it got it: keys sent before would go to
        the window that had it."""
        has = xw.wait_for_focus(window, WAIT_LIMIT, poking=window)
        return check(has, "%s: the keys go to a window that has the keyboard focus" % what,
                     "" if has else "the focus is on %s, not %s" % (xw.focused_window(), window))

    def keys_to(window, what, *keys):
        """Presses keys for `window` once it has the keyboard focus (a menu takes its keys through the window it
        belongs to)."""
        if focused(window, what):
            xw.run("xdotool", "key", *keys)

    def box_appears(app, window, title, name, picture):
        """The application's box `title` (the framework's alert window, titled so): found, pictured once it has
        stopped changing, and checked to lie wholly on the screen with its middle over the application's window.
        Its window, or None."""
        box = xw.find_window("^%s$" % title, WAIT_LIMIT, pid=app.process.pid, poking=window)
        if not check(box is not None, "%s: the box \"%s\" appears" % (name, title)):
            xw.run("import", "-window", "root", os.path.join(folder, "no-box-" + picture))
            return None
        xw.shot(box, os.path.join(folder, picture))
        # The whole screen too: where the box stands over the window is seen there.
        xw.run("import", "-window", "root", os.path.join(folder, picture.replace(".png", "-screen.png")))
        bx, by, bw, bh = xw.geometry(box)
        wx, wy, ww, wh = xw.geometry(window)
        check(bx >= 0 and by >= 0 and bx + bw <= screen_w and by + bh <= screen_h and
              wx <= bx + bw // 2 <= wx + ww and wy <= by + bh // 2 <= wy + wh,
              "%s: the box lies wholly on the screen, over the window" % name,
              "box at %d,%d size %dx%d, window at %d,%d size %dx%d" % (bx, by, bw, bh, wx, wy, ww, wh))
        return box

    def box_gone(window, title):
        return xw.wait_until(lambda: not xw.find_windows("^%s$" % title), WAIT_LIMIT, poking=window)

    def return_closes_box(box, window, title, name):
        """Return pressed in the box, as a user does once the box has the focus (the click gives it to it)."""
        xw.click(box, 5, 5)
        if not focused(box, "%s, the box's Return" % name):
            return False
        xw.run("xdotool", "key", "Return")
        return check(box_gone(window, title), "%s: Return closes the box" % name)

    def box_button(picture):
        """The middle of the button in a box's picture: the rows of its face colour around the middle of the
        lower half, and the columns of that colour in their middle row. None when there is none."""
        image = xw.pixels(picture)
        width, height = image[0], image[1]
        columns = range(max(0, width // 2 - 60), min(width, width // 2 + 60))
        rows = [y for y in range(height // 2, height)
                if sum(1 for x in columns if xw.near(xw.colour_at(image, x, y), BOX_BUTTON, 2)) >= 30]
        if not rows:
            return None
        middle = (rows[0] + rows[-1]) // 2
        face = [x for x in columns if xw.near(xw.colour_at(image, x, middle), BOX_BUTTON, 2)]
        return (face[0] + face[-1]) // 2, middle

    def quiet_stderr(app, name, warnings):
        text = app.stderr_text()
        failed = [line for line in text.splitlines() if "JUCE Assertion failure" in line]
        check(not failed, "%s: no assertion failed" % name, " | ".join(failed))
        lines = [line for line in text.splitlines() if line.startswith("WARNING: the settings file")]
        check(len(lines) == warnings, "%s: %d settings warning(s) on the standard error" % (name, warnings),
              " | ".join(lines))

    try:
        # 1. First start ---------------------------------------------------------------------------------
        with xw.App(application, home, os.path.join(folder, "1-stderr.txt")) as app:
            window, geometry, first = started_centred(app, "first start", "1-first-start.png")
            if window is None:
                return 1
            area = xw.editor_area(geometry[2:])
            rows = notice_rows(first, area[1])
            check(len(rows) >= 20, "first start: the input-mute notice is shown above the editor", "%d rows" % len(rows))
            wm_class = xw.run("xprop", "-id", window, "WM_CLASS").stdout.decode()
            check('"Zarvo - Tarnu", "Zarvo - Tarnu"' in wm_class,
                  "first start: the window's class is the desktop entry's StartupWMClass", wm_class.strip())
            buttons = xw.find_buttons(first)
            check(buttons is not None and all(area[1] + area[3] * 0.85 < by < area[1] + area[3] for _, by in buttons),
                  "first start: the editor shows its four bottom buttons", str(buttons))

            # A custom impulse response for the first speaker: CAB, then "Load Custom IR" in the speaker's menu, and
            # the file typed into the chooser.
            if buttons is not None:
                toggle_cabinet(window, buttons)
                chooser = open_speaker_chooser(app, window, area, "first start")
                if chooser is not None:
                    _, _, chooser_w, chooser_h = xw.geometry(chooser)
                    xw.click(chooser, chooser_w // 2, chooser_h - 63)  # the file name box
                    keys_to(chooser, "first start, the file name", "ctrl+a")
                    xw.run("xdotool", "type", "--delay", "5", impulse_response)
                    xw.pause(0.3, chooser)
                    first_chooser = os.path.join(folder, "1-chooser.png")
                    xw.run("import", "-window", chooser, first_chooser)
                    xw.click(chooser, chooser_w - 55, chooser_h - 24)  # Open
                    xw.wait_until(lambda: not xw.find_windows(CHOOSER), WAIT_LIMIT, poking=window)
                cabinet = xw.shot(window, os.path.join(folder, "1-custom-ir.png"))
                check(not xw.find_windows(CHOOSER) and xw.differing_share(first, cabinet, xw.design_rect(area, SPEAKER_1)) > 0.05,
                      "first start: the chooser closes and the speaker shows the chosen file")
                toggle_cabinet(window, buttons)  # AMP now: back to the amplifier

            # The third model, chosen in its menu with the keyboard; then a user preset of it (SAVE, SAVE).
            xw.click(window, *xw.design_centre(area, AMP_CHOICE))
            menu = xw.find_window("menu", WAIT_LIMIT, pid=app.process.pid, poking=window)
            check(menu is not None, "first start: the model choice opens its menu")
            keys_to(window, "first start, the model menu", "Down", "Down", "Return")
            xw.wait_until(lambda: not xw.find_windows("^menu$"), WAIT_LIMIT, poking=window)
            time.sleep(0.3)
            xw.click(window, *xw.design_centre(area, SAVE))
            time.sleep(0.3)
            xw.click(window, *xw.design_centre(area, SAVE))
            xw.wait_until(lambda: user_preset_names(home) == ["Untitled"], WAIT_LIMIT, poking=window)
            check(user_preset_names(home) == ["Untitled"], "first start: SAVE, SAVE stores the user preset \"Untitled\"",
                  str(user_preset_names(home)))
            xw.run("xdotool", "windowmove", window, "100", "80")
            time.sleep(0.5)
            moved = xw.geometry(window)
            changed = xw.shot(window, os.path.join(folder, "1-changed.png"))
            amp_area = xw.design_rect(area, AMP_CHOICE)
            check(xw.differing_share(first, changed, amp_area) > 0.05, "first start: the editor shows the chosen model")

            xw.click(window, *xw.design_centre(area, DELETE))
            question = xw.find_window("Are you sure?", WAIT_LIMIT, pid=app.process.pid, poking=window)
            if check(question is not None, "first start: DELETE opens the question"):
                xw.run("import", "-window", question, os.path.join(folder, "1-question.png"))

            check(xw.request_close(window), "first start: the close request is sent with the question open")
            checks.quits(app, "first start: with the question open the application quits within %.1f s" % QUIT_LIMIT,
                         QUIT_LIMIT, EXIT_LIMIT)
            quiet_stderr(app, "first start", 0)

        check(user_preset_names(home) == ["Untitled"], "the question closed as \"no\": the preset is still there",
              str(user_preset_names(home)))
        stored = read_settings(settings) or {}
        check(stored.get("zarvoLastIRFile") == impulse_response,
              "the chosen impulse response's file is kept (AppSettings' key, through the application's save)",
              str(stored.get("zarvoLastIRFile")))
        check(all(k in stored for k in ("filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY")),
              "the settings file holds the state, the device setup, the mute and the position", str(sorted(stored)))
        check(stored.get("shouldMuteInput") == "1", "the input stays muted by default")
        # SAVE wrote the chosen model's file, and the saved state restores that model: a later start lists the
        # presets of that file, which is the one to damage there.
        third_model_presets = user_preset_files(home)
        check(len(third_model_presets) == 1, "SAVE wrote one user preset file, the chosen model's",
              str([os.path.basename(path) for path in third_model_presets]))
        check(saved_model_index(settings) == 2, "the saved state restores the third model",
              "AmpNr %s" % saved_model_index(settings))

        # 2. Second start, with another owner's key in the file ----------------------------------------------
        other_ir = os.path.join(home, "irs", "other cab.wav")
        write_impulse_response(other_ir)

        with xw.App(application, home, os.path.join(folder, "2-stderr.txt")) as app:
            window, geometry = started(app, "second start")
            if window is None:
                return 1
            check(geometry == moved, "second start: the window opens where it was left", "%s, left at %s" % (geometry, moved))
            area = xw.editor_area(geometry[2:])
            restored = xw.shot(window, os.path.join(folder, "2-restored.png"))
            share = xw.differing_share(changed, restored, amp_area)
            check(share <= SAME, "second start: the editor shows the model it was left with", "%.3f %% differ" % (share * 100))

            # The cabinet view as it was left (the chosen file in the first speaker), and the chooser opened
            # again: it starts in that file's folder. Another owner (the plug-in, say) saves the key anew meanwhile.
            buttons = xw.find_buttons(restored)
            if check(buttons is not None, "second start: the editor shows its four bottom buttons"):
                toggle_cabinet(window, buttons)
                cabinet = xw.shot(window, os.path.join(folder, "2-cabinet.png"))
                share = xw.differing_share(os.path.join(folder, "1-custom-ir.png"), cabinet, xw.design_rect(area, SPEAKER_1))
                check(share <= SAME, "second start: the first speaker plays the chosen file", "%.3f %% differ" % (share * 100))
                chooser = open_speaker_chooser(app, window, area, "second start")
                if chooser is not None:
                    xw.pause(0.5, chooser)
                    second_chooser = os.path.join(folder, "2-chooser.png")
                    xw.run("import", "-window", chooser, second_chooser)
                    # The folder row and the list: the chosen file's folder now, the home folder at the first start.
                    check(first_chooser is not None and xw.differing_share(first_chooser, second_chooser, (0, 40, 600, 100)) > 0.02,
                          "second start: the chooser starts in the chosen file's folder")
            set_setting(settings, "zarvoLastIRFile", other_ir)
            xw.run("xdotool", "windowmove", window, "300", "200")
            time.sleep(0.5)
            check(xw.request_close(window), "second start: the close request is sent with the file chooser open")
            checks.quits(app, "second start: with the chooser open the application quits within %.1f s" % QUIT_LIMIT,
                         QUIT_LIMIT, EXIT_LIMIT)
            quiet_stderr(app, "second start", 0)

        stored = read_settings(settings) or {}
        check(stored.get("zarvoLastIRFile") == other_ir, "the other owner's key keeps its new value",
              str(stored.get("zarvoLastIRFile")))
        check(stored.get("windowX") == "300" and stored.get("windowY") == "200" and "filterState" in stored,
              "the application's own keys are written beside it", "windowX %s windowY %s" % (stored.get("windowX"), stored.get("windowY")))

        # The chooser that quitting closed left the first speaker as it was.
        with xw.App(application, home, os.path.join(folder, "2b-stderr.txt")) as app:
            window, geometry = started(app, "third start")
            if window is None:
                return 1
            buttons = xw.find_buttons(xw.shot(window, os.path.join(folder, "2b-start.png")))
            if check(buttons is not None, "third start: the editor shows its four bottom buttons"):
                toggle_cabinet(window, buttons)
                cabinet = xw.shot(window, os.path.join(folder, "2b-cabinet.png"))
                share = xw.differing_share(os.path.join(folder, "1-custom-ir.png"), cabinet,
                                           xw.design_rect(xw.editor_area(geometry[2:]), SPEAKER_1))
                check(share <= SAME, "third start: the chooser closed by quitting left the speaker's file", "%.3f %% differ" % (share * 100))
            xw.request_quit_by_signal(app, signal.SIGTERM)
            checks.quits(app, "third start: SIGTERM quits cleanly", EXIT_LIMIT)
            quiet_stderr(app, "third start", 0)

        # 3. Two windows on one home folder -----------------------------------------------------------------
        with xw.App(application, home, os.path.join(folder, "3-first-stderr.txt")) as first_app, \
                xw.App(application, home, os.path.join(folder, "3-second-stderr.txt")) as second_app:
            first_window, first_geometry = started(first_app, "two windows, the first")
            second_window, second_geometry = started(second_app, "two windows, the second")
            if first_window is None or second_window is None:
                return 1

            def save_typed(window, geometry, name, stored):
                """SAVE, the name typed into the name editor, Return: in the window on top of the other. Waits
                until the user preset file holds `stored`."""
                area = xw.editor_area(geometry[2:])
                xw.run("xdotool", "windowraise", window)
                xw.click(window, *xw.design_centre(area, SAVE))
                xw.click(window, *xw.design_centre(area, NAME_EDITOR))
                if not focused(window, "two windows, the name \"%s\"" % name):
                    return
                xw.run("xdotool", "type", "--delay", "20", name)
                xw.run("xdotool", "key", "Return")
                if not xw.wait_until(lambda: user_preset_names(home) == stored, WAIT_LIMIT, poking=window):
                    xw.run("import", "-window", "root", os.path.join(folder, "3-not-saved-%s.png" % name))

            save_typed(first_window, first_geometry, "Lead", ["Untitled", "Lead"])
            check(user_preset_names(home) == ["Untitled", "Lead"], "two windows: the first saves \"Lead\" after the first start's preset",
                  str(user_preset_names(home)))
            save_typed(second_window, second_geometry, "Rhythm", ["Untitled", "Lead", "Rhythm"])
            check(user_preset_names(home) == ["Untitled", "Lead", "Rhythm"],
                  "two windows: a preset saved in each, the file holds both", str(user_preset_names(home)))

            # The first window's DELETE, answered in the real question box: Escape is "No", Return is "Yes".
            area = xw.editor_area(first_geometry[2:])
            for key, left in (("Escape", ["Untitled", "Lead", "Rhythm"]), ("Return", ["Untitled", "Rhythm"])):
                xw.run("xdotool", "windowraise", first_window)
                xw.click(first_window, *xw.design_centre(area, DELETE))
                question = xw.find_window("Are you sure?", WAIT_LIMIT, pid=first_app.process.pid, poking=first_window)
                if not check(question is not None, "two windows: DELETE in the first opens the question"):
                    xw.run("import", "-window", "root", os.path.join(folder, "3-no-question.png"))
                    break
                xw.run("import", "-window", question, os.path.join(folder, "3-question.png"))
                xw.click(question, 5, 5)  # the box takes the keys once it has the focus
                if not focused(question, "two windows, the question's %s" % key):
                    break
                xw.run("xdotool", "key", key)
                check(xw.wait_until(lambda: not xw.find_windows("^Are you sure\\?$"), WAIT_LIMIT, poking=first_window),
                      "two windows: %s closes the question" % key)
                xw.wait_until(lambda: user_preset_names(home) == left, WAIT_LIMIT, poking=first_window)
                check(user_preset_names(home) == left,
                      "two windows: the question answered with %s leaves %s" % (key, ", ".join(left)),
                      str(user_preset_names(home)))

            for app, window, name in ((first_app, first_window, "first"), (second_app, second_window, "second")):
                check(xw.request_close(window), "two windows: the close request is sent to the %s" % name)
                checks.quits(app, "two windows: the %s quits cleanly" % name, EXIT_LIMIT)
                quiet_stderr(app, "two windows, the %s" % name, 0)

        # 4. A read-only settings folder -------------------------------------------------------------------
        # The file of the starts before, readable; the user made its folder read-only. A quit after a real
        # change cannot save: the box says why, and the quit waits until it is closed.
        folder_mode = os.stat(xw.settings_folder(home)).st_mode & 0o7777
        before = file_bytes(settings)
        os.chmod(xw.settings_folder(home), 0o555)
        try:
            with xw.App(application, home, os.path.join(folder, "4-stderr.txt")) as app:
                window, geometry = started(app, "read-only folder")
                if window is None:
                    return 1
                xw.run("xdotool", "windowmove", window, "150", "120")
                time.sleep(0.5)
                check(xw.geometry(window)[:2] != geometry[:2], "read-only folder: the window is moved")
                asked = time.monotonic()
                check(xw.request_close(window), "read-only folder: the close request is sent")
                box = box_appears(app, window, "Settings not saved", "read-only folder", "4-settings-not-saved.png")
                if box is not None:
                    # Longer than a quit may take: the application is still there, the box open.
                    xw.pause(max(0.0, QUIT_LIMIT + 0.5 - (time.monotonic() - asked)), window)
                    check(app.running() and xw.find_windows("^Settings not saved$"),
                          "read-only folder: with the box open the application waits",
                          "%.1f s after the close request" % (time.monotonic() - asked))
                    if return_closes_box(box, window, "Settings not saved", "read-only folder"):
                        checks.quits(app, "read-only folder: once the box is closed the application quits within %.1f s" % QUIT_LIMIT,
                                     QUIT_LIMIT, EXIT_LIMIT)
                else:
                    checks.quits(app, "read-only folder: the application quits", EXIT_LIMIT)
                quiet_stderr(app, "read-only folder", 1)
                lines = [line for line in app.stderr_text().splitlines() if line.startswith("WARNING: the settings file")]
                check(lines and lines[0].endswith("could not be written: the file or its folder is read-only: changed settings are not kept"),
                      "read-only folder: the warning says the folder is read-only", " | ".join(lines))
        finally:
            os.chmod(xw.settings_folder(home), folder_mode)
        check(file_bytes(settings) == before, "read-only folder: the settings file is byte for byte as it was")

        # 5. A damaged user preset file ----------------------------------------------------------------------
        # The editor lists the presets of the model the saved state restores; its file lost the '>' of an end
        # tag, as a hand edit does. It is said once, and SAVE leaves it alone.
        preset_file = third_model_presets[0] if third_model_presets else None
        if check(preset_file is not None and saved_model_index(settings) == 2,
                 "damaged presets: the saved state still restores the model whose file is damaged",
                 "AmpNr %s" % saved_model_index(settings)):
            intact = file_bytes(preset_file)
            damaged = intact.replace(b"</Preset>", b"</Preset", 1)
            # The settings file, meanwhile, is followed by four NUL bytes, as a write cut off by a crash leaves it:
            # it is read (no settings box, no warning), and every key stays through a moved window and a quit, the
            # other owner's (the impulse-response file) too.
            kept_keys = read_settings(settings) or {}
            with open(settings, "ab") as f:
                f.write(b"\0" * 4)
            check(damaged != intact, "damaged presets: a '>' is taken from a \"</Preset>\" end tag")
            with open(preset_file, "wb") as f:
                f.write(damaged)
            try:
                with xw.App(application, home, os.path.join(folder, "5-stderr.txt")) as app:
                    window, geometry = started(app, "damaged presets")
                    if window is None:
                        return 1
                    area = xw.editor_area(geometry[2:])
                    box = box_appears(app, window, "Presets not read", "damaged presets, at start", "5-presets-not-read.png")
                    if box is not None:
                        return_closes_box(box, window, "Presets not read", "damaged presets, at start")
                    listed = xw.shot(window, os.path.join(folder, "5-damaged-presets.png"))

                    xw.click(window, *xw.design_centre(area, SAVE))
                    xw.click(window, *xw.design_centre(area, NAME_EDITOR))
                    if focused(window, "damaged presets, the name"):
                        xw.run("xdotool", "type", "--delay", "20", "Clean")
                        xw.run("xdotool", "key", "Return")
                    box = box_appears(app, window, "Presets not saved", "damaged presets, SAVE", "5-presets-not-saved.png")
                    if box is not None:
                        return_closes_box(box, window, "Presets not saved", "damaged presets, SAVE")
                    said = [line for line in app.stderr_text().splitlines() if line.startswith("WARNING: the user presets")]
                    check(len(said) == 1 and ("%s cannot be read" % preset_file) in said[0],
                          "damaged presets: SAVE names the cause, the file cannot be read", " | ".join(said))
                    saved = xw.shot(window, os.path.join(folder, "5-after-save.png"))
                    share = xw.differing_share(listed, saved, xw.design_rect(area, PRESET_CHOICE))
                    check(share <= SAME, "damaged presets: the preset choice shows what it showed before SAVE",
                          "%.3f %% differ" % (share * 100))
                    check(not xw.find_windows("^Presets not read$"), "damaged presets: the file is said unreadable once")
                    check(file_bytes(preset_file) == damaged, "damaged presets: SAVE leaves the file byte for byte as it was")
                    check(not xw.find_windows("^Settings not read$"), "NUL tail: the settings file is read (no box)")

                    xw.run("xdotool", "windowmove", window, "220", "140")
                    time.sleep(0.5)
                    check(xw.request_close(window), "damaged presets: the close request is sent")
                    checks.quits(app, "damaged presets: the application quits cleanly", EXIT_LIMIT)
                    quiet_stderr(app, "damaged presets", 0)
                check(file_bytes(preset_file) == damaged, "damaged presets: the file is byte for byte as it was after the quit")
                stored = read_settings(settings) or {}
                check(set(kept_keys) <= set(stored) and stored.get("zarvoLastIRFile") == other_ir,
                      "NUL tail: every key is kept, the other owner's too", "%s, then %s" % (sorted(kept_keys), sorted(stored)))
                check((stored.get("windowX"), stored.get("windowY")) == ("220", "140"),
                      "NUL tail: the moved window's position is saved",
                      "windowX %s windowY %s" % (stored.get("windowX"), stored.get("windowY")))
            finally:
                with open(preset_file, "wb") as f:
                    f.write(intact)

        # 6. A cut settings file ------------------------------------------------------------------------------
        # Its last three bytes gone: the box "Settings not read" says where its bytes are kept, a copy beside it;
        # a quit without a change leaves the file as it is. At the next start a moved window writes a new file,
        # and the copy still holds the cut bytes.
        corrupt = file_bytes(settings)[:-3]
        kept = settings + ".damaged"
        with open(settings, "wb") as f:
            f.write(corrupt)
        with xw.App(application, home, os.path.join(folder, "6-stderr.txt")) as app:
            window, geometry = started(app, "cut file")
            if window is None:
                return 1
            box = box_appears(app, window, "Settings not read", "cut file", "6-settings-not-read.png")
            if box is not None:
                button = box_button(os.path.join(folder, "6-settings-not-read.png"))
                if check(button is not None, "cut file: the box shows its OK button"):
                    xw.click(box, *button)
                    check(box_gone(window, "Settings not read"), "cut file: a click on OK closes the box")
            defaults = xw.shot(window, os.path.join(folder, "6-cut-file.png"))
            check(centred(geometry), "cut file: the window is centred", "at %d,%d size %dx%d" % geometry)
            share = xw.differing_share(first, defaults, xw.editor_area(geometry[2:]))
            check(share <= SAME, "cut file: the editor starts as on a first start", "%.3f %% differ" % (share * 100))
            check(not xw.find_windows("^Settings not read$"), "cut file: the box comes once")
            check(os.path.isfile(kept) and file_bytes(kept) == corrupt, "cut file: its bytes are kept beside it at start", kept)
            said = [line for line in app.stderr_text().splitlines() if line.startswith("WARNING: the settings file")]
            check(len(said) == 1 and ("its contents are kept in %s " % kept) in said[0],
                  "cut file: the warning (and the box, with the same words) says where", " | ".join(said))
            xw.request_quit_by_signal(app, signal.SIGTERM)
            checks.quits(app, "cut file: SIGTERM quits cleanly", EXIT_LIMIT)
            quiet_stderr(app, "cut file", 1)
        check(file_bytes(settings) == corrupt, "cut file: without a change the file is left as it was")

        with xw.App(application, home, os.path.join(folder, "6b-stderr.txt")) as app:
            window, geometry = started(app, "cut file, changed")
            if window is None:
                return 1
            box = box_appears(app, window, "Settings not read", "cut file, changed", "6b-settings-not-read.png")
            if box is not None:
                return_closes_box(box, window, "Settings not read", "cut file, changed")
            xw.run("xdotool", "windowmove", window, "260", "160")
            time.sleep(0.5)
            check(xw.request_close(window), "cut file, changed: the close request is sent")
            checks.quits(app, "cut file, changed: the application quits cleanly", EXIT_LIMIT)
            quiet_stderr(app, "cut file, changed", 1)
        stored = read_settings(settings)
        check(stored is not None and "windowX" in stored, "cut file, changed: a new settings file is written", str(sorted(stored or {})))
        copies = sorted(glob.glob(glob.escape(settings) + ".damaged*"))
        check(copies == [kept] and file_bytes(kept) == corrupt, "cut file, changed: the cut bytes are still kept, in one copy",
              str(copies))

        # 7. A folder in the settings file's place ----------------------------------------------------------
        os.remove(settings)
        os.makedirs(settings)
        with xw.App(application, home, os.path.join(folder, "7-stderr.txt")) as app:
            window, geometry = started(app, "folder in place")
            if window is None:
                return 1
            box_appears(app, window, "Settings not read", "folder in place", "7-settings-not-read.png")
            # Ctrl+C with the box still open: the quit closes it as cancelled and goes on.
            check(xw.find_windows("^Settings not read$"), "folder in place: the box is open when Ctrl+C comes")
            xw.request_quit_by_signal(app, signal.SIGINT)
            checks.quits(app, "folder in place: SIGINT with the box open quits within %.1f s" % QUIT_LIMIT,
                         QUIT_LIMIT, EXIT_LIMIT)
            quiet_stderr(app, "folder in place", 1)
        check(os.path.isdir(settings), "folder in place: the folder is left as it was")
    finally:
        shutil.rmtree(home, ignore_errors=True)

    print("screenshots in", folder)
    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
