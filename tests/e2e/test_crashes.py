"""Kills the real program at each call that changes a file, then fails each with a full disk, and sees what is left."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
from collections import Counter
from pathlib import Path

import pytest
from funds import PASSWORD, make_funded_folder
from harness import LINUX_PROGRAM, Kov
from intruder import Call, changes, flush_order_faults, published_name, reused_indices, run_traced, watch, written_bytes
from scenarios import SCENARIOS, Fold, add_earlier_business, inbox, send_waiting_texts, wallet

# "tear" kills in the middle of a write. "full-once" fails one call, and "full" all that follow it too.
FAULTS = ["kill", "full-once", "tear"]
SOAK_FAULTS = [*FAULTS, "full"]


def pytest_generate_tests(metafunc):
    if "fault" in metafunc.fixturenames:
        metafunc.parametrize("fault", SOAK_FAULTS if metafunc.config.getoption("--soak") else FAULTS)


def node_keys(kov):
    return [kov.json("sealer", "list")["this"], kov.run("net-link").out]


def vault_files(data):
    return {path.name: path.read_bytes() for path in data.glob("vault/*")}


class Trials:
    """A scenario, ready to be tried any number of times on copies of its folder."""

    def __init__(self, kind, shared_folder, kov):
        self.scenario, self.shared_folder = kind(), shared_folder
        self.stretches = shared_folder("stretches", Path.mkdir)
        self.funded = shared_folder("funded", make_funded_folder)
        self.common = shared_folder("earlier-business", self.make_common)
        self.prepared = shared_folder(kind.__name__, self.prepare)
        self.scenario.facts, self.keys = json.loads((self.prepared / "facts.json").read_text())
        self.scenario.attach(kov, self.prepared)

    def program_in(self, place, folder):
        kov = Kov(LINUX_PROGRAM, place / "data", env={"KOV_WALLET_PASS": PASSWORD, **self.scenario.env})
        place.mkdir(exist_ok=True)
        return watch(kov.fill_from(folder) if folder.exists() else kov, place, self.stretches)

    def make_common(self, place):
        add_earlier_business(self.program_in(place, self.funded))

    def prepare(self, place):
        kov = self.program_in(place, self.common / "data")
        keys = node_keys(kov)
        (place / "facts.json").write_text(json.dumps([self.scenario.prepare(kov), keys]))

    def undisturbed_calls(self):
        def record(place):
            calls, ending = self.trial()
            assert ending == "succeeded, new"
            place.write_text(json.dumps(changes(calls)))

        recorded = self.shared_folder(f"{self.prepared.name}.calls", record)
        return [Call(*call) for call in json.loads(recorded.read_text())]

    def trial(self, fault=None, at=None):
        """Gives the command's calls, and a word for how it went."""
        # A flush costs nothing in memory, and a kill leaves the same files there as on a disk.
        with tempfile.TemporaryDirectory(dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None) as place:
            kov = self.program_in(Path(place), self.prepared / "data")
            outcome, calls = run_traced(kov, self.scenario.command(kov), fault, at)
            self.check_ending(outcome, calls, fault)
            was_new = self.check_old_or_new(kov, outcome)
            self.check_life_goes_on(kov)
        ending = {0: "succeeded", 1: "failed"}.get(outcome.status, "killed")
        return calls, f"{ending}, {'new' if was_new else 'old'}"

    def check_ending(self, outcome, calls, fault):
        was_struck = any(call.result == "struck" for call in calls)
        statuses = [0] if not was_struck else [0, 1] if fault.startswith("full") else [-signal.SIGKILL]
        assert outcome.status in statuses, outcome.err
        assert outcome.status != 1 or "Error: " in outcome.err
        assert flush_order_faults(calls) == []

    def check_old_or_new(self, kov, outcome):
        scenario = self.scenario
        scenario.outcome = outcome
        was_new = scenario.is_new(kov)
        if not was_new:
            was_reported = scenario.report and (outcome.status == 0 or scenario.report in outcome.out)
            assert not was_reported, "reported as done, but not done"
            scenario.outcome = kov.run(*scenario.command(kov))
            assert scenario.is_new(kov), "a second try did not finish it"
        scenario.finish(kov)
        return was_new

    def check_life_goes_on(self, kov):
        if self.scenario.keeps_node_keys and vault_files(kov.data) != vault_files(self.prepared / "data"):
            assert node_keys(kov) == self.keys
        kov.run("miner", "run", "--blocks", 1)
        if self.scenario.paid:
            send_waiting_texts(kov)
            assert kov.json(*wallet("bob", "balance"))["balance"] == self.scenario.paid
            assert inbox(kov) == self.scenario.texts
        chain = b"".join(path.read_bytes() for path in self.prepared.glob("data/blocks.json*"))
        assert reused_indices(chain + written_bytes(kov)) == []


