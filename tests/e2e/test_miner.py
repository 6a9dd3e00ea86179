"""Mining on one computer, and the simulation. All but the first two tests start from a chain in the past."""

import json
import subprocess

import pytest
from funds import FUNDED_BLOCKS, PASSWORD, REWARD, address_of, fields
from harness import LINUX_PROGRAM, ROOT


@pytest.fixture
def kov(kov):
    kov.env["KOV_WALLET_PASS"] = PASSWORD
    return kov


def answer(outcome):
    return json.loads(outcome.out.splitlines()[-1])


def stored(kov, name):
    return json.loads((kov.data / name).read_text())


def balance(kov, slot):
    return kov.json("--wallet", slot, "wallet", "balance")["balance"]


def pay_bob(kov, value):
    kov.run("--wallet", "alice", "wallet", "send", "--to", address_of(kov, "bob"), "--value", value)


def test_the_tour():
    """The one journey from an empty folder by the real clock, with its two waits of a minute."""
    tour = subprocess.run([ROOT / "tools/tour.sh", *LINUX_PROGRAM], capture_output=True, text=True, timeout=600)
    assert tour.returncode == 0, tour.stdout + tour.stderr
    assert "Both nodes are at the same tip" in tour.stdout


@pytest.mark.wine
def test_mine_pay_and_mine_again(kov):
    """The start of the tour, line by line. The second block is a minute after the first."""
    kov.run("init")
    created = kov.run("miner", "new-wallet", "--wallet", "alice")
    assert len(fields(created.out)["WRITE_DOWN_PHRASE_ONCE"].split()) == 48
    assert answer(created)["payout_address"] == address_of(kov, "alice")
    assert stored(kov, "economy.json")["difficulty_bits"] == stored(kov, "miner.json")["difficulty_bits"] == 16
    kov.run("--wallet", "bob", "wallet", "new")

    lines = kov.run("miner", "run", "--blocks", 1, "--power", 0).out.splitlines()
    assert lines[:2] == [
        "miner run connected=true power=1 payout=alice reward=500000000 difficulty=16 blocks=1",
        "mining height=1 difficulty_bits=18 power=1 payout=alice",
    ]
    work = lines[2].split("work=")[1]
    assert int(work, 16) < 1 << (256 - 18)
    assert lines[3:6] == [
        f"scan ok slot=alice notes=1 balance={REWARD}",
        f"mined miner_base={REWARD} sealer_base=0 phase=fast height=1 work={work} "
        f"to={address_of(kov, 'alice')[:48]} supply={REWARD}/9993240000000000",
        f"payout_balance={REWARD} blocks_found=1 last_paid={REWARD}",
    ]
    settings = {"economy": stored(kov, "economy.json"), "miner": stored(kov, "miner.json")}
    assert json.loads(lines[6]) == settings | {"connected": True, "mined_this_session": 1, "ok": True}

    pay_bob(kov, 1_000_000)
    kov.run("miner", "run", "--blocks", 1)
    assert balance(kov, "bob") == 1_000_000
    assert kov.json("miner", "status")["payout_balance"] == 2 * REWARD - 1_000_000


def test_the_ninth_of_nine_payments_arrives(funded):
    for _ in range(9):
        pay_bob(funded, 1000)
    assert funded.json("status")["mempool"] == 9
    funded.run("miner", "connect", "--address", address_of(funded, "alice"))
    without_password = {"KOV_WALLET_PASS": None}
    assert "payout=(external)" in funded.run("miner", "run", "--blocks", 1, env=without_password).out
    assert funded.json("status")["mempool"] == 1
    funded.run("miner", "run", "--blocks", 1, env=without_password)
    assert balance(funded, "bob") == 9000
    assert balance(funded, "alice") + 9000 == (FUNDED_BLOCKS + 2) * REWARD


def test_a_queue_that_outgrows_the_cap_raises_it(funded):
    funded.run("caps", "set", "--spend-txs", 1)
    funded.make_chain(1)
    assert funded.json("caps", "show")["live"]["spend_txs"] == 1
    pay_bob(funded, 1)
    pay_bob(funded, 2)
    funded.run("miner", "connect", "--wallet", "bob")
    funded.run("miner", "run", "--blocks", 1)
    assert stored(funded, "traffic-caps.json")["pending"]["live"]["spend_txs"] == 8


