"""Runs the fuzzer on its targets and prints what each run did. `./dev fuzz` builds it and calls this."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from urllib.parse import unquote_to_bytes

CORPUS = Path(__file__).resolve().parent.parent / "tests/fuzz/corpus"
# Of one target, so that the whole corpus stays small and replays in seconds.
KEPT_BYTES = 48_000
KEPT_INPUTS = 150
SECONDS_PER_INPUT = 120


def escape(data):
    return "".join(chr(byte) if 32 <= byte < 127 and byte != ord("%") else f"%{byte:02X}" for byte in data)


class Target:
    def __init__(self, fuzzer, name, max_input):
        self.name = name
        self.command = [fuzzer, f"--target={name}", f"-max_len={max_input}", f"-timeout={SECONDS_PER_INPUT}"]
        self.corpus = CORPUS / f"{name}.txt"
        # Inputs stay in the build folder, so that the next run goes on from this one.
        self.folder = fuzzer.parent / "runs" / name
        self.inputs = self.folder / "inputs"
        self.log = self.folder / "log"

    def call(self, *arguments):
        """Gives the exit status and the processor time."""
        memory = "/dev/shm" if os.path.isdir("/dev/shm") else None
        with tempfile.TemporaryDirectory(dir=memory) as scratch, open(self.log, "a") as log:
            child = subprocess.Popen([*self.command, f"-artifact_prefix={self.folder}/", *arguments], stderr=log,
                                     env={"UBSAN_OPTIONS": "print_stacktrace=1", **os.environ, "TMPDIR": scratch})
            _, status, usage = os.wait4(child.pid, 0)
        return status, usage.ru_utime + usage.ru_stime

    def fuzz(self, seconds):
        self.inputs.mkdir(parents=True, exist_ok=True)
        self.log.write_text("")
        for number, line in enumerate(self.corpus.read_text().splitlines() if self.corpus.exists() else []):
            (self.inputs / f"kept-{number}").write_bytes(unquote_to_bytes(line))
        self.call(f"--seeds={self.inputs}")
        start = time.monotonic()
        status, processor = self.call(f"-max_total_time={seconds}", "-use_value_profile=1",
                                      "-entropic_scale_per_exec_time=1", self.inputs)
        inputs, edges = (re.findall(r"^#(\d+)\s.* cov: (\d+)", self.log.read_text(errors="replace"), re.M) or [(0, 0)])[-1]
        verdict = f"FAILED: see {self.log}" if status else "ok"
        print(f"{self.name:14}{time.monotonic() - start:8.0f}{processor:8.0f}{inputs:>11}{edges:>7}  {verdict}", flush=True)
        return status == 0

    def keep(self):
        """Replaces the corpus by the smallest inputs that reach code which the seeds do not."""
        with tempfile.TemporaryDirectory() as kept:
            self.call(f"--seeds={kept}")
            if self.call("-merge=1", "-use_counters=0", kept, self.inputs)[0]:
                return False
            lines = [escape(path.read_bytes()) for path in Path(kept).iterdir() if not path.name.startswith("seed-")]
        lines.sort(key=lambda line: (len(line), line))
        # Thinning evenly keeps some of the long inputs, which are the ones that get far.
        step = 1
        while len(lines[::step]) > KEPT_INPUTS or sum(map(len, lines[::step])) > KEPT_BYTES:
            step += 1
        self.corpus.write_text("".join(line + "\n" for line in lines[::step]))
        return True


def main():
    parser = argparse.ArgumentParser(prog="./dev fuzz")
    parser.add_argument("fuzzer", type=Path, help=argparse.SUPPRESS)
    parser.add_argument("targets", nargs="*", metavar="TARGET", help="all of them, unless some are named")
    parser.add_argument("--seconds", type=int, default=600, help="for each target (600)")
    parser.add_argument("--jobs", type=int, default=max(1, os.cpu_count() // 2), help="targets at a time")
    parser.add_argument("--keep", action="store_true", help="do not fuzz, but renew the corpus from earlier runs")
    options = parser.parse_intermixed_args()

    fuzzer = options.fuzzer.resolve()
    known = dict(line.split() for line in subprocess.check_output([fuzzer], text=True).splitlines())
    if not set(options.targets) <= set(known):
        parser.error("the targets are: " + " ".join(known))
    targets = [Target(fuzzer, name, known[name]) for name in options.targets or known]
    if not options.keep:
        print(f"{'target':14}{'seconds':>8}{'of CPU':>8}{'inputs':>11}{'edges':>7}", flush=True)
    with ThreadPoolExecutor(options.jobs) as pool:
        passed = list(pool.map(Target.keep if options.keep else lambda target: target.fuzz(options.seconds), targets))
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(main())
