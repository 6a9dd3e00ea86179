"""The app lock and the vault."""

import json
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest
from harness import LINUX_PROGRAM

PASSWORD = "pässwörd 鍵"
BINARY = bytes(range(256)) * 300 + b"\r\n\x1a\n"
DOES_NOT_OPEN = "sealed file is damaged or belongs to another wallet"


@pytest.fixture
def locked(kov):
    kov.env["KOV_APP_PASS"] = PASSWORD
    assert kov.run("app-lock", "set", env={"KOV_APP_PASS_AGAIN": PASSWORD}).out == "app password set\n"
    return kov


def end_lockout(kov):
    """Deletes the record of refusals, and gives their number."""
    guard = kov.data / "app-lock.guard.json"
    fails = json.loads(guard.read_text())["fails"]
    guard.unlink()
    return fails


@pytest.mark.wine
def test_desk_files_come_back_byte_for_byte_under_the_password_that_sealed_them(locked):
    assert locked.run("app-lock", "status").out == "app password set\n"
    assert locked.run("app-lock", "check", "--pass", PASSWORD).out == "app password ok\n"
    assert locked.run("vault", "get", "note").raw == b""
    assert locked.run("vault", "put", "note", stdin=BINARY).raw == b"sealed note\n"
    assert locked.run("vault", "get", "--name", "note").raw == BINARY

    assert locked.run("app-lock", "add", "--pass", "second", "--again", "second").out == "app password set\n"
    assert locked.error("vault", "get", "note", "--app-pass", "second") == DOES_NOT_OPEN
    assert not any(BINARY[:32] in content or PASSWORD.encode() in content for content in locked.snapshot().values())


@pytest.mark.wine_only
def test_a_vault_made_on_linux_opens_on_windows(kov):
    kov.env["KOV_APP_PASS"] = PASSWORD
    linux = kov.another(kov.data.name, LINUX_PROGRAM)
    linux.run("app-lock", "set", "--again", PASSWORD)
    linux.run("vault", "put", "note", stdin=BINARY)
    assert kov.run("vault", "get", "note").raw == BINARY
    assert kov.error("vault", "put", "nul") == "bad vault name"


@pytest.mark.wine
def test_refusals_change_nothing(locked):
    locked.run("vault", "put", "note", stdin=b"kept")
    before = locked.snapshot()
    put = ("vault", "put", "note")

    assert locked.error(*put, env={"KOV_APP_PASS": None}) == "app password required"
    assert locked.error(*put, "--app-pass=") == "app password wrong"
    assert end_lockout(locked) == 1
    assert locked.error(*put, "--net", "testnet", "--app-pass", "wrong").startswith("this data folder is lab.")
    assert locked.error("vault", "put", "link-identity") == "bad vault name"
    assert locked.error("app-lock", "set", "--again", PASSWORD) == "app password already set"
    assert locked.snapshot() == before

    (locked.data / "vault/note.sealed").write_bytes(before["vault/note.sealed"][:-1])
    damaged = locked.run("vault", "get", "note", status=1)
    assert (damaged.out, damaged.err) == ("", f"Error: {DOES_NOT_OPEN}\n")


def test_without_a_lock(kov):
    assert kov.run("app-lock", "status").out == "app password missing\n"
    assert kov.error("app-lock", "check", "--pass", "a") == "app password is not set"
    assert kov.error("app-lock", "set", "--pass=", "--again=") == "need a password"
    assert kov.error("app-lock", "set", "--pass", "a", "--again", "b") == "app passwords do not match"
    assert not kov.data.exists()

    assert kov.error("vault", "get", "note") == "app password required"
    assert kov.error("vault", "put", "note", "--app-pass", "a").startswith("Set an app password first.")
    assert list(kov.snapshot()) == ["chain-net.json"]

    kov.run("app-lock", "add", "--pass", "a", "--again", "a")
    kov.run("app-lock", "check", "--pass", "a")


def test_adding_a_door_takes_an_existing_one(locked):
    add = ("app-lock", "add", "--pass", "new", "--again", "new")
    before = locked.snapshot()
    assert locked.error(*add, env={"KOV_APP_PASS": None}) == "app password required"
    assert locked.error(*add, "--app-pass", "new") == "app password wrong"
    assert end_lockout(locked) == 1

    (locked.data / "app-lock.guard.json").write_text('{"fails":9,"locked_until":99999999999}')
    for command in (add, ("app-lock", "check"), ("vault", "get", "note")):
        assert locked.error(*command) == "locked until 99999999999"
    assert locked.snapshot()["app-lock.json"] == before["app-lock.json"]


def test_simultaneous_first_uses_lose_neither_a_file_nor_a_door(locked):
    names = ["a", "b", "c"]
    with ThreadPoolExecutor(len(names)) as pool:
        list(pool.map(lambda name: locked.run("vault", "put", name, stdin=name.encode()), names))
        list(pool.map(lambda name: locked.run("app-lock", "add", "--pass", name, "--again", name), names))
    assert [locked.run("vault", "get", name).out for name in names] == names
    assert len(json.loads((locked.data / "app-lock.json").read_text())["extra"]) == len(names)


def test_only_the_owner_can_read_the_files(locked):
    locked.run("vault", "put", "note")
    for name in ("app-lock.json", "vault", "vault/salt.hex", "vault/note.sealed"):
        assert (locked.data / name).stat().st_mode & 0o077 == 0, name


def test_a_file_that_reached_no_one_is_an_error(locked):
    locked.run("vault", "put", "note", stdin=b"x")
    with open("/dev/full", "wb") as full:
        command = locked.command("vault", "get", "note")
        ended = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, env=locked.environment())
    assert ended.returncode == 1 and ended.stderr.startswith(b"Error: No space left")
