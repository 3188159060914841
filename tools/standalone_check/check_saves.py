#!/usr/bin/env python3
"""User presets saved through the real application where the user's files lie behind links, and by two running
applications at once; started in a virtual display of its own, from a fresh home.

    check_saves.py APPLICATION [FOLDER]     the applications' standard error lands in FOLDER

1. The configuration folder a link (~/.config/Zarvo - Tarnu -> ../real/zt). A first start saves a preset (SAVE,
   SAVE: "Untitled"); its file is then moved to ~/real/store/p.xml and replaced by the relative link
   `../store/p.xml`, as dotfile managers make them. A second start saves "Lead": it lands in ~/real/store/p.xml,
   the link stays, and nothing else in the home changes but the settings file and the lock files beside the two
   files. Both starts have an empty /var/tmp of their own (a mount namespace), and it is still empty afterwards.
2. The file moved back to its folder and given 3000 presets (about 7 MB). Two applications, one with the home, one with a link to the home as
   its HOME, both with /var/tmp read-only: a name typed into each, then SAVE clicked in both within milliseconds.
   The file holds the 3000 presets and both new ones, each once, and neither application said anything.

Where the machine allows no mount namespace (neither as root nor in a user namespace), /var/tmp stays as it is:
the check says so and only looks that no file of ours is added to it.

Exit status 0 when every check passed, 1 when one failed, 77 (skipped) when an X tool is missing.
"""

import ctypes
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow as xw  # noqa: E402

SAVE = (1395, 81, 46, 16)  # the top bar's SAVE and name editor in the editor's design
NAME_EDITOR = (1348, 41, 200, 26)
STORED = 3000  # presets in the file the two applications save into
WAIT_LIMIT = 60.0  # seconds the applications may take, on a busy machine, to save into a 7 MB file
EXIT_LIMIT = 20.0

_libc = ctypes.CDLL(None, use_errno=True)
_libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p]
CLONE_NEWNS, CLONE_NEWUSER = 0x00020000, 0x10000000
MS_RDONLY, MS_NOSUID, MS_NODEV, MS_BIND, MS_REC, MS_PRIVATE = 1, 2, 4, 4096, 16384, 1 << 18


def _call(result, what):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, "%s: %s" % (what, os.strerror(error)))


def own_var_tmp(folder):
    """For the new process, before the application starts: a mount namespace of its own (as root, else in a user
    namespace with the same user and group) where /var/tmp is `folder`, or an empty read-only tmpfs when `folder`
    is None."""
    def enter():
        uid, gid = os.getuid(), os.getgid()
        if _libc.unshare(CLONE_NEWNS) != 0:
            _call(_libc.unshare(CLONE_NEWUSER | CLONE_NEWNS), "unshare")
            for path, text in (("/proc/self/setgroups", "deny"), ("/proc/self/uid_map", "%d %d 1" % (uid, uid)),
                               ("/proc/self/gid_map", "%d %d 1" % (gid, gid))):
                with open(path, "w") as f:
                    f.write(text)
        _call(_libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None), "mount (private)")
        if folder is None:
            _call(_libc.mount(b"tmpfs", b"/var/tmp", b"tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, b"size=1m"), "mount (tmpfs)")
        else:
            _call(_libc.mount(folder.encode(), b"/var/tmp", None, MS_BIND, None), "mount (bind)")
    return enter


def namespaces_allowed():
    """None when a process may have /var/tmp of its own here, else why not."""
    probe = tempfile.mkdtemp(prefix="zarvo-var-tmp-probe-")
    try:
        subprocess.run(["true"], preexec_fn=own_var_tmp(probe), check=True)
        subprocess.run(["true"], preexec_fn=own_var_tmp(None), check=True)
        return None
    except (subprocess.SubprocessError, OSError) as error:
        return str(error)
    finally:
        shutil.rmtree(probe, ignore_errors=True)


def preset_names(path):
    """The names of the user presets in a user preset file, in its order; None when it is no readable file."""
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError):
        return None
    names = []
    for value in root.iter("VALUE"):
        if value.get("name") == "Presets":
            for presets in value:
                names += [preset.get("name") for preset in presets if preset.tag.lower() == "preset"]
    return names


def with_stored_presets(path, count):
    """Gives the user preset file `count` presets "Stored 0".. of the sound of its first preset, and nothing else."""
    tree = ElementTree.parse(path)
    for value in tree.getroot().iter("VALUE"):
        if value.get("name") == "Presets":
            presets = value[0]
            sound = presets[0][0]
            for preset in list(presets):
                presets.remove(preset)
            for i in range(count):
                preset = ElementTree.SubElement(presets, "Preset", {"name": "Stored %d" % i})
                preset.append(sound)
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def home_contents(home):
    """Every path in the home (links not followed, the fonts' cache left out) with what it is: a link's target,
    a file's bytes, or a folder."""
    found = {}
    for folder, folders, files in os.walk(home):
        folders[:] = [f for f in folders if f != ".cache"]
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, home)
            if os.path.islink(path):
                found[relative] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[relative] = f.read()
            else:
                found[relative] = "folder"
    return found


