"""A listener, a miner, two paying wallets and a texting one work on one folder at once, each a process of its own."""

import json
from concurrent.futures import ThreadPoolExecutor

import pytest
from funds import FUNDED_BLOCKS, REWARD, address_of, mine
from harness import wait_until

PAYERS = {"alice": 1_000_000, "bob": 2_000_000}
BOBS_BLOCKS = 6


def wallet(kov, slot, *arguments):
    return kov.run("--wallet", slot, "wallet", *arguments).out


def bodies(kov):
    return {path.name for path in (kov.data / "texts").rglob("*.json")}


def inbox(kov, slot):
    rows = [line.split("=", 1) for line in wallet(kov, slot, "inbox").splitlines()]
    return sorted(json.loads(row)["body"] for kind, row in rows if kind == "TEXT_ROW")


def has_queued_spends(kov):
    mempool = kov.data / "mempool.json"
    return mempool.exists() and json.loads(mempool.read_bytes()) != []


def race(kov, rounds):
    """Gives the amounts that were paid to carol and the texts that she sent to bob."""
    listener, follower = kov.serve(), kov.another(f"{kov.data.name}-follower")
    carol, bob = address_of(kov, "carol"), address_of(kov, "bob")
    amounts = {payer: [base + i for i in range(rounds)] for payer, base in PAYERS.items()}
    texts = [f"text {i}" for i in range(rounds)]

    def pay(payer):
        for amount in amounts[payer]:
            wallet(kov, payer, "send", "--to", carol, "--value", amount)

    def text():
        for line in texts:
            wallet(kov, "carol", "text", "--to", bob, "--text", line)

    with ThreadPoolExecutor(5) as pool:
        users = [pool.submit(text), *(pool.submit(pay, payer) for payer in PAYERS)]

        def all_done():
            return all(user.done() for user in users)

        # Every block uses up ten minutes of the time that the chain lags, so the miner makes none for nothing.
        def mine_what_is_queued():
            while wait_until(lambda: has_queued_spends(kov) or all_done()) and has_queued_spends(kov):
                kov.run("miner", "run", "--blocks", 1, env={"KOV_WALLET_PASS": None})

        def follow():
            while not all_done():
                follower.run("net-sync", "--peer", listener.address)

        for job in [*users, pool.submit(mine_what_is_queued), pool.submit(follow)]:
            job.result()

    follower.run("net-sync", "--peer", listener.address)
    assert follower.json("net-public") == kov.json("net-public")
    assert bodies(follower) == bodies(kov)
    return sorted(sum(amounts.values(), [])), texts


@pytest.mark.threads
def test_all_that_was_acknowledged_arrives_once(funded, soak):
    wallet(funded, "carol", "new")
    mine(funded, "bob", BOBS_BLOCKS)
    funded.run("miner", "connect", "--address", address_of(funded, "alice"))

    for attempt in range(8 if soak else 1):
        kov = funded.another(f"race{attempt}").fill_from(funded.data)
        amounts, texts = race(kov, 6 if soak else 3)
        assert sorted(entry["value"] for entry in kov.json("--wallet", "carol", "wallet", "history")) == amounts
        assert inbox(kov, "bob") == texts

        mined = FUNDED_BLOCKS + BOBS_BLOCKS + json.loads((kov.data / "miner.json").read_text())["blocks_found"]
        held = sum(kov.json("--wallet", slot, "wallet", "balance")["balance"] for slot in [*PAYERS, "carol"])
        assert held == mined * REWARD
