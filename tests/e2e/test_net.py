"""Nodes as real processes on loopback: links, sync, push and the listener's guards."""

import json
import os
from contextlib import closing

import pytest
from funds import FUNDED_BLOCKS, address_of, mine
from harness import LINUX_PROGRAM, free_address, is_listening, wait_until
from reference_peer import Link, dial

TRAVELLING_PICTURE_CAP = 2_097_152


def tip(kov):
    public = kov.json("net-public")
    return public["height"], public["tip"]


def link_id(kov):
    return kov.run("net-link").out.splitlines()[0].removeprefix("link id ")


def pins(kov):
    return json.loads((kov.data / "link-pins.json").read_text())


def sync(kov, seed):
    return kov.run("net-sync", "--peer", seed.address).out


def push(kov, seed):
    return kov.run("net-push", "--peer", seed.address).out.splitlines()


def new_wallet(kov, slot):
    kov.run("--wallet", slot, "wallet", "new")
    return address_of(kov, slot)


def send_text(kov, address, *content):
    kov.run("--wallet", "alice", "wallet", "text", "--to", address, *content)


def inbox(kov, slot):
    return kov.run("--wallet", slot, "wallet", "inbox").out


def admit_sealer(founder, joiner, payout):
    offer = joiner.data.parent / "offer.json"
    joiner.run("sealer", "offer", "--address", payout, "--file", offer)
    founder.run("sealer", "add", "--file", offer)
    founder.make_chain(1)


@pytest.mark.wine
def test_a_new_folder_syncs_and_reads_its_text(funded):
    seed, carol = funded.serve(), funded.another("carol")
    assert seed.lines[0] == f"serving {seed.address} tip={FUNDED_BLOCKS}"
    send_text(funded, new_wallet(carol, "carol"), "--text", "across the wire")

    assert sync(carol, seed) == f"synced {FUNDED_BLOCKS + 1} blocks from {seed.address}\n"
    assert tip(carol) == tip(funded)
    assert "across the wire" in inbox(carol, "carol")
    assert pins(carol) == {seed.address: link_id(funded)}
    assert sync(carol, seed) == f"synced 0 blocks from {seed.address}\n"
    assert (funded.data / "pulse-state.txt").read_text() == "listening"


@pytest.mark.wine_only
def test_windows_and_linux_nodes_feed_each_other(kov):
    linux = kov.another("linux", LINUX_PROGRAM).make_chain(6)
    sync(kov, linux.serve())
    assert tip(kov) == tip(linux)

    windows_seed, reader = kov.serve(), kov.another("reader", LINUX_PROGRAM)
    assert push(linux.make_chain(2), windows_seed) == ["pushed height 7", "pushed height 8"]
    sync(reader, windows_seed)
    assert tip(reader) == tip(linux)


def test_a_push_brings_blocks_and_texts_to_an_empty_seed(funded):
    empty = funded.another("seed")
    seed = empty.serve()
    assert empty.error("net-push", "--peer", seed.address) == "no local blocks to push"
    send_text(funded, new_wallet(empty, "carol"), "--text", "pushed along")

    assert [line for line in push(funded, seed) if "mix" not in line] == [
        f"pushed height {height}" for height in range(1, FUNDED_BLOCKS + 2)
    ]
    assert "pushed along" in inbox(empty, "carol")
    assert push(funded, seed) == ["peer already has the tip"]


def test_a_running_seed_shreds_what_a_pushed_block_drops(funded):
    seed = funded.another("seed")
    peer = seed.serve()
    send_text(funded, address_of(funded, "bob"), "--text", "regretted")
    push(funded, peer)
    bind = json.loads(inbox(funded, "bob").splitlines()[0].removeprefix("TEXT_ROW="))["bind"]

    def seed_holds_body():
        return any(seed.data.glob(f"texts/**/*{bind}*"))

    assert seed_holds_body()
    funded.run("--wallet", "bob", "wallet", "clear", "--all")
    push(funded, peer)
    wait_until(lambda: not seed_holds_body(), "the shredding")


def test_pictures_travel_once_the_cap_is_cut(funded, tmp_path):
    seed, carol = funded.serve(), funded.another("carol")
    address = new_wallet(carol, "carol")

    def send_picture(size):
        picture = b"\xff\xd8\xff\xe0" + os.urandom(size - 6) + b"\xff\xd9"
        (tmp_path / "picture.jpg").write_bytes(picture)
        send_text(funded, address, "--picture", tmp_path / "picture.jpg")
        return picture.hex()

    stays = send_picture(3 << 20)
    funded.run("caps", "set", "--picture-plain", TRAVELLING_PICTURE_CAP)
    funded.make_chain(1)
    travels = send_picture(TRAVELLING_PICTURE_CAP)

    sync(carol, seed)
    assert tip(carol) == tip(funded)
    received = inbox(carol, "carol")
    assert (travels in received, stays in received) == (True, False)


def test_sealers_that_mined_apart_agree_on_the_heavier_branch(funded):
    seed, second = funded.serve(), funded.another("second")
    admit_sealer(funded, second, new_wallet(second, "carol"))
    sync(second, seed)
    fork = tip(second)[0]

    funded.make_chain(2)
    mine(second, "carol", 3)
    assert push(second, seed) == [f"pushed height {fork + step}" for step in (1, 2, 3)]
    assert tip(funded) == tip(second)

    funded.make_chain(3)
    mine(second, "carol", 1)
    heavier = tip(funded)
    sync(second, seed)
    assert tip(second) == tip(funded) == heavier
    assert second.json("status")["height"] == fork + 6


