"""The mix network, with every hop a process of its own."""

import json
import re
import socket

import pytest
from funds import address_of
from harness import free_address, is_listening, wait_until

QUICK = ["--interval-ms", 5, "--mean-delay-ms", 5]
LONG_ADDRESS = "a" * 59 + ":9950"


class Hop:
    def __init__(self, kov):
        self.kov, self.address = kov, free_address()
        self.service = kov.start("mix-serve", "--addr", self.address)

    def ready(self):
        self.service.wait_for(f"mix hop on {self.address}")
        self.text = f"{self.address}={self.service.lines[0].removeprefix('mix key ')}"
        return self


def three_hops(folders):
    return [hop.ready() for hop in [Hop(kov) for kov in folders]]


def route(hops):
    return ", ".join(hop.text for hop in hops)


def serve(kov):
    """The address of a new peer listener on the folder."""
    address = free_address()
    kov.start("net-serve", "--addr", address)
    wait_until(lambda: is_listening(address))
    return address


def learn_of(kov, hops, known=0):
    """Pulls each hop's advertisement from a peer listener on the hop's folder."""
    for count, hop in enumerate(hops, known + 1):
        assert kov.run("mix-dir", "pull", "--peer", serve(hop.kov)).out == f"directory now {count} hop(s)\n"


def wait_for_any(hops, line):
    """The hop that printed the line."""
    return wait_until(lambda: next((hop for hop in hops if line in hop.service.lines), None), line)


@pytest.mark.wine
@pytest.mark.threads
def test_three_hops_carry_short_and_long_messages_by_route_and_by_directory(kov, tmp_path):
    hops = three_hops(kov.another(name) for name in "abc")
    file = tmp_path / "long"
    file.write_bytes(bytes(20 * 993 + 1))

    sent = kov.run("mix-send", "--route", route(hops), "--text", "hello", *QUICK)
    assert sent.out == "queued 1 packet(s). Cover fills the gaps while it sends.\nsent\n"
    assert kov.run("mix-send", "--route", route(hops), "--file", file, *QUICK).out.startswith("queued 21 packet(s).")
    for size in 5, 19861:
        assert wait_for_any(hops, f"mix: {size} bytes arrived") is hops[2]
    assert not any((node.data / "link-pins.json").exists() for node in [kov, *(hop.kov for hop in hops)])

    learn_of(kov, hops)
    kov.run("mix-send", "--text", "hi", *QUICK)
    kov.run("mix-send", "--text", "x" * 3000, *QUICK)
    for size in 2, 3000:
        wait_for_any(hops, f"mix: {size} bytes arrived")


def test_a_next_hop_that_hangs_delays_no_other_message(kov):
    hops = three_hops(kov.another(name) for name in "abc")
    with socket.create_server(("127.0.0.1", 0)) as silent:
        trap = hops[1].text.replace(hops[1].address, "127.0.0.1:%d" % silent.getsockname()[1])
        kov.run("mix-send", "--route", f"{hops[0].text},{trap},{hops[2].text}", "--text", "lost", *QUICK)
        with silent.accept()[0] as stuck:
            kov.run("mix-send", "--route", route(hops), "--text", "arrives", *QUICK)
            hops[2].service.wait_for("mix: 7 bytes arrived")

            # The entry hop is still waiting for an answer to its greeting.
            stuck.recv(65536)
            with pytest.raises(BlockingIOError):
                stuck.recv(1, socket.MSG_DONTWAIT)


@pytest.mark.threads
def test_a_sealed_text_reaches_the_store_of_an_exit_whose_chain_grew_while_it_ran(funded):
    hops = three_hops(funded.another(name) for name in "abc")
    exit_folder = hops[2].kov
    funded.run("--wallet", "alice", "wallet", "text", "--to", address_of(funded, "bob"), "--text", "through the mix")
    body, *others = (funded.data / "texts").rglob("*.json")
    for other in others:  # Only one fits a message.
        other.unlink()
    moved = body.rename(funded.data.parent / "body.json")

    exit_folder.run("net-sync", "--peer", serve(funded))
    funded.run("mix-send", "--route", route(hops), "--file", moved, *QUICK)
    hops[2].service.wait_for("mix: stored 1 sealed text(s)")
    stored = exit_folder.data / body.relative_to(funded.data)
    assert json.loads(stored.read_bytes())["enc"] == json.loads(moved.read_bytes())["enc"]

    # A push sends its texts this way too.
    learn_of(exit_folder, hops[:2], known=1)
    push = exit_folder.start("net-push", "--peer", serve(funded.another("seed")))
    assert push.wait_for("mix queued").endswith(" packet(s) for sealed texts")


