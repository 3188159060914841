#!/usr/bin/env python3
"""The standalone application on a JACK server, seen from JACK's side, in a virtual display of its own.

    check_jack.py APPLICATION [FOLDER]     the recordings, a screenshot and the logs land in FOLDER

1. A JACK server of its own (jackd's dummy backend, 48000 Hz, 128 frames, under a name no one else uses) and a
   settings file that selects JACK ("audioSetup", the input unmuted): the application's ports appear in
   jack_lsp, connected to the server's system ports.
2. A test tone (jack_metro: 220 Hz, -12 dBFS, 400 ms in every 500 ms) connected to the application's input
   reaches its output: jack_rec records the processed tone there (loud, its fundamental at 220 Hz), and nothing
   once the tone is disconnected. So the application's process callback runs on the server's clock.
3. The wrapper's Options menu opens the audio settings dialog (JACK chosen, drawn dark); with it open the desktop
   asks the window to close: the dialog closes, the application quits cleanly, its ports go, and "audioSetup"
   still selects JACK.
4. The server stopped, the application starts all the same (on ALSA or with no device), shows its editor and
   quits cleanly; "audioSetup" still selects JACK for the next start.

Exit status 0 when every check passed, 1 when one failed, 77 (skipped) when jackd, a JACK tool or an X tool is
missing. Every wait is bounded, and every process started here is ended here.
"""

import math
import os
import shutil
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow as xw  # noqa: E402

JACK_TOOLS = ("jackd", "jack_wait", "jack_lsp", "jack_connect", "jack_disconnect", "jack_metro", "jack_rec")
RATE, PERIOD = 48000, 128
CLIENT = "Zarvo - Tarnu"
TONE_HZ = 220.0
TONE_PORT = "zarvo-tone:%d_bpm" % 120
EXIT_LIMIT = 10.0
OPTIONS_BUTTON = (38, 14)  # the wrapper's Options button in the window's title row
DIALOG_BACKGROUND = (0x1a, 0x1a, 0x1a)

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="128" audioDeviceInChans="1" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
"""


class Jack:
    """A JACK server with the dummy backend under a name of its own, and the JACK tools run against it. Ended
    (SIGTERM, then SIGKILL) on the way out."""

    def __init__(self, folder):
        self.name = "zarvo-check-%d" % os.getpid()
        # Clients find the server by this name and never start one of their own.
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_START_SERVER="1", JACK_NO_AUDIO_RESERVATION="1")
        self.log = open(os.path.join(folder, "jackd.log"), "wb")
        self.process = subprocess.Popen(["jackd", "--no-realtime", "--name", self.name, "-d", "dummy", "-r", str(RATE),
                                         "-p", str(PERIOD), "-C", "2", "-P", "2"],
                                        env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.others = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in self.others:
            end(process)
        self.stop()
        return False

    def stop(self):
        end(self.process)
        self.log.close()

    def ready(self, timeout=10):
        return self.tool("jack_wait", "--wait", "--timeout", str(timeout), timeout=timeout + 5).returncode == 0

    def tool(self, *args, timeout=10):
        return subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def start(self, *args):
        process = subprocess.Popen(list(args), env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append(process)
        return process

    def ports(self):
        """Each port with the ports it is connected to."""
        text = self.tool("jack_lsp", "-c").stdout.decode()
        ports, current = {}, None
        for line in text.splitlines():
            if line.startswith(" ") or line.startswith("\t"):
                if current is not None:
                    ports[current].append(line.strip())
            elif line.strip():
                current = line.strip()
                ports[current] = []
        return ports

    def record(self, port, path, seconds):
        """jack_rec's recording of one port: the samples as floats from -1 to 1."""
        self.tool("jack_rec", "-f", path, "-d", str(seconds), "-b", "16", port, timeout=seconds + 10)
        with wave.open(path, "rb") as f:
            frames = f.readframes(f.getnframes())
        count = len(frames) // 2
        return [int.from_bytes(frames[2 * i:2 * i + 2], "little", signed=True) / 32768.0 for i in range(count)]


def end(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)


def level_db(samples):
    if not samples:
        return -200.0
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    return 20.0 * math.log10(max(rms, 1e-10))