def test_a_wrong_password_costs_one_try_and_no_block(funded):
    funded.run("miner", "connect", "--wallet", "bob")
    outcome = funded.run("miner", "run", "--blocks", 2, "--pass", "wrong")
    warning = "warning: the block is stored, but wallet 'bob' was not scanned: wrong passphrase or corrupt keystore"
    assert outcome.err.splitlines() == [warning] * 2
    assert answer(outcome)["miner"]["total_rewarded"] == 2 * REWARD
    assert funded.json("miner", "status", env={"KOV_WALLET_PASS": None})["payout_balance"] is None


def test_a_refused_command_changes_no_setting(funded):
    assert funded.error("miner", "run").startswith("no wallet connected. Run: miner connect")
    funded.run("miner", "connect", "--wallet", " alice ", "--difficulty", 20)
    funded.run("miner", "economy", "--reward", 7, "--mine-only")
    settings = stored(funded, "miner.json"), stored(funded, "economy.json")
    assert (settings[0]["payout_wallet"], settings[0]["difficulty_bits"]) == ("alice", 20)
    assert (settings[1]["reward_per_block"], settings[1]["difficulty_bits"]) == (7, 18)

    bob, no_password = address_of(funded, "bob"), {"KOV_WALLET_PASS": None}
    for arguments, env, message in [
        (["connect"], None, "connect requires --wallet <slot> or --address KOV..."),
        (["connect", "--wallet", "bob"], no_password, "--pass required when connecting a local --wallet slot"),
        (["connect", "--wallet", "x"], None, "wallet 'x' not found. Create it first: miner new-wallet --wallet x"),
        (["connect", "--address", "bob"], None, "address must start with KOV"),
        (["connect", "--address", bob, "--wallet", "bob"], no_password, "--pass required to bind local --wallet"),
        (["connect", "--address", bob, "--wallet", "x"], None, "wallet 'x' not found"),
        (["connect", "--address", bob, "--wallet", "alice"], None, "local wallet 'alice' address does not match"),
        (["new-wallet", "--wallet", "bob"], None, "wallet slot 'bob' already exists. Use: miner connect --wallet bob"),
        (["run"], no_password, "--pass required when payout is a local wallet slot"),
        (["economy", "--max-supply", 0], None, "mine-only economy refuses unlimited max_supply"),
        (["sealer", "--address", "bob"], None, "address must start with KOV"),
        (["race", "--wallets", "bob", "--difficulty", 29], None, "mine-only difficulty_bits must be 1..=28, got 29"),
        (["race", "--wallets", " , "], None, "miner race needs --wallets a,b,c"),
    ]:
        assert funded.error("miner", *arguments, env=env).startswith(message)
        assert (stored(funded, "miner.json"), stored(funded, "economy.json")) == settings

    funded.run("--wallet", "alice", "wallet", "disconnect")
    assert funded.error("miner", "run").startswith("wallet 'alice' is not connected to the network.")
    (funded.data / "wallets/alice/keystore.json").unlink()
    funded.run("--wallet", "alice", "wallet", "new")
    refusal = funded.error("miner", "run", "--blocks", 1)
    assert refusal.startswith("wallet 'alice' is not connected to the network."), "the lost wallet must not be paid"
    assert funded.json("miner", "economy", "--mine-only", "false", "--difficulty", 0)["economy"]["mine_only"] is False


def test_the_sealer_stays_while_a_fee_is_due_or_waiting(funded):
    bob = address_of(funded, "bob")
    assert funded.json("miner", "sealer", "--address", f" {bob}\n")["sealer"] == bob
    funded.run("media-fee", "set", "--video", "0.01")
    assert funded.error("miner", "sealer") == "turn media fees to free before clearing the sealer"
    funded.run("media-fee", "set")
    assert funded.json("miner", "sealer")["sealer"] == stored(funded, "economy.json")["sealer_address"] == ""


