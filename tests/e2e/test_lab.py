"""The contract lab, as a report and as a page, and the commands that vote or collect votes."""

import json
import os
import re
import shutil
import socket
import struct
import time

import pytest
from harness import PATIENCE, free_address, is_listening, wait_until

CASES = {
    "open-header-cannot-skip-envelope": "first block must be baseline",
    "new-cap-day-too-soon": "day does not match the chain clock",
    "child-cannot-stamp-open": "mode does not follow the parent",
    "same-clock-day-admitted": "admitted",
    "spend-day-must-match-header": "spend day does not match the block",
    "spend-mode-must-match-header": "spend day does not match the block",
    "scheduled-mint-admitted": "admitted",
    "wrong-mint-amount-refused": "mint amount is not the schedule",
    "classical-note-refused": "mint note is not a three-lock ciphertext",
    "unbound-spend-refused": "a spend must sit in a mined block",
    "second-nullifier-is-double-spend": "double spend",
    "nullifier-binds-commitment": "same sk and rho, different cm, different nf",
    "baseline-envelope-is-10-percent": "bps=1000",
    "open-envelope-is-100-percent": "bps=10000",
    "payment-fee-is-zero": "TX_FEE_BASE=0",
    "leftover-window-after-60k": "40_000 leftover fits, 40_001 does not",
    "received-note-cannot-hop-same-day": "OverCap { allowed: 0, asked: 1 }",
    "opening-mint-is-five-tokens": "mint=500000000",
    "tail-starts-after-five-eras": "first tail mint=95000000",
    "no-faucet": "free mint is refused. coins come from mining",
    "mint-index-not-height": "pay follows mint count. empty blocks do not skip eras",
    "launch-spends-fit-the-link": "spends=8 max_block=7500000",
    "sealer-can-be-removed": "a live stamp can drop another sealer. lab genesis pin is open.",
}


def passing_report(at):
    return {
        "ok": True,
        "at": at,
        "coin": "KOV",
        "name": "Kovanel Coin",
        "note": "Live admit contract on this machine. Not an audit. Amounts and names stay off the public payment.",
        "spend_honest": "Hash seals and three-lock notes are the quantum path. KOS3 spend is not quantum-safe.",
        "cases": [{"name": name, "ok": True, "detail": detail} for name, detail in CASES.items()],
    }


def connect(address):
    host, port = address.rsplit(":", 1)
    return socket.create_connection((host, int(port)), PATIENCE)


def ask(address, target):
    """The head and the body of the answer."""
    with connect(address) as client:
        client.sendall(f"GET {target} HTTP/1.1\r\n\r\n".encode())
        return client.makefile("rb").read().decode().split("\r\n\r\n", 1)


def time_of_last_run(address):
    return json.loads(ask(address, "/api")[1])["at"]


@pytest.fixture
def site(kov):
    """The address of a served lab."""
    address = free_address()
    service = kov.start("contract-lab", "--serve", address)
    service.wait_for("Tests only. No wallets. Not an audit. KOS3 spend is not quantum-safe.")
    assert f"KOV public contract lab -> http://{address}/" in service.lines
    return address


@pytest.fixture
def browser(tmp_path):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    flags = ["headless", "disable-gpu", "disable-quic", "no-first-run", "disable-background-networking"]
    flags += ["disable-component-update", "disable-sync", "no-proxy-server", f"user-data-dir={tmp_path / 'profile'}"]
    flags += ["host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("no-sandbox")
    for flag in flags:
        options.add_argument("--" + flag)
    with webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options) as driver:
        yield driver


def test_three_validators_commit_a_block_without_a_folder(kov):
    assert re.fullmatch(r"hs-finalize ok committed=[0-9a-f]{64}\n", kov.run("hs-finalize").out)
    assert not kov.data.exists()


def test_the_vote_server_serves_its_chain_and_ends_when_it_cannot_listen(kov):
    address = free_address()
    greeting = f"hs-serving {address} tip=2 inbox=SharedHsInbox (votes+NewView)"
    kov.make_chain(2).start("net-hs-serve", "--addr", address).wait_for(greeting)
    wait_until(lambda: is_listening(address), "the listener")

    peer = kov.another("peer")
    peer.run("net-sync", "--peer", address)
    second = peer.run("net-hs-serve", "--addr", address, status=1)
    assert second.out == greeting + "\n"
    assert "Error: io: " in second.err


def test_every_case_passes_without_a_folder_on_any_network(kov):
    before = int(time.time())
    printed = kov.run("contract-lab", "--net", "testnet")
    at = printed.json()["at"]
    assert before <= at <= time.time()
    assert printed.out == json.dumps(passing_report(at), indent=2) + "\n"
    assert not kov.data.exists()


@pytest.mark.wine
def test_the_site_outlives_bad_clients(site):
    with connect(site) as silent:
        with connect(site) as vanishing:
            vanishing.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            vanishing.sendall(b"POST /run HTTP/1.1\r\n" + b"x" * 10_000)

        head, body = ask(site, "/api/lab/run")
        assert body == json.dumps(passing_report(json.loads(body)["at"]), separators=(",", ":"))
        assert head.split("\r\n") == [
            "HTTP/1.1 200 OK",
            "Content-Type: application/json; charset=utf-8",
            f"Content-Length: {len(body)}",
            "Connection: close",
            "Cache-Control: no-store",
        ]
        assert silent.recv(1) == b""
    assert "Content-Type: text/html; charset=utf-8" in ask(site, "/")[0]


def test_a_taken_address_is_an_error(kov, site):
    assert "in use" in kov.error("contract-lab", "--serve", site)


def test_a_browser_runs_the_cases_from_the_page(site, browser):
    from selenium.webdriver.support.expected_conditions import staleness_of

    first_run = time_of_last_run(site)
    browser.get(f"http://{site}/")
    wait_until(lambda: int(time.time()) > first_run, "the next second")
    assert time_of_last_run(site) == first_run

    button = browser.find_element("xpath", "//button[.='Run again']")
    button.click()
    wait_until(lambda: staleness_of(button)(browser), "the page to reload")
    wait_until(lambda: browser.execute_script("return document.readyState") == "complete", "the new page")

    assert time_of_last_run(site) > first_run
    assert browser.title == "KOV contract lab"
    assert browser.find_element("tag name", "p").text == "PASS. 23 cases in this run."
    assert browser.execute_script(
        "return [...document.querySelectorAll('tr')].map(row => [...row.cells].map(cell => cell.innerText))"
    ) == [["Check", "Result", "What happened"], *([name, "Passed", detail] for name, detail in CASES.items())]
    loaded = browser.execute_script("return performance.getEntriesByType('resource').map(entry => entry.name)")
    assert [name for name in loaded if not name.startswith(f"http://{site}/")] == []