def share_at(samples, frequency, window=RATE // 10):
    """The share of the signal's energy within about 10 Hz of one frequency: a Goertzel filter over each 100 ms
    of the recording (short enough that the tone's bursts do not spread its energy beyond the filter)."""
    w = 2.0 * math.pi * frequency / RATE
    coefficient = 2.0 * math.cos(w)
    at_frequency = energy = 0.0
    for start in range(0, len(samples) - window + 1, window):
        s1 = s2 = 0.0
        for x in samples[start:start + window]:
            s1, s2 = x + coefficient * s1 - s2, s1
        at_frequency += 2.0 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / window
        energy += sum(x * x for x in samples[start:start + window])
    return at_frequency / max(energy, 1e-20)


def main():
    status, application, folder = xw.begin_check(__file__, __doc__, "zarvo-jack-check-", extra_tools=JACK_TOOLS)
    if status is not None:
        return status

    xw.prepare_display()
    home = xw.fresh_home(prefix="zarvo-jack-home-")
    checks = xw.Checks()
    check = checks.check
    settings = xw.settings_file(home)
    os.makedirs(xw.settings_folder(home))
    with open(settings, "w") as f:
        f.write(SETTINGS)

    def selects_jack():
        with open(settings, encoding="utf-8", errors="replace") as f:
            return 'deviceType="JACK"' in f.read()

    try:
        with Jack(folder) as jack:
            if not check(jack.ready(), "the JACK server runs (dummy backend, %d Hz, %d frames)" % (RATE, PERIOD)):
                return 1
            app_env = {k: jack.env[k] for k in ("JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER")}
            with xw.App(application, home, os.path.join(folder, "1-stderr.txt"), extra_env=app_env) as app:
                window = app.find_window()
                if not check(window is not None, "the application's window appears"):
                    return 1
                deadline = time.monotonic() + 10
                ports = jack.ports()
                while CLIENT + ":out_1" not in ports and time.monotonic() < deadline:
                    time.sleep(0.2)
                    ports = jack.ports()
                mine = sorted(p for p in ports if p.startswith(CLIENT + ":"))
                check(CLIENT + ":in_1" in ports and CLIENT + ":out_1" in ports and CLIENT + ":out_2" in ports,
                      "jack_lsp lists the application's input and output ports", ", ".join(mine))
                check("system:capture_1" in ports.get(CLIENT + ":in_1", [])
                      and "system:playback_1" in ports.get(CLIENT + ":out_1", [])
                      and "system:playback_2" in ports.get(CLIENT + ":out_2", []),
                      "they are connected to the server's system ports",
                      "; ".join("%s -> %s" % (p, ", ".join(ports[p])) for p in mine))
                xw.shot(window, os.path.join(folder, "1-on-jack.png"))

                # The tone replaces the (silent) capture port at the application's input.
                jack.start("jack_metro", "--name", "zarvo-tone", "--bpm", "120", "--frequency", str(int(TONE_HZ)),
                           "--amplitude", "0.25", "--duration", "400")
                deadline = time.monotonic() + 5
                while TONE_PORT not in jack.ports() and time.monotonic() < deadline:
                    time.sleep(0.1)
                jack.tool("jack_disconnect", "system:capture_1", CLIENT + ":in_1")
                connected = jack.tool("jack_connect", TONE_PORT, CLIENT + ":in_1").returncode == 0
                check(connected, "the test tone is connected to the application's input")
                time.sleep(0.5)
                played = jack.record(CLIENT + ":out_1", os.path.join(folder, "2-output-with-tone.wav"), 2)
                loud, fundamental = level_db(played), share_at(played, TONE_HZ)
                check(len(played) >= RATE and loud > -40.0 and fundamental > 0.3,
                      "the tone reaches the application's output, processed",
                      "%d samples at %.1f dBFS, %.0f %% of the energy at %d Hz" % (len(played), loud, fundamental * 100, TONE_HZ))

                jack.tool("jack_disconnect", TONE_PORT, CLIENT + ":in_1")
                time.sleep(1.0)  # the delay's and the reverb's tails
                quiet = level_db(jack.record(CLIENT + ":out_1", os.path.join(folder, "2-output-without-tone.wav"), 1))
                check(quiet < loud - 40.0, "without the tone the output is silent", "%.1f dBFS" % quiet)

                # The wrapper's audio settings, through its Options menu: JACK is the chosen device type.
                # On a busy machine the menu can take the click before the hover that selects its row (it then
                # stays open or closes with nothing chosen): a hand tries again, and so does this, three times.
                dialog = None
                menu_opened = False
                for _ in range(3):
                    menu = xw.find_window("menu", 0.5, pid=app.process.pid)
                    if menu is None:
                        xw.click(window, *OPTIONS_BUTTON)
                        menu = xw.find_window("menu", 5, pid=app.process.pid)
                    if menu is None:
                        continue
                    menu_opened = True
                    if not xw.choose_menu_item(menu, 14):
                        continue
                    dialog = xw.find_window("Audio/MIDI Settings", 5, pid=app.process.pid)
                    if dialog is not None:
                        break
                check(menu_opened, "the Options button opens its menu")
                if check(dialog is not None, "\"Audio/MIDI Settings...\" opens the settings dialog"):
                    time.sleep(0.5)
                    picture = os.path.join(folder, "2-audio-settings.png")
                    xw.run("import", "-window", dialog, picture)
                    image = xw.pixels(picture)
                    check(xw.near(xw.colour_at(image, 4, image[1] - 4), DIALOG_BACKGROUND),
                          "the dialog is drawn on the dark background", str(xw.colour_at(image, 4, image[1] - 4)))

                # Quitting with the dialog open closes it first.
                check(xw.request_close(window), "the close request is sent with the settings dialog open")
                checks.quits(app, "the application quits cleanly", EXIT_LIMIT)
            left = [p for p in jack.ports() if p.startswith(CLIENT + ":")]
            check(not left, "its ports are gone", ", ".join(left))
            check(selects_jack(), "\"audioSetup\" still selects JACK")

        # 4. No JACK server ---------------------------------------------------------------------------------
        with xw.App(application, home, os.path.join(folder, "3-stderr.txt"),
                    extra_env={"JACK_DEFAULT_SERVER": "zarvo-check-%d" % os.getpid(), "JACK_NO_START_SERVER": "1"}) as app:
            window = app.find_window()
            if check(window is not None, "without a JACK server the application starts"):
                time.sleep(1.5)
                picture = xw.shot(window, os.path.join(folder, "3-without-jack.png"))
                check(xw.find_buttons(picture) is not None, "without a JACK server it shows the editor")
                check(xw.request_close(window), "the close request is sent")
                checks.quits(app, "without a JACK server it quits cleanly", EXIT_LIMIT)
            check("JUCE Assertion failure" not in app.stderr_text(), "without a JACK server no assertion failed")
        check(selects_jack(), "\"audioSetup\" still selects JACK for the next start")
    finally:
        shutil.rmtree(home, ignore_errors=True)

    print("recordings and screenshots in", folder)
    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
