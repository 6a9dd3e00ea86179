"""Private messages, from `wallet text` to the inbox and to their end."""

import io
import json
import random
import shutil
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor

import pytest
from funds import address_of, fields, mine

NOISE = random.Random(8).randbytes(100_000)
JPEG = b"\xff\xd8\xff" + NOISE + b"\xff\xd9"
MP4 = b"\0\0\0\x18ftyp" + NOISE
PDF = b"%PDF-1.4 a page of nothing at all %%EOF"


def wallet(kov, slot, *arguments, **how):
    return kov.run("--wallet", slot, "wallet", *arguments, **how).out


def send(kov, sender, receiver, *options):
    return wallet(kov, sender, "text", "--to", address_of(kov, receiver), *options)


def inbox(kov, slot, kind="TEXT_ROW"):
    lines = (line.split("=", 1) for line in wallet(kov, slot, "inbox").split("\n") if line)
    return [json.loads(row) for prefix, row in lines if prefix == kind]


def bodies(kov, slot):
    return [row["body"] for row in inbox(kov, slot)]


def written(path, content):
    path.write_bytes(content)
    return path


def body_file(kov, bind):
    return kov.data / "texts" / bind[:2] / bind[2:4] / f"{bind}.json"


def queued_spends(kov):
    return json.loads(kov.snapshot().get("mempool.json", "[]"))


def files_that_hold(kov, piece):
    return [name for name, content in kov.snapshot().items() if piece in content]


