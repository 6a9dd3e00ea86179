"""The wallet commands, with real keystores, proofs and blocks."""

import hashlib
import json
import re
from concurrent.futures import ThreadPoolExecutor

import pytest
from funds import FUNDED_BLOCKS, PASSWORD, PINNED_WORDS, REWARD, address_of, fields, mine
from harness import wait_until

NOTE_CAP = REWARD // 10


@pytest.fixture
def kov(kov):
    kov.env["KOV_WALLET_PASS"] = PASSWORD
    return kov


def wallet(slot, *arguments):
    return ("--wallet", slot, "wallet", *arguments)


def balance(kov, slot):
    return kov.json(*wallet(slot, "balance"))["balance"]


def pay(kov, payer, payee, *arguments):
    return wallet(payer, "send", "--to", address_of(kov, payee), *arguments)


def queued(kov):
    return json.loads((kov.data / "mempool.json").read_text())


def with_short_mlkem_key(address):
    """The same address with one byte less of its ML-KEM key, and a length that says so."""
    start = len("KOV03") + 2 * 32
    assert address[start : start + 4] == (1184).to_bytes(2, "little").hex()
    key = address[start + 4 : start + 4 + 2 * 1183]
    return address[:start] + (1183).to_bytes(2, "little").hex() + key + address[start + 4 + 2 * 1184 :]


@pytest.mark.wine
def test_the_pinned_phrase_restores_the_pinned_address(kov):
    restored = fields(kov.run("wallet", "restore", env={"KOV_WALLET_SEED": PINNED_WORDS}).out)
    assert restored["address_id"] == "adc323d391968ab57751931945ecb8aed43cd66be98564910e1537218e01b2ec"
    assert hashlib.sha256(restored["payment_address"].encode()).hexdigest() == "8184b60b1329d3810fdcbe8f9cd9c351e5da7d79087eb11fd3305f8317cd1abd"
    assert kov.run("wallet", "address").out == restored["payment_address"] + "\n"


@pytest.mark.wine_only
def test_a_device_is_no_slot(kov):
    for slot in ("nul", " COM1 "):
        assert kov.error(*wallet(slot, "new")) == "wallet slot must be [A-Za-z0-9_-] and not a device name"


def test_a_wallet_from_creation_to_deletion(kov):
    assert kov.run("wallet", "list").out == '{"slots":[]}\n'
    assert kov.error("wallet", "new", "--pass", "") == "need a password"
    keystore = kov.data / "wallets/ann/keystore.json"
    out = kov.run(*wallet("ann", "new")).out
    assert re.fullmatch(
        f"wallet created slot=ann at {re.escape(str(keystore))}\n"
        "address_id=[0-9a-f]{64}\nowner_tag=[0-9a-f]{64}\npayment_address=KOV03[0-9a-f]{11532}\n"
        "WRITE_DOWN_PHRASE_ONCE=[A-Z]+( [A-Z]+){47}\nWRITE_DOWN_BACKUP_ONCE=kovphrase1:0100[0-9a-f]{136}\n"
        "note: write the words .*\nnote: the words do nothing .*\nconnected slot=ann mesh_count=1\n",
        out,
    )
    created = fields(out)
    assert keystore.stat().st_mode & 0o777 == 0o600
    stored = json.loads(keystore.read_text())
    assert keystore.read_text() == json.dumps(stored, indent=2)
    assert (stored["kdf"], stored["owner_tag_hex"]) == ("argon2id_m65536_t3_p1", created["owner_tag"])
    assert kov.error(*wallet("ann", "new")) == f"wallet already exists at {keystore}"

    words, text = kov.run(*wallet("ann", "backup")).out.splitlines()[:2]
    assert words.startswith("WRITE_DOWN_PHRASE=") and text != created["WRITE_DOWN_BACKUP_ONCE"]
    copy = kov.run(*wallet("copy", "restore", "--seed", text, "--no-connect")).out
    assert fields(copy)["payment_address"] == created["payment_address"] and copy.endswith("(UTC).\n")

    line, registry = kov.run(*wallet("copy", "connect")).out.split("\n", 1)
    assert line == f"connected slot=copy address_id={created['address_id']}"
    assert registry == (kov.data / "mesh.json").read_text() + "\n"
    assert kov.run(*wallet("copy", "disconnect")).out.startswith("disconnected slot=copy\n{\n")
    assert kov.run(*wallet("ann", "delete")).out == '{"deleted":"ann","ok":true}\n'
    assert kov.json("wallet", "list") == {"slots": ["copy"]}
    assert json.loads((kov.data / "mesh.json").read_text()) == {"version": 1, "wallets": []}


