"""Key-to-ear latency as a user hears it: keys pressed through XTest by one long-lived client,
the output recorded from the null sink's monitor with parec, sound onsets found as sharp rises."""

import array
import subprocess
import threading
import time

KEYCODE_A = 38


class Recorder:
    """parec on the sink's monitor; sample i was captured at about t0 + i / rate (monotonic)."""

    def __init__(self, session):
        self.rate = session.rate
        self.data = bytearray()
        self.t0 = None
        self.process = session.spawn(
            ["parec", "-d", "bench.monitor", "--raw", "--format=s16le", "--channels=1",
             f"--rate={self.rate}", "--latency-msec=5"], stdout=subprocess.PIPE)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        while self.t0 is None:
            time.sleep(0.01)

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            now = time.monotonic()
            self.data += chunk
            if self.t0 is None:
                # The first bytes arrive a moment after they were captured; the same for every
                # program measured, so it drops out of the figures over the floor.
                self.t0 = now - len(chunk) / 2 / self.rate

    def samples(self):
        return array.array("h", bytes(self.data[: len(self.data) // 2 * 2]))


def onsets(samples, rate, presses, t0, loudness=0.02, longest=400):
    """For each press, the time of the first sharp rise after it within `longest` ms, or None. A
    rise goes above `loudness` (full scale 1) and four times the 20 ms before the press."""
    window = rate // 1000  # 1 ms
    peaks = [max(abs(v) for v in samples[i:i + window]) / 32768.0
             for i in range(0, len(samples) - window, window)]
    found = []
    for index, press in enumerate(presses):
        start = int((press - t0 - 0.02) * 1000)
        limit = int((presses[index + 1] - t0 - 0.02) * 1000) if index + 1 < len(presses) else \
            start + longest
        limit = min(limit, start + longest, len(peaks))
        background = max(peaks[max(0, start - 20):start] or [0.0])
        onset = None
        for w in range(max(0, start), limit):
            if peaks[w] > max(loudness, 4 * background):
                # Sharpen to the sample.
                base = w * window
                for i in range(base, base + window):
                    if abs(samples[i]) / 32768.0 > max(loudness, 4 * background):
                        onset = t0 + i / rate
                        break
                break
        found.append(onset)
    return found


class Presser:
    def __init__(self, session, helper):
        self.process = session.spawn([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)

    def press(self):
        self.process.stdin.write(f"{KEYCODE_A}\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline()) / 1e9

    def chord(self, keycodes):
        """Presses the keys in order and lets them go; the time the last one was sent."""
        self.process.stdin.write("+".join(str(code) for code in keycodes) + "\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline()) / 1e9

    def tap(self, hold):
        """Holds the key `hold` s; the times the press and the release were sent."""
        self.process.stdin.write(f"{KEYCODE_A} {round(hold * 1000)}\n")
        self.process.stdin.flush()
        pressed, released = self.process.stdout.readline().split()
        return int(pressed) / 1e9, int(released) / 1e9


def measure(recorder, presser, count, interval, idle):
    """Presses `count` keys `interval` s apart, then one after `idle` s of silence. Returns the
    regular presses' latencies (ms), the last one's, how many were heard and how many made."""
    presses = []
    for _ in range(count):
        presses.append(presser.press())
        time.sleep(interval)
    idle_press = None
    if idle > 0:
        time.sleep(idle)
        idle_press = presser.press()
        time.sleep(interval)
    time.sleep(0.3)
    samples = recorder.samples()
    all_presses = presses + ([idle_press] if idle_press else [])
    times = onsets(samples, recorder.rate, all_presses, recorder.t0)
    latencies = [(t - p) * 1000 for t, p in zip(times, all_presses) if t is not None]
    regular = [(t - p) * 1000 for t, p in zip(times[:count], presses) if t is not None]
    idle_latency = None
    if idle_press and times[-1] is not None:
        idle_latency = (times[-1] - idle_press) * 1000
    return regular, idle_latency, len(latencies), len(all_presses)


def measure_taps(recorder, presser, count, interval, hold, release_loudness=0.004):
    """Taps the key `count` times `interval` s apart, each held `hold` s. Returns the presses' and
    the releases' latencies (ms) and how many of each were heard. A release is quieter than a
    press, and the press before it has died down by then: its rise is looked for lower down."""
    taps = []
    for _ in range(count):
        taps.append(presser.tap(hold))
        time.sleep(max(0.0, interval - hold))
    time.sleep(0.3)
    samples = recorder.samples()
    events = [t for tap in taps for t in tap]
    # Each press is looked for until its release, each release until the next press.
    press_times = onsets(samples, recorder.rate, events, recorder.t0)[0::2]
    release_times = onsets(samples, recorder.rate, events, recorder.t0, release_loudness)[1::2]
    presses = [(t - p) * 1000 for t, (p, _) in zip(press_times, taps) if t is not None]
    releases = [(t - r) * 1000 for t, (_, r) in zip(release_times, taps) if t is not None]
    return presses, releases, len(presses), len(releases), count


# Control, Alt, Super and Right, or E, in Xvfb's keymap: the next-profile and pause hot keys.
NEXT_PROFILE_CHORD = (37, 64, 133, 114)
PAUSE_CHORD = (37, 64, 133, 26)


def measure_switches(recorder, presser, count, interval):
    """Presses the next-profile hot key `count` times `interval` s apart, paused so that the keys
    themselves make no sound (the preview plays all the same). Returns the time (ms) from each to
    the first sound after it, its preview, and how many were heard."""
    presser.chord(PAUSE_CHORD)
    time.sleep(1.0)
    times = []
    for _ in range(count):
        times.append(presser.chord(NEXT_PROFILE_CHORD))
        time.sleep(interval)
    time.sleep(0.3)
    presser.chord(PAUSE_CHORD)
    found = onsets(recorder.samples(), recorder.rate, times, recorder.t0,
                   longest=round(interval * 1000) - 100)
    latencies = [(t - p) * 1000 for t, p in zip(found, times) if t is not None]
    return latencies, len(latencies), count
