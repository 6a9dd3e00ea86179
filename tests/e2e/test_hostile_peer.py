"""A real listener under the attacks of tests/tools/hostile_peer.cpp, watched from outside."""

import os
import re
import subprocess
import time
from pathlib import Path

import pytest
from harness import tool, wait_until

MB = 1_000_000
SESSIONS = 32
# The main thread, the heartbeat, and the workers that verify blocks.
MAX_THREADS = SESSIONS + 4 + os.cpu_count()
MAX_DISK_GROWTH = 1 * MB

# The attack, its count in the short form and in the long, and the most memory it may cost.
ATTACKS = [
    ("flood", 3, 100, 100 * MB),
    ("trickle", 0, 1, 50 * MB),
    ("largest-messages", 1, 12, 400 * MB),
    ("invalid-blocks", 48, 2_400, 100 * MB),
    ("heavy-branch", 40, 600, 120 * MB),
    ("respelled-blocks", 64, 600, 120 * MB),
    ("long-branch", 600, 5_000, 100 * MB),
    ("litter", 20, 1_000, 50 * MB),
]


def usage(process, field):
    return int(re.search(rf"^{field}:\s*(\d+)", Path(f"/proc/{process.pid}/status").read_text(), re.MULTILINE)[1])


def disk_use(kov):
    return sum(map(len, kov.snapshot().values()))


def attack_and_count_threads(listener, attack, count):
    with subprocess.Popen([tool("hostile_peer"), listener.address, attack, str(count)]) as attacker:
        threads = 0
        while attacker.poll() is None:
            threads = max(threads, usage(listener.process, "Threads"))
            time.sleep(0.01)
    assert attacker.returncode == 0
    return threads


def serves_an_honest_peer(kov, listener, twin):
    """The twin has the listener's keys and a heavier branch, which has to get through the pool of side blocks."""
    newcomer = kov.another("newcomer")
    wait_until(lambda: newcomer.run("net-sync", "--peer", listener.address, status=None).status == 0, "a free session")
    assert newcomer.json("net-public") == kov.json("net-public")
    twin.run("net-push", "--peer", listener.address)
    assert kov.json("net-public") == twin.json("net-public")


@pytest.fixture
def forked(kov):
    """The program on four blocks, and its twin, which shares three of them and has five."""
    twin = kov.another("twin").fill_from(kov.make_chain(3).data)
    return kov.make_chain(1, spacing=61), twin.make_chain(2)


@pytest.mark.parametrize("attack, short, long, max_memory", ATTACKS, ids=[row[0] for row in ATTACKS])
def test_the_listener_stays_within_bounds_and_serves_afterwards(forked, soak, attack, short, long, max_memory):
    kov, twin = forked
    listener = kov.serve()
    tip, disk, start, count = kov.json("net-public"), disk_use(kov), time.monotonic(), long if soak else short
    threads = attack_and_count_threads(listener, attack, count)
    memory, growth = usage(listener.process, "VmHWM") * 1024, disk_use(kov) - disk
    print(f"{attack} {count}: {time.monotonic() - start:.0f} s, {memory // MB} MB, {threads} threads, {growth} bytes written")

    assert memory <= max_memory and threads <= MAX_THREADS and growth <= MAX_DISK_GROWTH
    assert kov.json("net-public") == tip
    serves_an_honest_peer(kov, listener, twin)
    wait_until(lambda: len(os.listdir(f"/proc/{listener.process.pid}/fd")) < 10, "the sessions to end")


@pytest.mark.threads
def test_attacks_at_once_leave_room_for_an_honest_peer(forked, soak):
    kov, twin = forked
    listener = kov.serve()
    counts = {"invalid-blocks": 16, "long-branch": 20, "litter": 4, "respelled-blocks": 1}
    commands = [[tool("hostile_peer"), listener.address, name, str(n * (10 if soak else 1))] for name, n in counts.items()]
    attackers = [subprocess.Popen(command) for command in 2 * commands]
    try:
        serves_an_honest_peer(kov, listener, twin)
    finally:
        statuses = [attacker.wait() for attacker in attackers]
    assert not any(statuses)
    attack_and_count_threads(listener, "flood", 1)
    assert listener.process.poll() is None
