import hashlib
import json
import struct
from concurrent.futures import ThreadPoolExecutor

import pytest

REWARD = 500_000_000


def policy_of(status):
    return status["mode"], status["day"], status["envelope_bps"], status["hodl_armed"]


@pytest.mark.wine
def test_a_new_folder_is_initialized_and_then_only_read(kov):
    first, status = kov.run("init").out.splitlines()
    assert first == f"initialized {kov.data}"
    root = json.loads(status)["root"]
    assert status == (
        '{"day":0,"envelope_bps":1000,"height":0,"hodl_armed":false,"mempool":0,"mint_blocks":0,"minted_base":0,'
        '"mode":"Baseline","net":"lab","notes":0,"nullifiers":0,"picture_plain":3145728,"profile":"RailV1",'
        f'"root":"{root}","spend":"KOS3","spends":0,"texts":0,"video_plain":2097152}}'
    )
    before = kov.snapshot()
    traced = kov.run("status", env={"KOV_TRACE_OPEN": "1"})
    assert traced.out == status + "\n"
    stages = [line.split(":")[0] for line in traced.err.splitlines() if line.startswith("open ")]
    assert (len(stages), stages[0], stages[-1]) == (8, "open ledger loaded", "open expired text pruned")
    assert kov.snapshot() == before


def test_modes_and_days(kov):
    assert policy_of(kov.json("mode", "open", "--denom", 7)) == ("Open", 0, 10000, False)
    assert json.loads((kov.data / "ledger.json").read_text())["open_pressure_denom"] == 7
    assert policy_of(kov.json("tick-day")) == ("Baseline", 0, 1000, False)
    assert policy_of(kov.json("mode", "hodl")) == ("Hodl", 0, 1000, True)
    with ThreadPoolExecutor() as pool:
        days = sorted(status["day"] for status in pool.map(kov.json, ["tick-day"] * 6))
    assert days == [1, 2, 3, 4, 5, 6]
    assert policy_of(kov.json("mode", "recovery")) == ("Recovery", 0, 1000, False)
    kov.run("mode", "hodl", "--armed", "false", status=2)
    assert policy_of(kov.json("mode", "baseline")) == ("Baseline", 0, 1000, False)

    rails = struct.pack("<6Q", 1000, 1000, 1000, 300, 100, 800)
    assert kov.json("policy")["rail_hash"] == hashlib.blake2s(b"KOV_RAIL_V1" + rails).hexdigest()


def test_the_public_summary_follows_the_network(kov):
    summary = kov.json("--net", "testnet", "net-public")
    assert (summary["net"], summary["link_magic"], summary["genesis"], summary["tip"]) == ("testnet", "KOVLINKT", "", "")


def test_a_chain_is_reported_and_its_damage_too(kov):
    log = kov.data / "blocks.json.log"
    kov.make_chain(11)
    if not log.exists():  # Blocks differ a little in size, and so do the heights at which the log is folded.
        kov.make_chain(1)
    blocks = json.loads((kov.data / "blocks.json").read_text())
    tip = json.loads(log.read_text().splitlines()[-1])["header"]
    height = len(blocks) + len(log.read_text().splitlines())
    status, summary = kov.json("status"), kov.json("net-public")
    assert (status["height"], status["notes"], status["minted_base"]) == (height, height, height * REWARD)
    assert status["root"] == summary["root"] == bytes(tip["state_root"]).hex()
    assert summary["genesis"] == bytes(blocks[1]["header"]["parent_hash"]).hex()

    whole = log.read_text()
    log.write_text(whole + whole[:1000])
    assert kov.json("status") == status

    log.write_text(whole.replace(f'"timestamp":{tip["timestamp"]}', f'"timestamp":{tip["timestamp"] + 1}'))
    before = kov.snapshot()
    assert kov.error("status").startswith("consensus: seal refused: ")
    assert kov.snapshot() == before


def test_processes_that_mine_one_folder_lose_no_block_and_share_no_index(kov):
    with ThreadPoolExecutor() as pool:
        list(pool.map(kov.make_chain, [8] * 3))
    status = kov.json("status")
    assert (status["height"], status["notes"]) == (24, 24)

    log = kov.data / "blocks.json.log"
    blocks = json.loads((kov.data / "blocks.json").read_text())
    blocks += map(json.loads, log.read_text().splitlines() if log.exists() else [])
    indices = [json.loads(bytes(block["authority_seal"]))["xmss_sig"]["index"] for block in blocks]
    assert len(set(indices)) == 24
    assert json.loads((kov.data / "authority.json").read_text())["xmss_index"] > max(indices)