def main():
    status, application, folder = xw.begin_check(__file__, __doc__, "zarvo-saves-check-")
    if status is not None:
        return status

    xw.prepare_display()
    checks = xw.Checks()
    check = checks.check
    scratch = tempfile.mkdtemp(prefix="zarvo-saves-")
    home = os.path.join(scratch, "home")
    home_link = os.path.join(scratch, "home-link")
    empty_var_tmp = os.path.join(scratch, "var-tmp")
    for path in (os.path.join(home, "real", "zt"), os.path.join(home, "real", "store"), os.path.join(home, ".config"), empty_var_tmp):
        os.makedirs(path)
    os.symlink(os.path.join("..", "real", "zt"), os.path.join(home, ".config", xw.TITLE))
    os.symlink(home, home_link)
    real_config = os.path.join(home, "real", "zt")
    store = os.path.join(home, "real", "store", "p.xml")

    refused = namespaces_allowed()
    if refused is not None:
        print("This machine allows no mount namespace (%s): /var/tmp stays as it is for the applications." % refused)
    var_tmp_before = set(os.listdir("/var/tmp"))  # looked at again where the applications share it

    def start(app_home, stderr_name, var_tmp):
        preexec = own_var_tmp(var_tmp) if refused is None else None
        return xw.App(application, app_home, os.path.join(folder, stderr_name), preexec_fn=preexec)

    def typed_into(window, name):
        """SAVE (the name editor opens), the editor clicked and `name` typed; the save itself is left to come."""
        area = xw.editor_area(xw.geometry(window)[2:])
        xw.run("xdotool", "windowraise", window)
        xw.click(window, *xw.design_centre(area, SAVE))
        xw.click(window, *xw.design_centre(area, NAME_EDITOR))
        if check(xw.wait_for_focus(window, 15.0, poking=window), "the name editor of %s has the keyboard focus" % name):
            xw.run("xdotool", "type", "--delay", "20", name)
        return xw.design_centre(area, SAVE)

    def quit_quietly(app, what):
        app.window is not None and xw.request_close(app.window)
        checks.quits(app, "%s: quits cleanly" % what, EXIT_LIMIT)
        said = [line for line in app.stderr_text().splitlines() if "WARNING" in line or "JUCE Assertion failure" in line]
        check(not said, "%s: says nothing on the standard error" % what, " | ".join(said))

    try:
        # 1. A relative link in a linked configuration folder ----------------------------------------------
        with start(home, "1-seed-stderr.txt", empty_var_tmp) as app:
            window = app.find_window()
            if not check(window is not None, "first start: the window appears"):
                return 1
            time.sleep(1.5)
            area = xw.editor_area(xw.geometry(window)[2:])
            for _ in range(2):
                xw.click(window, *xw.design_centre(area, SAVE))
                time.sleep(0.3)
            pattern = os.path.join(glob.escape(real_config), glob.escape(xw.TITLE) + ".*PresetSettings")
            xw.wait_until(lambda: len(glob.glob(pattern)) == 1 and preset_names(glob.glob(pattern)[0]) == ["Untitled"], 15.0, poking=window)
            quit_quietly(app, "first start")
        files = glob.glob(pattern)
        if not check(len(files) == 1, "first start: SAVE, SAVE writes the model's preset file in the linked folder", str(files)):
            return checks.status()
        preset_link = files[0]
        shutil.move(preset_link, store)
        os.symlink(os.path.join("..", "store", "p.xml"), preset_link)
        before = home_contents(home)

        with start(home, "1-link-stderr.txt", empty_var_tmp) as app:
            window = app.find_window()
            if not check(window is not None, "relative link: the window appears"):
                return 1
            time.sleep(1.5)
            save = typed_into(window, "Lead")
            xw.click(window, *save)
            xw.wait_until(lambda: preset_names(store) == ["Untitled", "Lead"], 15.0, poking=window)
            quit_quietly(app, "relative link")
        check(preset_names(store) == ["Untitled", "Lead"], "relative link: SAVE lands in the file the link leads to", str(preset_names(store)))
        after = home_contents(home)
        check(after.get(os.path.relpath(preset_link, home)) == "-> ../store/p.xml", "relative link: the link stays a link")
        expected = {os.path.relpath(store, home), os.path.join("real", "zt", xw.TITLE + ".settings")}
        changed = sorted(path for path in set(before) | set(after) if before.get(path) != after.get(path) and path not in expected
                         and not (path.endswith(".lock") and os.path.dirname(path) in ("real/zt", "real/store")
                                  and os.path.basename(path).startswith(".") and path not in before))
        check(not changed, "relative link: nothing else in the home changes but the lock files beside the files", ", ".join(changed))
        if refused is None:
            check(not os.listdir(empty_var_tmp), "relative link: nothing lands in /var/tmp", ", ".join(os.listdir(empty_var_tmp)))

        # 2. Two applications saving into 3000 presets at once -----------------------------------------------
        # The file back in its folder (still the linked configuration folder): what is seen here is the lock.
        os.remove(preset_link)
        shutil.move(store, preset_link)
        store = preset_link
        with_stored_presets(store, STORED)
        expected_names = ["Stored %d" % i for i in range(STORED)]
        with start(home, "2-first-stderr.txt", None) as first, start(home_link, "2-second-stderr.txt", None) as second:
            windows = [first.find_window(30), second.find_window(30)]
            if not check(None not in windows, "two applications: both windows appear (one with the home through a link)"):
                return 1
            time.sleep(2.0)
            height = xw.geometry(windows[0])[3]
            xw.run("xdotool", "windowmove", windows[0], "0", "0")
            xw.run("xdotool", "windowmove", windows[1], "0", str(height // 2))  # the first one's SAVE stays uncovered
            time.sleep(0.5)
            saves = [typed_into(windows[0], "Left"), typed_into(windows[1], "Right")]
            started = time.monotonic()
            xw.run("xdotool", "mousemove", "--window", windows[0], str(int(saves[0][0])), str(int(saves[0][1])), "click", "1",
                   "mousemove", "--window", windows[1], str(int(saves[1][0])), str(int(saves[1][1])), "click", "1")
            clicked = time.monotonic() - started

            def both_saved():
                names = preset_names(store) or []
                return "Left" in names and "Right" in names
            xw.wait_until(both_saved, WAIT_LIMIT, step=0.5, poking=windows[0])
            names = preset_names(store) or []
            check(sorted(names) == sorted(expected_names + ["Left", "Right"]),
                  "two applications: SAVE clicked in both by one command (%.0f ms in all, its start included) keeps all %d "
                  "presets and both new ones, each once" % (clicked * 1000, STORED),
                  "%d presets, Left %d times, Right %d times, %d stored ones missing"
                  % (len(names), names.count("Left"), names.count("Right"), len(set(expected_names) - set(names))))
            check(not xw.find_windows("^Presets not saved$"), "two applications: neither says the presets were not saved")
            quit_quietly(first, "two applications, the first")
            quit_quietly(second, "two applications, the second")

        if refused is not None:
            added = sorted(set(os.listdir("/var/tmp")) - var_tmp_before)
            check(not [name for name in added if name.startswith("ZarvoTarnu")], "no file of ours is added to /var/tmp", ", ".join(added))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