def test_a_wrong_pin_and_a_wrong_network_are_refused(kov):
    seed, caller = kov.make_chain(1).serve(), kov.another("caller")
    shown, wrong = link_id(kov), "ab" * 32
    saved = caller.run("net-link", "--peer", seed.address, "--id", f" {wrong.upper()} ").out
    assert saved == f"saved {seed.address} as {wrong}\n"
    assert caller.error("net-sync", "--peer", seed.address) == (
        f"io: link: the key this peer shows ({shown}) is not the one saved for it ({wrong}). Refused."
    )

    other_name = seed.address.replace("127.0.0.1", "127.1")
    assert caller.error("net-sync", "--peer", other_name).startswith(f"io: pin {other_name} first.")

    assert kov.another("far").error("--net", "testnet", "net-sync", "--peer", seed.address).startswith("io: link: io: ")
    seed.wait_for("peer dropped: io: link: not a KOV link")
    assert tip(caller)[0] == 0


def test_net_link_checks_its_id(kov):
    assert link_id(kov) == link_id(kov)
    for arguments, message in [
        (["--peer", "a:1"], "give both --peer and --id, or neither"),
        (["--peer", "a:1", "--id", "a" * 63], "id is not hex: Odd number of digits"),
        (["--peer", "a:1", "--id", "az"], "id is not hex: Invalid character 'z' at position 1"),
        (["--peer", "a:1", "--id", "a" * 62], "id must be 64 hex characters"),
    ]:
        assert kov.error("net-link", *arguments) == message
    assert not (kov.data / "link-pins.json").exists()


def test_init_pins_the_listed_seeds(kov):
    kov.data.mkdir()
    seeds = [{"peer": "a:1", "id": f" {'AB' * 32}\n"}, {"peer": "b:1", "id": "ab"}, {"id": "cd" * 32}, 7]
    (kov.data / "testnet-seeds.json").write_text(json.dumps({"seeds": seeds}))
    kov.run("--net", "testnet", "init")
    assert pins(kov) == {"a:1": "ab" * 32}


def test_a_public_listener_needs_a_lock_and_two_pins_and_any_needs_its_own_key(kov):
    public = ("net-serve", "--addr", "localhost.invalid:9944")
    assert kov.error(*public).startswith("set an app password before a public listener.")
    assert not (kov.data / "authority.json").exists()

    kov.run("app-lock", "set", "--pass", "first", "--again", "first")
    kov.env["KOV_APP_PASS"] = "first"
    for address in ("a:1", "b:1"):
        kov.run("net-link", "--peer", address, "--id", "ab" * 32)
    assert kov.error(*public) == (
        "pin 2 different peers before a public chain listener. This node has 1. One pin is still one shop."
    )

    kov.run("app-lock", "add", "--pass", "second", "--again", "second")
    for command in ("net-link", "net-serve"):
        refusal = kov.error(command, env={"KOV_APP_PASS": "second"})
        assert refusal == "sealed file is damaged or belongs to another wallet"


def test_a_listener_waits_for_its_port_and_reports_a_kick(kov):
    first, second = kov.serve(), kov.another("second")
    second.run("init")
    (second.data / "kick").touch()
    waiting = second.start("net-serve", "--addr", first.address)
    assert waiting.wait_for("listener stopped: io: ").endswith(". Starting it again.")
    assert "kick: listening again" in waiting.lines and not (second.data / "kick").exists()

    first.stop()
    wait_until(lambda: is_listening(first.address), "the second listener")
    assert kov.error("net-sync", "--peer", free_address()).startswith("io: connect 127.0.0.1:")


@pytest.mark.wine
@pytest.mark.parametrize("net, magic", [("lab", b"KOVLINK1"), ("testnet", b"KOVLINKT")])
def test_an_independent_caller_links_and_outlasts_a_key(kov, net, magic):
    seed = kov.serve("--net", net)
    with closing(Link(seed.address, magic)) as link:
        assert link.peer_id in kov.run("--net", net, "net-link").out
        assert link.receive() == {"type": "Hello", "height": 0, "net": net}
        link.send({"type": "Cover", "pad": "0" * 40_000})
        for _ in range(1_030):
            assert link.ask(["GetBlocks", 1]) == {"type": "Blocks", "blocks": []}


def test_tampering_gets_nothing_but_a_closed_socket(kov):
    seed, request = kov.serve(), ["GetTrafficCaps"]

    def replayed(link):
        cover = link.seal(["Cover", ""])
        return cover + cover

    def reordered(link):
        first = link.seal(request)
        return link.seal(request) + first

    def changed(link):
        *front, last = link.seal(request)
        return bytes([*front, last ^ 1])

    for forge in (replayed, reordered, changed):
        with closing(Link(seed.address)) as link, pytest.raises(EOFError):
            link.receive()
            link.socket.sendall(forge(link) + link.seal(request))
            link.receive()

    class Unproved(Link):
        def finish_mac(self, mac):
            return mac[:-1]

    with closing(Unproved(seed.address)) as link, pytest.raises(EOFError):
        link.receive()
    seed.wait_for("peer dropped: io: link: the peer did not prove it holds its key")


def test_silent_sockets_do_not_keep_an_honest_peer_out(kov):
    seed, honest = kov.make_chain(1).serve(), kov.another("honest")
    strangers = [dial(seed.address) for _ in range(40)]
    for stranger in strangers:
        assert stranger.recv(1) == b""
    wait_until(lambda: honest.run("net-sync", "--peer", seed.address, status=None).status == 0, "a free slot")
    assert tip(honest) == tip(kov)