def test_a_race_is_run_at_no_less_than_the_chain_demands(funded):
    outcome = funded.run("miner", "race", "--wallets", "alice, bob", "--blocks", 4, "--difficulty", 1, "--power", "bob=2")
    assert f"race height={FUNDED_BLOCKS + 1} difficulty=18 miners=2\n" in outcome.out
    report = answer(outcome)
    assert (report["mode"], report["blocks_raced"], sum(report["wins"].values())) == ("competitive_hashrate_race", 4, 4)
    assert report["paid"] == {slot: wins * REWARD for slot, wins in report["wins"].items()}
    assert report["balances"]["bob"] == report["paid"].get("bob", 0)
    assert sum(report["balances"].values()) == (FUNDED_BLOCKS + 4) * REWARD


def test_the_simulation(kov):
    assert kov.error("sim", "mine", "--reward", 0) == "reward must be > 0"
    assert not (kov.data / "economy.json").exists()
    assert kov.error("sim", "mine") == "sim mine needs connected wallets (sim spawn / wallet new first)"
    spawned = kov.run("sim", "spawn", "--count", 1, "--faucet", 5).out
    assert spawned.startswith("faucet ignored. Coins come from mining.\nspawned slot=w0 address_id=")
    assert kov.error("sim", "round") == "sim round needs >=2 connected wallets in mesh.json"
    assert kov.error("sim", "spawn").startswith("wallet already exists at ")
    kov.run("--wallet", "w07", "wallet", "new")
    kov.run("sim", "add")
    slots = ["w0", "w07", "w8"]
    assert kov.json("sim", "status") == {"mesh": stored(kov, "mesh.json"), "slots": slots}

    for slot in slots:
        kov.make_chain(1, to=address_of(kov, slot))

    # Whoever edits the registry must not be paid for it.
    mesh = stored(kov, "mesh.json")
    for wallet in mesh["wallets"]:
        wallet["payment_address"] = wallet["payment_address"][:-64] + "07" * 32
    (kov.data / "mesh.json").write_text(json.dumps(mesh))
    round = kov.run("sim", "round", "--value", 777)
    assert round.out.count("sent=777") == 3
    assert answer(round) == {"balances": dict.fromkeys(slots, REWARD)}

    report = answer(kov.run("sim", "mine", "--ticks", 2))
    assert report["balances"] == {slot: REWARD + report["paid"].get(slot, 0) for slot in slots}
    assert (sum(report["paid"].values()), kov.json("status")["spends"]) == (2 * REWARD, 3)


def test_hooks_reports_with_and_without_the_keys(funded):
    funded.run("miner", "connect", "--wallet", "bob")
    for peer in ["a:1", "b:1"]:
        funded.run("net-link", "--peer", peer, "--id", "01" * 32)
    report = funded.json("miner", "hooks")
    assert report["link"]["this_id"] in funded.run("net-link").out.split()
    assert (report["height"], report["link"]["pins"], report["link"]["distinct_pins"]) == (FUNDED_BLOCKS, 2, 1)
    assert (report["miner"]["count"], report["miner"]["payout_wallet"]) == (1, "bob")
    assert (report["sealer"]["live"], report["sealer"]["this_machine"], report["mix"]["hops"]) == (1, True, 0)

    spoilt = funded.another("spoilt").fill_from(funded.data)
    (spoilt.data / "link-pins.json").write_text("{")
    (spoilt.data / "link-allow.json").mkdir()
    assert spoilt.json("miner", "hooks")["link"] == report["link"] | {"pins": 0, "distinct_pins": 0}

    door = {"KOV_APP_PASS": "door", "KOV_APP_PASS_AGAIN": "door"}
    funded.run("app-lock", "set", env=door)
    assert funded.json("miner", "hooks", env=door) == report
    before = funded.snapshot()
    report["link"]["this_id"], report["sealer"]["this_machine"] = "", False
    assert funded.json("--net", "testnet", "miner", "hooks") == report
    assert funded.snapshot() == before
    funded.error("miner", "hooks", env={"KOV_APP_PASS": "typo"})


def test_hooks_binds_a_new_folder_to_the_net_named(kov):
    kov.json("--net", "testnet", "miner", "hooks")
    assert kov.json("--net", "testnet", "status")["net"] == "testnet"
