"""Four sealers under random kills, restarts and partitions. tests/tools/small_network.cpp runs them and judges them."""

import json
import subprocess
from collections import Counter

import pytest
from harness import tool

SHORT_STEPS, LONG_STEPS, LONG_RUNS = 80, 400, 4


@pytest.mark.parametrize("seed", [1, 2])
def test_the_network_agrees_once_it_has_healed(seed, soak):
    seeds, steps = (range(100 * seed, 100 * seed + LONG_RUNS), LONG_STEPS) if soak else ([seed], SHORT_STEPS)
    happened = Counter()
    for run in seeds:
        ended = subprocess.run([tool("small_network"), str(run), str(steps)], capture_output=True, text=True)
        assert ended.returncode == 0, f"small_network {run} {steps}\n{ended.stderr}"
        print(f"seed {run}, {steps} steps: {ended.stdout}", end="")
        happened.update(json.loads(ended.stdout))
    assert happened["fork switches"] > 0, "a run without a fork shows little"