def test_changing_the_password_keeps_the_keys(funded):
    address = address_of(funded, "alice")
    assert funded.error(*wallet("alice", "password", "--new", PASSWORD)) == "new password must be different"
    assert funded.error(*wallet("alice", "password", "--new", "")) == "need a password"
    watch = funded.start(*wallet("alice", "watch", "--every", 0))
    watch.wait_for("watch ready")

    changed = funded.run(*wallet("alice", "password"), env={"KOV_WALLET_PASS_NEW": "new"}).out
    wait_until(lambda: watch.lines.count("watch retry") >= 3)
    slot = funded.data / "wallets/alice"
    assert json.loads((slot / "unlock.json").read_text())["fails"] == 1, "the watch tried the old password again"

    assert funded.run(*wallet("alice", "address", "--pass", "new")).out == address + "\n"
    assert sorted(path.name for path in slot.iterdir()) == ["keystore.json", "two_path.json"]
    words = fields(changed)["WRITE_DOWN_PHRASE_ONCE"]
    assert funded.error("wallet", "restore", "--seed", words) == "wrong passphrase or corrupt phrase"
    assert fields(funded.run("wallet", "restore", "--seed", words, "--pass", "new").out)["payment_address"] == address


@pytest.mark.wine
def test_deleting_the_payout_wallet_stops_the_miner_paying_it(funded):
    settings = funded.data / "miner.json"
    counters = "reward_per_block difficulty_bits blocks_found total_rewarded total_hashes last_block_height last_nonce"
    rest = {"version": 2, "last_work_hash_hex": "", **dict.fromkeys(counters.split(), 18)}
    paying = json.dumps({"connected": True, "payout_wallet": "alice", "payout_address": "KOV03", **rest})
    settings.write_text(paying)

    funded.run(*wallet("bob", "delete"))
    assert settings.read_text() == paying
    funded.run(*wallet(" ALICE " if "wine" in funded.program else " alice ", "delete"))
    assert json.loads(settings.read_text()) == {"connected": False, "payout_wallet": "", "payout_address": "", **rest}
    assert json.loads((funded.data / "mesh.json").read_text())["wallets"] == []


@pytest.mark.wine
def test_a_payment_arrives_and_a_restored_wallet_finds_its_money(funded):
    out = funded.run(*pay(funded, "alice", "bob", "--value", 1_000_000, "--invoice", " order 17 ")).out
    [spend] = queued(funded)
    assert out == (
        "send queued until the next mined block slot=alice sent=1000000 change=499000000\n"
        f"receipt_nullifier={bytes(spend['inputs'][0]['nullifier']).hex()}\n"
        f"receipt_out_cm={bytes(spend['outputs'][0]['cm']).hex()}\ninvoice=order 17\n"
    )
    assert balance(funded, "bob") == 0

    mine(funded, "alice")
    assert funded.run(*wallet("bob", "balance")).out == (
        '{"balance":1000000,"invoices":["order 17"],"slot":"bob","total_notes":1,"unspent_notes":1}\n'
    )
    funded.run(*wallet("alice", "delete"))
    funded.run("wallet", "restore", "--seed", PINNED_WORDS)
    height = FUNDED_BLOCKS + 1
    assert funded.run("wallet", "scan").out == f"scan ok slot=default notes={height} balance={height * REWARD - 1_000_000}\n"
    history = funded.json("wallet", "history")
    assert [(entry["value"], entry["height"]) for entry in history[:2]] == [(REWARD, height), (499_000_000, height)]
    assert (history[-1]["height"], history[-1]["spend_height"]) == (1, height)


def test_chunks_burns_and_payments_to_oneself_add_up(funded):
    out = funded.run(*pay(funded, "alice", "bob", "--value", REWARD)).out
    assert out.count(f"sent={NOTE_CAP} change={REWARD - NOTE_CAP}\n") == 10
    assert out.endswith(f"send chunked ok slot=alice sent={REWARD} chunks=10 balance={FUNDED_BLOCKS * REWARD}\n")

    assert funded.error(*pay(funded, "alice", "bob", "--value", REWARD)) == (
        "nullifier conflict"
    ), "nothing of a payment that cannot be finished is queued"
    assert len(queued(funded)) == 10

    funded.run(*pay(funded, "alice", "alice", "--value", 7))
    burnt = funded.run(*wallet("alice", "burn", "--value", 5000)).out
    assert burnt == f"burn queued until the next mined block slot=alice burned=5000 change={REWARD - 5000}\n"
    assert funded.error(*wallet("alice", "burn", "--value", 1)) == "nullifier conflict"

    mine(funded, "bob", blocks=2)
    assert queued(funded) == []
    assert balance(funded, "bob") == 3 * REWARD
    assert balance(funded, "alice") == (FUNDED_BLOCKS - 1) * REWARD - 5000


def test_all_gives_what_may_be_given_and_then_nothing(funded):
    mine(funded, "bob", blocks=2)
    prefix = address_of(funded, "alice")[:18]
    send_all = pay(funded, "bob", "alice", "--all", "--value", 5)
    assert funded.run(*send_all).out.endswith(f"send all ok slot=bob to_prefix={prefix} sent={2 * NOTE_CAP} rounds=2\n")
    assert funded.run(*send_all).out == f"send all ok slot=bob to_prefix={prefix} sent=0 rounds=0\n"

    mine(funded, "bob")
    out = funded.run(*wallet("bob", "burn", "--all")).out
    assert out.endswith(f"burn all ok slot=bob burned={NOTE_CAP} rounds=1 (uncapped dead sink)\n")
    mine(funded, "alice")
    assert balance(funded, "bob") == 3 * (REWARD - NOTE_CAP)


