"""Drives the built program the way a user does: arguments, variables, streams and exit status."""

import json
import os
import shutil
import socket
import subprocess
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LINUX_PROGRAM = [str(ROOT / "build/release/kov")]
WINDOWS_PROGRAM = ["wine", str(ROOT / "build/windows/kov.exe")]
THREADS_PROGRAM = [str(ROOT / "build/threads/kov")]
WINDOWS_CHAIN_MAKER = ["wine", str(ROOT / "build/windows/tests/make_chain.exe")]
PATIENCE = 180  # Seconds. Only a failing test waits this long.


def tool(name):
    """The path of a program from tests/tools."""
    return str(ROOT / "build/release/tests" / name)


def wait_until(condition, what="a condition"):
    """The first true value of the condition."""
    deadline = time.monotonic() + PATIENCE
    while not (value := condition()):
        assert time.monotonic() < deadline, f"gave up waiting for {what}"
        time.sleep(0.02)
    return value


def free_address():
    """A loopback address whose port the system has just called free."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return "127.0.0.1:%d" % probe.getsockname()[1]


def is_listening(address):
    host, port = address.rsplit(":", 1)
    with socket.socket() as probe:
        return probe.connect_ex((host, int(port))) == 0


class Outcome:
    """How a command ended: `status`, `out` and `err` as text, and `raw` for the bytes of its output."""

    def __init__(self, finished):
        self.status, self.raw = finished.returncode, finished.stdout
        self.out, self.err = self.raw.decode(errors="replace"), finished.stderr.decode(errors="replace")

    def json(self):
        return json.loads(self.raw)


class Service:
    """A command that runs until it is stopped. Both of its streams gather in `lines`."""

    def __init__(self, command, **how):
        self.process = subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **how
        )
        self.lines = []
        self._reader = threading.Thread(target=self._gather, daemon=True)
        self._reader.start()

    def _gather(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def wait_for(self, text):
        """The first line that holds the text."""

        def found():
            reading = self._reader.is_alive()
            line = next((line for line in self.lines if text in line), None)
            assert line or reading, f"it ended without saying {text!r}: {self.lines}"
            return line

        return wait_until(found, (text, self.lines))

    def wait(self):
        """The exit status, once it has ended by itself."""
        status = self.process.wait(PATIENCE)
        self._reader.join(PATIENCE)
        return status

    def stop(self):
        self.process.kill()
        self.process.wait()


class Kov:
    """The program on one data folder, `data`. `env` is added to the variables of every command."""

    def __init__(self, program, data, services=None, env=None):
        self.program, self.data, self.env = program, Path(data), dict(env or {})
        self.services = [] if services is None else services

    def command(self, *arguments):
        return [*self.program, "--data", str(self.data), *map(str, arguments)]

    def environment(self, extra=None):
        """The variables for a command. A value of None takes one away."""
        inherited = {name: value for name, value in os.environ.items() if not name.startswith("KOV_")}
        return {name: value for name, value in {**inherited, **self.env, **(extra or {})}.items() if value is not None}

    def run(self, *arguments, status=0, env=None, stdin=b""):
        """Runs a command, and insists on its exit status unless that is None."""
        outcome = Outcome(
            subprocess.run(
                self.command(*arguments),
                input=stdin,
                capture_output=True,
                env=self.environment(env),
                cwd=self.data.parent,
                timeout=PATIENCE,
            )
        )
        assert status in (None, outcome.status), f"status {outcome.status}\n{outcome.out[-2000:]}\n{outcome.err}"
        return outcome

    def json(self, *arguments, **how):
        return self.run(*arguments, **how).json()

    def error(self, *arguments, **how):
        """The message of a command that must fail."""
        return self.run(*arguments, status=1, **how).err.rsplit("Error: ", 1)[-1].rstrip("\n")

    def start(self, *arguments, env=None):
        """Starts a service, which is stopped at the end of the test at the latest."""
        self.services.append(Service(self.command(*arguments), env=self.environment(env), cwd=self.data.parent))
        return self.services[-1]

    def serve(self, *root_options):
        """Starts net-serve on a free port, and gives the service, with its `address`, once it listens."""
        address = free_address()
        service = self.start(*root_options, "net-serve", "--addr", address)
        service.wait_for("serving")
        service.address = wait_until(lambda: is_listening(address) and address, "the listener")
        return service

    def another(self, name, program=None):
        """The program on a new folder beside this one."""
        return Kov(program or self.program, self.data.parent / name, self.services, self.env)

    def fill_from(self, folder):
        shutil.copytree(folder, self.data, dirs_exist_ok=True)
        return self

    def make_chain(self, blocks, to=None, spacing=60, tip_age=6 * 3600):
        """Mines backdated blocks, with the queued spends, that pay the address `to`. A new chain ends `tip_age` ago."""
        options = ["--spacing", spacing, "--tip-age", tip_age, *(["--to", to] if to else [])]
        # A folder's keys are bound to the system that made them.
        maker = WINDOWS_CHAIN_MAKER if self.program == WINDOWS_PROGRAM else [tool("make_chain")]
        subprocess.run([*maker, *map(str, [self.data, blocks, *options])], check=True, timeout=PATIENCE)
        return self

    def snapshot(self):
        """The content of every file in the folder, to show that a command changed nothing."""
        return {str(path.relative_to(self.data)): path.read_bytes() for path in self.data.rglob("*") if path.is_file()}