@pytest.mark.wine
def test_a_line_arrives_and_is_cleared_for_good(funded):
    alice, line = address_of(funded, "alice"), 'grüße, "Bob" ✓'
    assert wallet(funded, "alice", "keep", "--set", " 7D") == "keep set slot=alice keep=7d\n"
    assert (funded.data / "wallets/alice/text_keep.json").read_text() == '{"keep":"7d"}'
    before = int(time.time())
    assert send(funded, "alice", "bob", "--text", f"\u2003{line} ") == "text sent\n"

    row_line, meta_line = wallet(funded, "bob", "inbox").splitlines()
    row = json.loads(row_line.removeprefix("TEXT_ROW="))
    assert before <= row["sent_at"] <= time.time()
    expected = dict.fromkeys(["file", "file_name", "group", "picture", "reply_bind", "reply_quote", "video"], "") | {
        **{"bind": row["bind"], "body": line, "dir": "in", "from": alice, "peer": alice, "pair": False},
        **{"sent_at": row["sent_at"], "keep_secs": 604800, "delete_at": row["sent_at"] + 604800},
    }
    assert row_line == "TEXT_ROW=" + json.dumps(expected, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    assert json.loads(meta_line.removeprefix("TEXT_META=")).keys() == {"chain_time", "now"}

    stored = body_file(funded, row["bind"]).read_bytes()
    piece, bob = stored[len(stored) // 2 :][:200], address_of(funded, "bob")
    assert wallet(funded, "alice", "clear", "--peer", bob) == "clear ok how=0 hidden=0 chain=0\n"
    assert len(files_that_hold(funded, piece)) == 1
    cleared = wallet(funded, "alice", "clear", "--peer", bob, "--how", "00", "--both")
    assert cleared == "clear ok how=00 dropped=2 paired=1 own=1 height=14\n"
    assert files_that_hold(funded, piece) == []

    written(body_file(funded, row["bind"]), stored)
    (funded.data / "pending-text.json").write_bytes(b"[" + stored + b"]")
    send(funded, "alice", "bob", "--text", "later")
    assert bodies(funded, "bob") == ["later"]
    gone = funded.error("--wallet", "bob", "wallet", "clear", "--bind", row["bind"], "--all")
    assert gone == "That message is already gone."


def test_every_kind_of_message_arrives_byte_for_byte_and_for_nobody_else(funded, tmp_path):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as packer:
        packer.writestr("notes.txt", NOISE)
    long_line, zipped = "é" * 8192, archive.getvalue()
    messages = [
        (["--text", long_line], {"body": long_line, "keep_secs": 1209600}),
        (["--picture", written(tmp_path / "p", JPEG)], {"picture": JPEG.hex(), "body": "", "keep_secs": 172800}),
        (["--video", written(tmp_path / "v", MP4), "--keep", "2y"], {"video": MP4.hex(), "keep_secs": 2419200}),
        (["--file", written(tmp_path / "ü.pdf", PDF)], {"file": PDF.hex(), "file_name": "ü.pdf"}),
        (["--file", written(tmp_path / "a.zip", zipped), "--text", "z"], {"file": zipped.hex(), "body": "z"}),
    ]
    for options, _ in messages:
        send(funded, "alice", "bob", *options)
    assert len(list((funded.data / "texts/packs").iterdir())) == 4, "each own copy of an attachment lies in a pack"

    for slot, direction, peer in [("bob", "in", "alice"), ("alice", "out", "bob")]:
        common = {"dir": direction, "peer": address_of(funded, peer), "pair": direction == "out"}
        for row, (_, expected) in zip(inbox(funded, slot), messages, strict=True):
            assert [key for key, value in (expected | common).items() if row[key] != value] == []
    wallet(funded, "carol", "new")
    assert inbox(funded, "carol") == []


def test_a_group_gets_a_copy_each_and_keeps_its_title(funded):
    wallet(funded, "carol", "new")
    alice, bob, carol = (address_of(funded, slot) for slot in ("alice", "bob", "carol"))
    first = send(funded, "alice", "bob", "--to", carol, "--to", bob, "--title", "Team", "--text", "one")
    group = fields(first)["group"]
    again = send(funded, "alice", "bob", "--to", carol, "--group", group.upper(), "--text", "two")
    assert again == f"group={group}\ntext sent\n"

    for slot, lines in [("bob", ["one", "two"]), ("carol", ["one", "two"]), ("alice", ["one", "one", "two", "two"])]:
        rows = [(row["body"], row["group"], row["peer"]) for row in inbox(funded, slot)]
        assert rows == [(line, group, f"g:{group}") for line in lines]
    assert inbox(funded, "alice", "GROUP_ROW") == [{"id": group, "members": [bob, carol, alice], "title": "Team"}]


def test_two_senders_on_one_folder_both_get_through_once(funded):
    with ThreadPoolExecutor() as pool:
        pairs = [("alice", "bob"), ("bob", "alice")] * 2
        list(pool.map(lambda number: send(funded, *pairs[number], "--text", number), range(4)))
    assert sorted(bodies(funded, "bob")) == ["0", "1", "2", "3"]
    assert json.loads((funded.data / "pending-text.json").read_text()) == []


def test_a_fee_is_paid_only_for_a_text_that_goes_and_a_peer_admits_the_block(funded, tmp_path):
    alice, bob = address_of(funded, "alice"), address_of(funded, "bob")
    peer = funded.another("peer")
    shutil.copytree(funded.data / "wallets", peer.data / "wallets")
    for kov in (funded, peer):
        (kov.data / "economy.json").write_text(json.dumps({"version": 2, "sealer_address": bob}))
        kov.run("media-fee", "set", "--text", "0.01", "--video", "0.02")
    mine(funded, "alice", 64)  # A raise waits this long.

    def refusal(kov, *options):
        return kov.error("--wallet", "alice", "wallet", "text", *options)

    video, bad_key = written(tmp_path / "v", MP4), bob[:73] + "ffff" + bob[77:]
    for options, message in [
        (["--text", "x"], "choose who receives this line"),
        (["--to", bob, "--picture", video, "--video", video], "a message can carry a picture or a video, not both"),
        (["--to", bob, "--file", video, "--video", video], "a message can carry one attachment"),
        (["--to", bob, "--video", tmp_path], "video file is missing"),
        (["--to", bob, "--video", "/dev/zero"], "video must be an mp4 or webm that fits the live size"),
        (["--to", bob, "--text", " "], "text is empty"),
        (["--to", bob, "--text", "x", "--keep", "15d"], "keep must be one of: 5m 10m 1h"),
        (["--to", alice, "--to", "", "--text", "x"], "choose someone other than this wallet"),
        (["--to", bob, "--to", "nobody", "--text", "x"], "address must start with KOV"),
        (["--to", bob, "--to", bad_key, "--video", video], "a video stays one-to-one for now"),
        (["--to", bob, "--to", bad_key, "--text", "x"], "text seal: "),
        (["--to", bob, "--to", bad_key, "--text", "x", "--title", ""], "group name must be 1 to 64 characters"),
        (["--to", bob, "--text", "x", "--group", "zz"], "group id must be hex"),
    ]:
        assert refusal(funded, *options).startswith(message)
    assert queued_spends(funded) == [] and not (funded.data / "wallets/alice/groups.json").exists()

    out = send(funded, "alice", "bob", "--text", "paid")
    assert " sent=1000000 " in out and out.endswith("invoice=media-fee\ntext sent fee=1000000\n")
    mine(funded, "alice")
    earned = json.loads(wallet(funded, "bob", "balance"))
    assert (earned["balance"], earned["invoices"]) == (1000000, ["media-fee"])
    peer.run("net-sync", "--peer", funded.serve().address)
    assert bodies(peer, "bob") == ["paid"]
    assert refusal(peer, "--to", bob, "--text", "x") == "consensus: seal is not from a live sealer"
    assert queued_spends(peer) == []

    (funded.data / "economy.json").unlink()
    no_payee = "a media fee is due (0.01 KOV) but no sealer address is set. Fees pay the durable node."
    assert refusal(funded, "--to", bob, "--text", "x") == no_payee