def test_two_payers_at_once_both_get_through(funded):
    mine(funded, "bob")
    payments = [pay(funded, "alice", "bob", "--value", 30), pay(funded, "bob", "alice", "--value", 4)]
    with ThreadPoolExecutor() as pool:
        list(pool.map(lambda payment: funded.run(*payment), payments))
    mine(funded, "alice")
    assert balance(funded, "bob") == REWARD + 30 - 4


def test_status_reports_the_rails(funded):
    total = FUNDED_BLOCKS * REWARD
    allowance = total // 10
    mesh_entry = json.loads((funded.data / "mesh.json").read_text())["wallets"][0]
    shared = {"envelope_bps": 1000, "hodl_armed": False, "locked": total - allowance, "mode": "Baseline", "unlocked": allowance}
    rails = {
        **shared,
        **dict.fromkeys(["combined_allow", "combined_left", "peer_allow", "peer_left", "sell_left", "usable_max"], allowance),
        **dict.fromkeys(["combined_spent", "day_index", "peer_spent"], 0),
        **{"combined_bps": 1000, "peer_bps": 1000, "peer_cap_pct": 10},
        **{"snapshot": total, "balance_send_max": total - 1, "unspent_notes": FUNDED_BLOCKS},
        **{"largest_note": REWARD, "note_send_max": REWARD - 1},
    }
    expected = {
        **shared,
        **{"slot": "alice", "keystore": str(funded.data / "wallets/alice/keystore.json"), "connected": True},
        **{"address_id": mesh_entry["address_id_hex"], "owner_tag": mesh_entry["owner_tag_hex"]},
        **{"payment_address": mesh_entry["payment_address"], "balance": total, "rails": rails},
        **{"hybrid": "x25519+mlkem768+hqc192", "recv_prefix": "KOV", "spend": "KOS3", "tip_auth": "xmss"},
    }
    assert funded.run(*wallet("alice", "status")).out == json.dumps(expected, sort_keys=True, separators=(",", ":")) + "\n"

    (funded.data / "mesh.json").write_text("damaged")
    assert funded.json(*wallet("alice", "status"))["connected"] is False


def test_a_refused_command_changes_nothing(funded):
    bob = address_of(funded, "bob")
    (funded.data / "wallets/bob/keystore.json").write_text('{"version":1}')
    total = FUNDED_BLOCKS * REWARD
    before = funded.snapshot()
    refusals = {
        ("send", "--to", bob): "send needs --value N or --all",
        ("send", "--to", bob, "--invoice", "a\tb"): "invoice must be plain text",
        ("send", "--to", bob[:-2], "--value", 1): "address length mismatch",
        ("send", "--to", "KOV02" + bob[5:-64], "--value", 1): "this address is an older version and cannot receive. "
        "Ask for a new address",
        ("send", "--to", with_short_mlkem_key(bob), "--value", 1): "invalid mlkem encapsulation key",
        ("send", "--to", bob, "--value", total + 1): f"amount {total + 1} exceeds wallet balance {total}",
        ("send", "--to", bob, "--value", NOTE_CAP + 1): "this note cannot send that much today: "
        f"OverCap {{ allowed: {NOTE_CAP}, asked: {NOTE_CAP + 1} }}",
        ("burn",): "burn needs --value N or --all",
        ("faucet",): "faucet refused. Coins come from mining.",
    }
    for arguments, refusal in refusals.items():
        assert funded.error(*wallet("alice", *arguments)) == refusal
    funded.run(*wallet("alice", "send", "--to", bob, "--value", "-1"), status=2)
    funded.run(*wallet("alice", "balance"), env={"KOV_WALLET_PASS": None}, status=2)
    assert funded.error(*wallet("bob", "balance")) == "missing field `kdf` at line 1 column 13"
    assert funded.error(*wallet("../x", "balance")) == "wallet slot must be [A-Za-z0-9_-]"
    assert funded.error("wallet", "balance") == f"no keystore at {funded.data}/wallet/keystore.json"
    assert funded.snapshot() == before

    (funded.data / "wallets/alice/notes.json.bak").write_text("left behind")
    wrong = wallet("alice", "send", "--to", bob, "--value", 1, "--pass", "wrong")
    assert funded.error(*wrong) == "wrong passphrase or corrupt keystore"
    after = funded.snapshot()
    assert after.pop("wallets/alice/unlock.json") and after == before


def test_only_list_and_disconnect_pass_a_locked_door(funded):
    funded.run("app-lock", "set", "--pass", "door of the app", "--again", "door of the app")
    assert funded.json("wallet", "list") == {"slots": ["alice", "bob"]}
    funded.run(*wallet("bob", "disconnect"))
    assert funded.error(*wallet("bob", "delete")).startswith("app password required")


@pytest.mark.wine
def test_demo(kov):
    assert kov.run("demo").out == "demo ok (KOS3 spend, KO3 notes, XMSS).\n"
