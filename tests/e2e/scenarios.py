"""The commands that test_crashes.py interrupts, each with the folder it starts from and its old and new state."""

import json
import shutil
import time

from funds import PASSWORD, address_of, fields, mine

EARLIER_PAYMENT = 1_000_000
EARLIER_TEXT = "a word said before"
APP_PASSWORD = "app password"


def wallet(slot, *arguments):
    return ("--wallet", slot, "wallet", *arguments)


def text_to_bob(kov, line, *options):
    return wallet("alice", "text", "--to", address_of(kov, "bob"), "--text", line, *options)


def payment_to_bob(kov, value):
    return wallet("alice", "send", "--to", address_of(kov, "bob"), "--value", value)


def inbox(kov):
    lines = kov.run(*wallet("bob", "inbox")).out.splitlines()
    rows = [json.loads(line.removeprefix("TEXT_ROW=")) for line in lines if line.startswith("TEXT_ROW=")]
    return sorted(row["body"] for row in rows if row["dir"] == "in")


def one_of(state, old, new):
    """Whether it is the new state."""
    assert state in (old, new), f"neither the old state nor the new: {state}"
    return state == new


def add_earlier_business(kov):
    """Two things that were reported as done, for a later disaster to lose: a sealed text and a queued payment."""
    kov.run(*text_to_bob(kov, EARLIER_TEXT))
    kov.run(*payment_to_bob(kov, EARLIER_PAYMENT))
    kov.run("miner", "connect", "--address", address_of(kov, "alice"))


def split_restore_seed(kov):
    kov.run("sealer", "shares", "--k", 2, "--n", 2, "--dir", kov.data.parent / "shares")
    return sorted((kov.data.parent / "shares").iterdir())


def forget_node_keys(kov):
    """Makes a copy of a folder into another machine's, which has the same chain and wallets."""
    shutil.rmtree(kov.data / "vault")
    (kov.data / "authority.json").unlink()


class Scenario:
    env = {}
    # A file that the undisturbed command must write, which shows that it takes the path that the scenario is about.
    writes = None
    # The output that tells the user it is done. None when the change is a side effect that nobody is promised.
    report = None
    keeps_node_keys = True
    # What bob must find once the command has gone through and one more block is mined.
    paid, texts = EARLIER_PAYMENT, [EARLIER_TEXT]

    def prepare(self, kov):
        """Changes the common folder, once for all trials. What it returns, as JSON, is `self.facts` from then on."""

    def attach(self, kov, prepared):
        """Takes up what `prepare` left beside the folder, and starts the peers that the trials need."""

    def command(self, kov):
        raise NotImplementedError

    def is_new(self, kov):
        """Whether the folder is in the new state. It fails unless it is then in the old."""
        raise NotImplementedError

    def finish(self, kov):
        """Further checks, once the command has gone through."""


class FirstOpening(Scenario):
    writes, report, keeps_node_keys = "authority.json", "initialized", False
    paid = texts = None

    def prepare(self, kov):
        payout = address_of(kov, "alice")
        shutil.rmtree(kov.data)
        return payout

    def command(self, kov):
        return ["init"]

    def is_new(self, kov):
        keys = [f"vault/{name}.hold" for name in ("link-identity", "authority-xmss", "authority-slh")]
        return all((kov.data / name).exists() for name in ["chain-net.json", "authority.json", "ledger.json", *keys])

    def finish(self, kov):
        sealer = kov.json("sealer", "list")["this"]
        kov.run("sealer", "combine", *split_restore_seed(kov))
        assert kov.json("sealer", "list")["this"] == sealer, "the stored restore seed is not the announced key's"
        kov.run("miner", "connect", "--address", self.facts)


class WalletNew(Scenario):
    writes, report = "wallets/carol/keystore.json", "wallet created"

    def command(self, kov):
        return wallet("carol", "new")

    def is_new(self, kov):
        opened = kov.run(*wallet("carol", "address"), status=None)
        assert opened.status == 0 or "no keystore at" in opened.err, opened.err
        shown = fields(self.outcome.out).get("payment_address")
        assert shown in (None, opened.out.strip())
        assert "connected slot=" not in self.outcome.out or address_of(kov, "carol") == shown
        return opened.status == 0

    def finish(self, kov):
        assert address_of(kov, "bob")


