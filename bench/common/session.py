"""A private desktop for the benchmarks: a PulseAudio server with a null sink, Xvfb, and the
program under test with a fresh home folder. Everything lives in one temporary folder and ends
with the session."""

import os
import shutil
import subprocess
import sys
import tempfile
import time


class Session:
    def __init__(self, rate=48000):
        self.root = tempfile.mkdtemp(prefix="tastolino-bench-")
        self.rate = rate
        self.processes = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "ALSOFT_CONF", "ALSOFT_DRIVERS", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.root, "native")

    def __enter__(self):
        self._start_server()
        self._start_xvfb()
        return self

    def __exit__(self, *_):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def spawn(self, arguments, env=None, **kwargs):
        process = subprocess.Popen(arguments, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def _start_server(self):
        home = os.path.join(self.root, "server")
        os.makedirs(os.path.join(home, ".config", "pulse"))
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        with open(os.path.join(home, ".config", "pulse", "daemon.conf"), "w") as conf:
            conf.write(f"default-sample-rate = {self.rate}\nalternate-sample-rate = {self.rate}\n")
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   PULSE_RUNTIME_PATH=os.path.join(home, "run"))
        env.pop("DISPLAY", None)
        self.spawn(["pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                    "--disallow-exit", "--use-pid-file=no", "--log-target=stderr",
                    "-L", f"module-null-sink sink_name=bench rate={self.rate}",
                    "-L", "module-native-protocol-unix auth-anonymous=1 socket="
                    + os.path.join(self.root, "native")],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        sys.exit("pulseaudio did not start")

    def _start_xvfb(self):
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1440x900x24", "-nolisten",
                    "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            display = pipe.readline().strip()
        if not display:
            sys.exit("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display

    def start_program(self, program, name, extra_env=None, settings=None, wrapper=(),
                      settle=2.0):
        """Starts a Tastolino build with a home of its own (and `settings` stored, when given);
        returns once it plays keys."""
        home = os.path.join(self.root, name)
        os.makedirs(os.path.join(home, ".config", "tastolino"))
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        if settings is not None:
            import json
            with open(os.path.join(home, ".config", "tastolino", "settings.json"), "w") as file:
                json.dump(settings, file)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"))
        env.update(extra_env or {})
        log = open(os.path.join(home, "stderr.log"), "w")
        process = self.spawn(list(wrapper) + [program], env=env, stdout=subprocess.DEVNULL,
                             stderr=log)
        process.log_path = log.name
        stored = os.path.join(home, ".config", "tastolino", "settings.json")
        for _ in range(400):
            if settings is None and os.path.exists(stored):
                break
            if process.poll() is not None:
                sys.exit(f"{program} ended at start")
            time.sleep(0.05)
            if settings is not None:
                break
        time.sleep(settle)
        if process.poll() is not None:
            sys.exit(f"{program} ended at start")
        return process

    def stop(self, process):
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def task_cpu_ns(pid):
    """CPU time of every thread of a process so far, in ns (schedstat's first field)."""
    total = 0
    folder = f"/proc/{pid}/task"
    for task in os.listdir(folder):
        try:
            with open(f"{folder}/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    position = fraction * (len(ordered) - 1)
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)
