"""A private desktop for the benchmarks: a sound server with a null sink (PulseAudio, or
PipeWire's PulseAudio service), Xvfb with an XEmbed tray, and the program under test with a fresh
home folder. Everything lives in one temporary folder and ends with the session."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Session:
    def __init__(self, rate=48000, server="pulseaudio", suspend=True, tray=True):
        self.root = tempfile.mkdtemp(prefix="tastolino-bench-")
        self.rate = rate
        self.server = server
        self.suspend = suspend
        self.tray = tray
        self.processes = []
        self.server_processes = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "ALSOFT_CONF", "ALSOFT_DRIVERS", "DBUS_SESSION_BUS_ADDRESS",
                     "PULSE_SERVER", "PIPEWIRE_REMOTE"):
            self.env.pop(name, None)
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.root, "native")

    def __enter__(self):
        if self.server == "pipewire":
            self._start_pipewire()
        else:
            self._start_pulseaudio()
        self._start_xvfb()
        if self.tray:
            self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                        "--height", "24"], stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *_):
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, 15)
            except ProcessLookupError:
                pass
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

    def _server_home(self):
        home = os.path.join(self.root, "server")
        os.makedirs(os.path.join(home, ".config", "pulse"), exist_ok=True)
        os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   PULSE_RUNTIME_PATH=os.path.join(home, "run"))
        env.pop("DISPLAY", None)
        return home, env

    def _wait_for_server(self):
        for _ in range(200):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        sys.exit(f"{self.server} did not start")

    def _start_pulseaudio(self):
        home, env = self._server_home()
        with open(os.path.join(home, ".config", "pulse", "daemon.conf"), "w") as conf:
            conf.write(f"default-sample-rate = {self.rate}\nalternate-sample-rate = {self.rate}\n")
        modules = ["-L", f"module-null-sink sink_name=bench rate={self.rate}",
                   "-L", "module-native-protocol-unix auth-anonymous=1 socket="
                   + os.path.join(self.root, "native")]
        if self.suspend:
            # As stock PulseAudio loads it: an idle sink stops after 5 s.
            modules += ["-L", "module-suspend-on-idle"]
        self.server_processes.append(self.spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
             "--disallow-exit", "--use-pid-file=no", "--log-target=stderr"] + modules,
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self._wait_for_server()

    def _start_pipewire(self):
        """pipewire, wireplumber and pipewire-pulse as Debian ships them, on a private runtime
        folder and session bus, with a null sink as the default output."""
        home, env = self._server_home()
        run = env["XDG_RUNTIME_DIR"]
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1", "--nopidfile"], env=env, capture_output=True,
                             text=True, check=True).stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])
        env.pop("PULSE_SERVER", None)
        # pipewire-pulse listens where PULSE_SERVER points the clients.
        conf = os.path.join(home, ".config", "pipewire", "pipewire-pulse.conf.d")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "socket.conf"), "w") as out:
            out.write("pulse.properties = { server.address = [ \"unix:"
                      + os.path.join(self.root, "native") + "\" ] }\n")
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            self.server_processes.append(self.spawn([program], env=env, stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL))
            time.sleep(0.3)
        self._wait_for_server()
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=bench",
                        f"rate={self.rate}"], env=self.env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["pactl", "set-default-sink", "bench"], env=self.env, check=True)
        self.pipewire_runtime = run

    def server_pids(self):
        return [p.pid for p in self.server_processes if p.poll() is None]

    def sink_state(self, name="bench"):
        out = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) >= 5 and fields[1] == name:
                return fields[4]
        return "missing"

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
    return sum(cpu for _, cpu, _ in thread_stats(pid).values())


def thread_stats(pid):
    """Per thread of a process: its name, CPU time so far in ns (schedstat) and its voluntary
    context switches (each one a sleep that something woke)."""
    stats = {}
    folder = f"/proc/{pid}/task"
    try:
        tasks = os.listdir(folder)
    except FileNotFoundError:
        return stats
    for task in tasks:
        try:
            with open(f"{folder}/{task}/comm") as comm:
                name = comm.read().strip()
            with open(f"{folder}/{task}/schedstat") as stat:
                cpu = int(stat.read().split()[0])
            switches = 0
            with open(f"{folder}/{task}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[1])
            stats[task] = (name, cpu, switches)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return stats


def rss_anon_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    return 0


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    position = fraction * (len(ordered) - 1)
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)
