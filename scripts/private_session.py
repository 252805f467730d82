"""A desktop session of its own for the scripts that run our programs as a user would: a temporary
home and session bus, nothing of the caller's display or QUORVA_ settings, and on demand a private
X server. Every process started in it ends with it."""
import os
import shutil
import signal
import subprocess
import tempfile
import time


def wait_until(predicate, seconds, step=0.001):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = predicate()
        if found:
            return found
        time.sleep(step)
    return predicate()


def end(process):
    if process and process.poll() is None:
        process.send_signal(signal.SIGKILL)
        process.wait()


class PrivateSession:
    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("QUORVA_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), XDG_CACHE_HOME=os.path.join(self.dir, "cache"),
                        XDG_RUNTIME_DIR=self.dir)
        bus = os.path.join(self.dir, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        self.spawn(["dbus-daemon", "--session", "--nofork", "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]])
        wait_until(lambda: os.path.exists(bus), 10, 0.01)
        self.display = None

    def spawn(self, argv, env=None):
        p = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(p)
        return p

    def start_x(self):
        """A private X server (Xvfb, no window manager) as the session's DISPLAY; False when there is none."""
        if self.display:
            return True
        if not shutil.which("Xvfb"):
            return False
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                  pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(server)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            return False
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        return True

    def close(self):
        for p in reversed(self.processes):
            end(p)
        shutil.rmtree(self.dir, ignore_errors=True)