def test_a_key_lasts_and_its_advertisement_travels_with_a_sync(kov):
    assert kov.run("mix-dir", "show").out == '{\n  "hops": []\n}\n'
    assert not (kov.data / "mix-directory.json").exists()
    key = kov.run("mix-key").out.strip()
    assert re.fullmatch("[0-9a-f]{2432}", key)
    assert kov.run("mix-dir", "publish").out == "published 127.0.0.1:9950 hops=1\n"
    assert kov.run("mix-dir", "publish", "--addr", "hop.example:1").out == "published hop.example:1 hops=1\n"

    other = kov.another("other")
    other.run("net-sync", "--peer", serve(kov))
    [ad] = other.json("mix-dir", "show")["hops"]
    assert (ad["addr"], ad["pk"], ad["seq"]) == ("hop.example:1", key, 2)
    assert other.json("miner", "hooks")["mix"]["hops"] == 1


def test_refusals(kov):
    key = kov.run("mix-key").out.strip()
    hop = f"{free_address()}={key}"
    three = ",".join([hop] * 3)
    for arguments, message in [
        (["mix-send", "--text", "x"], "need 3 live hops in the directory, have 0"),
        (["mix-send", "--route", three + ","], "hop must look like host:port=<hex key>"),
        (["mix-send", "--route", hop], "give --text or --file"),
        (["mix-send", "--route", three, "--text", "x", "--file", "x"], "give --text or --file"),
        (["mix-send", "--route", three, "--file", "absent"], "absent: "),
        (["mix-send", "--route", hop, "--text", ""], "a route needs exactly 3 hops"),
        (["mix-send", "--route", three, "--text", ""], "empty message"),
        (["mix-send", "--route", three, "--text", "x" * 994, *QUICK], "mix entry hop took 0 of 2 packet(s)"),
        (["mix-send", "--route", f"{LONG_ADDRESS}={key}"], "hop address is too long"),
        (["mix-dir", "publish", "--addr", LONG_ADDRESS], "hop address is too long"),
        (["mix-serve", "--addr", "127.0.0.1:" + "0" * 54], "hop address is too long"),
        (["mix-serve", "--addr", "0.0.0.0:0"], "set an app password before a public listener."),
    ]:
        outcome = kov.run(*arguments, status=1)
        assert outcome.err.startswith(f"Error: {message}") and "sent" not in outcome.out, arguments

    with socket.create_server(("127.0.0.1", 0)) as taken:
        address = "127.0.0.1:%d" % taken.getsockname()[1]
        assert kov.error("mix-serve", "--addr", address).startswith(f"bind {address}: ")
    assert not (kov.data / "mix-directory.json").exists()


@pytest.mark.threads
def test_hops_keep_up_cover_traffic_and_renew_their_advertisements(kov, soak):
    if not soak:
        pytest.skip("a hop reports only every 30 seconds")
    hops = three_hops(kov.another(name) for name in "abc")
    learn_of(kov, hops)
    hub = serve(kov)
    for hop in hops:
        hop.kov.run("mix-dir", "pull", "--peer", hub)

    busy = r"mix: forwarded [1-9]\d* delivered 0 cover dropped [1-9]\d* hop cover [1-9]\d* refused 0"
    for hop in hops:
        assert re.fullmatch(busy, hop.service.wait_for("mix: forwarded"))
        assert {ad["addr"]: ad["seq"] for ad in hop.kov.json("mix-dir", "show")["hops"]}[hop.address] == 2
