"""Runs the program with tests/preload/intruder.cpp inside it, and judges the calls and the bytes that it records."""

import functools
import json
import os
import re
from collections import Counter, namedtuple

from harness import tool

# `result` is "done", "failed", or "struck" by the fault. `new_name` is that of a rename or a link.
Call = namedtuple("Call", "kind result inode path new_name")

# Names that nobody reads after a restart: drafts, locks, signs of life, and copies on their way to being shredded.
FLEETING = re.compile(r"\.(tmp|part|lock|dirty)(\W[^/]*)?$|/(heartbeat\.txt|pulse-state\.txt|pending-text\.json\.bak)$")


def watch(kov, notes, stretches=""):
    """From now on, every byte that a command of `kov` writes to any file is also kept in the folder `notes`."""
    kov.env |= {
        "LD_PRELOAD": tool("libintruder.so"),
        "INTRUDER_SPOOL": str(notes / "spool"),
        "INTRUDER_STRETCH": str(stretches),
    }
    return kov


def written_bytes(kov):
    with open(kov.env["INTRUDER_SPOOL"], "rb") as spool:
        return spool.read()


def run_traced(kov, arguments, fault=None, at=None):
    """The outcome of a command, whatever its status, and its calls. The fault strikes change number `at`."""
    trace = kov.data.parent / "trace"
    trace.write_text("")
    settings = {"INTRUDER_TRACE": str(trace), "INTRUDER_FAULT": fault, "INTRUDER_AT": fault and str(at)}
    outcome = kov.run(*arguments, status=None, env=settings)
    lines = trace.read_text().replace(str(kov.data.parent), "").splitlines()
    return outcome, [Call(*line.split("\t")) for line in lines]


def changes(calls):
    return [call for call in calls if call.kind != "print"]


def published_name(call):
    """The lasting name that the call brings into being, if any."""
    name = {"rename": call.new_name, "mkdir": call.path, "create": call.inode == "0" and call.path}.get(call.kind)
    return name if name and not FLEETING.search(name) else None


def flush_order_faults(calls):
    """What a power cut could undo. It keeps only what was flushed, and a file's name is flushed with its folder.

    A file is flushed before the rename that publishes it. All that is published or appended is flushed before the next
    file is published, which may build on it, and before the program says anything or ends.
    """
    faults, unflushed, owed = [], set(), {}

    def fall_due(occasion):
        faults.extend(f"{what} is not flushed before {occasion}" for what in owed.values())
        owed.clear()

    shredded = {call.path for call in calls if call.kind == "unlink"}
    for call in calls:
        name = published_name(call)
        if call.result == "struck":
            # After a failure the program reports one, or goes on without that file. The states show which was right.
            owed.clear()
        elif call.result == "failed":
            continue
        elif call.kind == "print":
            fall_due("the next output")
        elif call.kind in ("write", "resize"):
            unflushed.add(call.inode)
            if not FLEETING.search(call.path) and call.path not in shredded and call.kind == "write":
                owed[call.inode] = call.path
        elif call.kind == "flush":
            unflushed.discard(call.inode)
            owed.pop(call.inode, None)
            owed.pop(call.path.rstrip("/"), None)
        elif name:
            if call.kind == "rename" and call.inode in unflushed:
                faults.append(f"{call.path} is not flushed before it becomes {name}")
            # Threads store bodies side by side, and none of those builds on another.
            if call.kind == "rename" and "/texts/" not in name:
                fall_due(f"{name} is published")
            owed[os.path.dirname(name).rstrip("/")] = f"the folder of {name}"
    fall_due("the end")
    return faults


@functools.lru_cache(maxsize=256)
def one_time_key(digits):
    seal = json.loads(bytes(json.loads(digits)))
    return seal.get("xmss_sig") and (bytes(seal["xmss_root"]).hex(), seal["xmss_sig"]["index"])


def reused_indices(written):
    """The one-time keys that made two different signatures, among the seals that were ever on their way to a file."""
    seals = set(re.findall(rb"\[123,34,97,108,103,34,[\d,]*\]", written))  # Each starts with {"alg".
    uses = Counter(filter(None, map(one_time_key, seals)))
    assert uses, "no seal was seen"
    return [key for key, count in uses.items() if count > 1]