class WalletPassword(Scenario):
    env = {"KOV_WALLET_PASS_NEW": "the new password"}
    writes, report = "wallets/alice/keystore.json", "password changed"

    def command(self, kov):
        return wallet("alice", "password")

    def opens(self, kov, password):
        opened = kov.run(*wallet("alice", "address"), status=None, env={"KOV_WALLET_PASS": password})
        (kov.data / "wallets/alice/unlock.json").unlink(missing_ok=True)
        return opened.out.strip() == address_of(kov, "alice")

    def is_new(self, kov):
        opened = [self.opens(kov, password) for password in (PASSWORD, self.env["KOV_WALLET_PASS_NEW"])]
        return one_of(opened, [True, False], [False, True])

    def finish(self, kov):
        # A stray copy would go on opening with a password that its owner has since given up.
        later = {"KOV_WALLET_PASS": self.env["KOV_WALLET_PASS_NEW"], "KOV_WALLET_PASS_NEW": PASSWORD}
        if list(kov.data.glob("wallets/alice/keystore.json?*")):
            kov.run(*self.command(kov), env=later)
        assert not list(kov.data.glob("wallets/alice/keystore.json?*")), "a copy of the keystore outlives a change"


class WalletSend(Scenario):
    writes, report, paid = "mempool.json", "send queued", EARLIER_PAYMENT + 700

    def command(self, kov):
        return payment_to_bob(kov, 700)

    def is_new(self, kov):
        return one_of(kov.json("status")["mempool"], 1, 2)


class Mining(Scenario):
    writes, report = "blocks.json.log", '"ok":true'

    def prepare(self, kov):
        def log_has_room():
            log = kov.data / "blocks.json.log"
            return log.exists() and 20 * log.stat().st_size < (kov.data / "blocks.json").stat().st_size

        while not log_has_room():
            mine(kov, "alice")
        return kov.json("status")

    def command(self, kov):
        return ["miner", "run", "--blocks", 1]

    def is_new(self, kov):
        status, old = kov.json("status"), self.facts
        state = [status["height"] - old["height"], status["spends"] - old["spends"], status["mempool"]]
        return one_of(state, [0, 0, old["mempool"]], [1, old["mempool"], 0])


class Fold(Mining):
    """The block carries a payment, which makes it too large for the log."""

    writes, paid = "blocks.json", EARLIER_PAYMENT + 700

    def prepare(self, kov):
        super().prepare(kov)
        kov.run(*payment_to_bob(kov, 700))
        return kov.json("status")


class ForkSwitch(Scenario):
    """A second sealer's mined block displaces two text blocks: the chain gets shorter, and their texts wait again."""

    writes, report = "reorg.json", "synced"
    texts = [EARLIER_TEXT, "stranded 1", "stranded 2"]

    def prepare(self, kov):
        rival = kov.another("rival").fill_from(kov.data)
        forget_node_keys(rival)
        rival.run("sealer", "offer", "--address", address_of(kov, "alice"), "--file", "offer.json")
        kov.run("sealer", "add", "--file", "offer.json")
        mine(kov, "alice")
        while (kov.data / "blocks.json.log").exists():
            mine(kov, "alice")
        shutil.copy(kov.data / "blocks.json", rival.data)
        (rival.data / "blocks.json.log").unlink(missing_ok=True)
        mine(rival, "alice")
        for line in self.texts[1:]:
            kov.run(*text_to_bob(kov, line))
        assert (kov.data / "blocks.json.log").exists()
        return [side.json("net-public")["tip"] for side in (kov, rival)]

    def attach(self, kov, prepared):
        self.peer = kov.another("rival").fill_from(prepared / "rival").serve().address

    def command(self, kov):
        return ["net-sync", "--peer", self.peer]

    def is_new(self, kov):
        return one_of(kov.json("net-public")["tip"], *self.facts)