def sample(calls, decisive):
    """A few trials around the call that first brings the scenario's own file into its new state."""
    write = max(at for at, call in enumerate(calls[: decisive + 1]) if call.kind == "write")
    return {"tear": [write], "full-once": [write + 1], "kill": [(decisive + len(calls)) // 2]}


@pytest.mark.parametrize("kind", SCENARIOS)
def test_a_disaster_at_any_call_leaves_the_old_state_or_the_new(kind, fault, soak, shared_folder, kov):
    trials = Trials(kind, shared_folder, kov)
    calls = trials.undisturbed_calls()
    written = [call.path if call.kind == "write" else published_name(call) for call in calls]
    decisive = written.index(f"/data/{kind.writes}")
    points = [at for at, call in enumerate(calls) if fault != "tear" or call.kind == "write"]

    endings, broken = Counter(), []
    for at in points if soak else sample(calls, decisive)[fault]:
        try:
            made, ending = trials.trial(fault, at)
        except AssertionError as failure:
            broken.append(f"call {at}, {calls[at : at + 1]}: {str(failure)[:300]}")
            continue
        was_reached = at < len(changes(made))
        endings[ending if was_reached else "not reached"] += 1
        # Bodies go into folders that are named by chance, so one run can be longer than another.
        if was_reached and at == points[-1] and fault != "tear":
            points.append(at + 1)
    print(f"{kind.__name__}, {len(calls)} calls, {fault}: {dict(sorted(endings.items()))}")
    if broken:
        pytest.fail("\n".join(broken), pytrace=False)


def test_the_trace_misses_no_call_that_the_kernel_sees(shared_folder, kov, tmp_path):
    trials = Trials(Fold, shared_folder, kov)
    watched = trials.program_in(tmp_path / "watched", trials.prepared / "data")
    calls = changes(run_traced(watched, trials.scenario.command(watched))[1])

    kov.fill_from(trials.prepared / "data")
    strace = ["strace", "--follow-forks", "--decode-fds", "--trace=%file,%desc", "--output", tmp_path / "seen"]
    subprocess.run([*strace, *kov.command(*trials.scenario.command(kov))], check=True, stdout=subprocess.DEVNULL)
    only_looks = re.compile(r"\d+ +(<\.\.\.|execve|\w*stat\w*|p?read\w*|getdents64|close|flock|openat\((?!.*O_CREAT))")
    seen = [line for line in (tmp_path / "seen").read_text().splitlines() if str(kov.data) in line]
    assert len([line for line in seen if not only_looks.match(line)]) == len(calls)


def test_the_order_check_knows_each_missing_flush():
    def call(kind, inode, path, new_name=""):
        return Call(kind, "done", inode, path, new_name)

    def replace(name, inode):
        draft = f"/data/{name}.tmp-1"
        steps = [call("write", inode, draft), call("flush", inode, draft)]
        return [*steps, call("rename", inode, draft, f"/data/{name}"), call("flush", "9", "/data")]

    append = [call("write", "3", "/data/log"), call("flush", "3", "/data/log")]
    calls = [*replace("index", "1"), *replace("list", "2"), call("print", "0", ""), *append]
    flushes = [at for at, call in enumerate(calls) if call.kind == "flush"]
    assert flush_order_faults(calls) == []
    assert [flush_order_faults(calls[:at] + calls[at + 1 :]) for at in flushes] == [
        ["/data/index.tmp-1 is not flushed before it becomes /data/index"],
        ["the folder of /data/index is not flushed before /data/list is published"],
        ["/data/list.tmp-1 is not flushed before it becomes /data/list"],
        ["the folder of /data/list is not flushed before the next output"],
        ["/data/log is not flushed before the end"],
    ]
