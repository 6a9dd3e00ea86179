"""`miner join` and `miner drain` against a real seed. Its chain lies in the past, so no block is waited for."""

import json

import pytest
from funds import FUNDED_BLOCKS, PASSWORD, REWARD, address_of, fields, make_funded_folder
from harness import LINUX_PROGRAM, free_address, is_listening, wait_until


def serve(kov):
    address = free_address()
    kov.start("net-serve", "--addr", address)
    wait_until(lambda: is_listening(address), "the seed")
    return address


def balance(kov, slot):
    return kov.json("--wallet", slot, "wallet", "balance")["balance"]


def admit(seed, newcomer, payout):
    offer = seed.data.parent / "offer.json"
    newcomer.run("sealer", "offer", "--address", payout, "--file", offer)
    seed.run("sealer", "add", "--file", offer)
    seed.make_chain(1)


def join(kov, peer, blocks):
    return kov.run("--wallet", "digger", "miner", "join", "--peer", peer, "--blocks", blocks).out


@pytest.mark.wine
@pytest.mark.threads
def test_an_admitted_sealer_mines_with_the_seed_and_shares_the_reward(kov, shared_folder):
    kov.env["KOV_WALLET_PASS"] = PASSWORD
    seed = kov.another("seed", LINUX_PROGRAM).fill_from(shared_folder("funded", make_funded_folder))
    admit(seed, kov, address_of(seed, "bob"))
    peer = serve(seed)

    out = join(kov, peer, 2)
    assert fields(out)["payment_address"] == address_of(kov, "digger")
    assert f"synced {FUNDED_BLOCKS + 1} blocks from {peer}. chain tip {FUNDED_BLOCKS + 1} is on disk\n" in out
    assert out.count(f"mined miner_base={REWARD // 2} sealer_base={REWARD // 2} ") == 2
    assert out.endswith(f"pushed height {FUNDED_BLOCKS + 3}\n")
    assert kov.json("net-public") == seed.json("net-public")
    assert balance(kov, "digger") == balance(seed, "bob") == REWARD

    refused = kov.run("--wallet", "digger", "miner", "join", "--peer", peer, "--pass", "wrong", status=2)
    assert refused.err == "wallet password was not accepted\n"


@pytest.mark.parametrize("seed_blocks, own_blocks", [(3, 1), (1, 3), (2, 2)])
def test_sealers_that_mined_apart_agree_on_the_heavier_branch(funded, seed_blocks, own_blocks):
    other = funded.another("other")
    admit(funded, other, address_of(funded, "bob"))
    peer = serve(funded)
    other.run("net-sync", "--peer", peer)
    funded.make_chain(seed_blocks, spacing=61)
    other.make_chain(own_blocks)

    join(other, peer, 1)
    assert other.json("net-public") == funded.json("net-public")
    assert funded.json("status")["height"] == FUNDED_BLOCKS + 1 + max(seed_blocks, own_blocks) + 1


def test_a_sealer_restored_from_shares_still_gets_its_half(funded, tmp_path):
    lost, heir = funded.another("lost"), funded.another("heir")
    admit(funded, lost, address_of(funded, "bob"))
    lost.run("sealer", "shares", "--k", 2, "--n", 2, "--dir", tmp_path / "shares")
    peer = serve(funded)
    heir.run("net-sync", "--peer", peer)
    heir.run("sealer", "combine", *(tmp_path / "shares").iterdir())

    join(heir, peer, 1)
    assert balance(funded, "bob") == REWARD // 2
    assert json.loads((heir.data / "authority.json").read_text())["xmss_index"] == 0


def test_a_miner_that_cannot_go_on_says_why_and_heeds_a_kick(funded):
    peer, stranger = free_address(), funded.another("stranger")
    miner = stranger.start("miner", "join", "--peer", peer)
    miner.wait_for(f"miner join peer={peer} wallet=default blocks=forever")
    miner.wait_for("not mining: sync failed: ")
    (stranger.data / "kick").touch()
    miner.wait_for("kick: ")
    assert not (stranger.data / "kick").exists()

    funded.start("net-serve", "--addr", peer)
    miner.wait_for("mine failed (consensus: seal is not from a live sealer).")
    assert stranger.json("net-public") == funded.json("net-public")


def test_drain_says_whether_the_queue_is_clear(funded):
    assert funded.run("miner", "drain", "--peer", free_address()).out == "text queue is clear\n"
    seed = funded.another("seed").fill_from(funded.data)

    # With room for one text a block, the sender's command leaves some queued.
    funded.run("caps", "set", "--text-batch", 1, "--packs", 1)
    funded.make_chain(1)
    both = ["--to", address_of(funded, "bob"), "--to", address_of(funded, "alice")]
    funded.run("--wallet", "alice", "wallet", "text", *both, "--text", "queued")
    unheard = funded.another("unheard").fill_from(funded.data).run("miner", "drain", "--peer", free_address(), status=1)
    assert "text batch sealed but the seed did not take it yet: " in unheard.out
    assert unheard.err == "Error: text queue is still waiting\n"

    height = FUNDED_BLOCKS + 3
    assert funded.run("miner", "drain", "--peer", serve(seed)).out.splitlines() == [
        f"text batch height={height} texts=1 still_queued=0",
        f"text batch pushed height={height}",
        "text queue is clear",
    ]
    assert '"body":"queued"' in seed.run("--wallet", "bob", "wallet", "inbox").out