class WalletText(Scenario):
    writes, report, texts = "pending-text.json", "text sent", [EARLIER_TEXT, "hello"]

    def command(self, kov):
        return text_to_bob(kov, "hello")

    def is_new(self, kov):
        if self.report not in self.outcome.out:
            send_waiting_texts(kov)
        return one_of(inbox(kov), self.texts[:1], self.texts)


def send_waiting_texts(kov):
    """A text that is queued goes out with the next one, here bob's answer."""
    if json.loads((kov.data / "pending-text.json").read_text()):
        kov.run(*wallet("bob", "text", "--to", address_of(kov, "alice"), "--text", "anything new?"))


class Expiry(Scenario):
    writes = "tombs.json"

    def prepare(self, kov):
        times = json.loads(fields(kov.run(*wallet("bob", "inbox")).out)["TEXT_META"])
        lag = int(time.time()) - times["chain_time"] - 100
        older = set(kov.data.glob("texts/*/*/*"))
        kov.run(*text_to_bob(kov, "short-lived", "--keep", "5m"), env={"INTRUDER_CLOCK": str(lag)})
        bodies = [json.loads(body.read_text()) for body in set(kov.data.glob("texts/*/*/*")) - older]
        # The end of a ciphertext is the last of it that a shredding reaches.
        return [",".join(map(str, body["enc"]["ciphertext"][-24:])) for body in bodies]

    def command(self, kov):
        return ["status"]

    def is_new(self, kov):
        return not any(body.encode() in content for content in kov.snapshot().values() for body in self.facts)


class AppLockSet(Scenario):
    env = {"KOV_APP_PASS": APP_PASSWORD, "KOV_APP_PASS_AGAIN": APP_PASSWORD}
    writes, report = "app-lock.json", "app password set"

    def command(self, kov):
        return ["app-lock", "set"]

    def is_new(self, kov):
        return kov.run("app-lock", "status").out == "app password set\n"


class MoveOfSecrets(AppLockSet):
    writes, report = "vault/authority-xmss.sealed", None

    def prepare(self, kov):
        kov.run("app-lock", "set")

    def command(self, kov):
        return ["status"]

    def is_new(self, kov):
        return not list(kov.data.glob("vault/*hold*"))

    def finish(self, kov):
        split_restore_seed(kov)


class SealerCombine(Scenario):
    writes, report, keeps_node_keys = "vault/authority-slh.hold", "SLH restored", False

    def prepare(self, kov):
        split_restore_seed(kov)
        lost = self.restore_key(kov)
        forget_node_keys(kov)
        return [self.restore_key(kov), lost]

    def attach(self, kov, prepared):
        self.shares = sorted((prepared / "shares").iterdir())

    def command(self, kov):
        return ["sealer", "combine", *self.shares]

    def restore_key(self, kov):
        """The key that the folder announces, and the first bytes of the seed that it would hand out as shares."""
        kov.run("sealer", "shares", "--k", 2, "--n", 2, "--dir", "own-shares")
        first, second = (json.loads(share.read_text()) for share in sorted(kov.data.parent.glob("own-shares/*")))
        return [json.loads((kov.data / "authority.json").read_text())["slh_pk"], join_two_shares(first, second).hex()]

    def is_new(self, kov):
        return one_of(self.restore_key(kov), *self.facts)


def join_two_shares(first, second):
    """The line through the shares 1 and 2, at 0, in the field of 256 elements: (2 y1 + y2) / 3."""

    def double(byte):
        return (byte << 1) ^ (0x11B if byte & 0x80 else 0)

    third = {double(byte) ^ byte: byte for byte in range(256)}
    return bytes(third[double(y1) ^ y2] for y1, y2 in zip(bytes.fromhex(first["c"]), bytes.fromhex(second["c"])))


SCENARIOS = [
    *(FirstOpening, WalletNew, WalletPassword, WalletSend, Mining, Fold),
    *(ForkSwitch, WalletText, Expiry, AppLockSet, MoveOfSecrets, SealerCombine),
]
