"""Takes the program through a journey with known secrets, and then looks for them wherever it has put a byte."""

import ctypes
import hmac
import itertools
import json
import re
import shutil

from funds import address_of, fields, mine
from harness import Kov
from intruder import changes, run_traced, watch, written_bytes
from scenarios import payment_to_bob, text_to_bob, wallet

PASSWORDS = {
    "wallet": "first wallet password é",
    "new wallet": "Zweites Kennwort der Börse",
    "app": "open sesame, says the app",
    "second door": "another way to get inside",
    "mistyped": "nearly the riht one, alas",
}
CONTENTS = {"text": "meet me at the old mill", "invoice": "rent for the hideout", "desk file": "my list of contacts"}
NODE_SECRETS = ["link-identity", "authority-xmss", "authority-slh"]
PIECE = 12  # Bytes. A part of a secret is a leak too.

SODIUM = ctypes.CDLL("libsodium.so.23")


def with_size(buffer):
    return buffer, ctypes.c_uint64(len(buffer))


def stretch(password, salt_hex):
    key, passes, memory, argon2id = ctypes.create_string_buffer(32), ctypes.c_uint64(3), ctypes.c_size_t(64 << 20), 2
    salt = bytes.fromhex(salt_hex)
    assert not SODIUM.crypto_pwhash(*with_size(key), *with_size(password.encode()), salt, passes, memory, argon2id)
    return key.raw


def keys_of_wallet(kov, slot, password):
    """The stretched password, the seed that it opens, and the keys that grow from that."""
    keystore = json.loads((kov.data / "wallets" / slot / "keystore.json").read_text())
    key, seed = stretch(password, keystore["salt_hex"]), ctypes.create_string_buffer(32)
    sealed, nonce = bytes.fromhex(keystore["ciphertext_hex"]), bytes.fromhex(keystore["nonce_hex"])
    unseal = SODIUM.crypto_aead_xchacha20poly1305_ietf_decrypt
    assert not unseal(seed, None, None, *with_size(sealed), *with_size(b"kov.wallet.keystore.v1"), nonce, key)
    keys = {"key": key, "seed": seed.raw}
    keys["root key"] = hmac.digest(b"zel.pondar.qyx.u7", seed.raw, "sha256")
    for purpose in ("spend_sk", "x25519", "mlkem_seed", "hqc_seed"):
        keys[purpose] = hmac.digest(keys["root key"], purpose.encode() + b"\1", "sha256")
    return {f"{slot}'s {name} under {password!r}": value for name, value in keys.items()}


def spellings(piece):
    return {"raw": piece, "hex": piece.hex().encode(), "decimal": ",".join(map(str, piece)).encode()}


def leaks(secrets, content):
    """The secrets of which some piece is in the content, whatever the case and the white space, and how it is spelt."""

    def plain(text):
        return text.translate(None, b" \t\r\n").lower()

    # A seal is a document inside a list of bytes, and an offer is one in hex.
    inner = [bytes(json.loads(digits)) for digits in set(re.findall(rb"\[123,34,[\d,]*,125\]", plain(content)))]
    content = plain(b"".join([content, *inner]))
    return {
        (name, spelling)
        for name, secret in secrets.items()
        for start in range(0, len(secret) - PIECE + 1, PIECE)
        for spelling, needle in spellings(secret[start : start + PIECE]).items()
        if plain(needle) in content
    }


class Journey:
    """Gathers the secrets, and all output but that which a command exists to show."""

    def __init__(self, kov, soak):
        self.kov, self.soak, self.said = kov, soak, []
        self.secrets = {name: text.encode() for name, text in (PASSWORDS | CONTENTS).items()}

    def run(self, *arguments, shows=None, **how):
        """`shows` matches the lines that may hold a secret."""
        if self.soak and not how:
            self.fail_at_every_call(arguments)
        outcome = self.kov.run(*arguments, **how)
        self.said += [outcome.err, re.sub(f"(?m)^({shows}).*", "", outcome.out) if shows else outcome.out]
        for line in re.findall(r"(?m)^(?:WRITE_DOWN_\w+=)(.*)", outcome.out):
            self.secrets[f"backup {len(self.secrets)}"] = line.removeprefix("kovphrase1:").replace(" ", "").encode()
        return outcome

    def fail_at_every_call(self, arguments):
        """Each error that a full disk can cause is one more chance to say too much."""
        copy = self.kov.another("copy")
        copy.env["INTRUDER_SPOOL"] = ""  # These runs write nothing that the undisturbed one does not.
        for at in itertools.count():
            outcome, calls = run_traced(copy.fill_from(self.kov.data), arguments, "full-once", at)
            self.said.append(outcome.err)
            shutil.rmtree(copy.data)
            if at >= len(changes(calls)):
                return

    def refused(self, *arguments, status=1, **how):
        self.run(*arguments, status=status, **how)
        for lockout in [*self.kov.data.glob("wallets/*/unlock.json"), *self.kov.data.glob("app-lock.guard.json")]:
            lockout.unlink()

    def use_wallets(self):
        kov = self.kov
        self.run("init", status=0)
        words = fields(self.run(*wallet("alice", "new"), shows="WRITE_DOWN").out)["WRITE_DOWN_PHRASE_ONCE"]
        self.run(*wallet("bob", "new"), shows="WRITE_DOWN")
        self.run(*wallet("again", "restore", "--seed", words))
        self.run(*wallet("alice", "backup"), shows="WRITE_DOWN|kovphrase1:")
        for slot in ("alice", "bob"):
            self.secrets |= keys_of_wallet(kov, slot, PASSWORDS["wallet"])
        mine(kov, "alice", 3)
        self.run(*payment_to_bob(kov, 700), "--invoice", CONTENTS["invoice"], shows="invoice=")
        self.run(*text_to_bob(kov, CONTENTS["text"]))
        self.run("miner", "connect", "--wallet", "alice")
        self.run("miner", "run", "--blocks", 1)
        assert CONTENTS["invoice"] in self.run(*wallet("bob", "balance"), shows='{"balance"').out
        assert CONTENTS["text"] in self.run(*wallet("bob", "inbox"), shows="TEXT_ROW").out
        self.run(*wallet("bob", "status"))
        self.run(*wallet("bob", "password", "--new", PASSWORDS["new wallet"]), shows="WRITE_DOWN")
        self.secrets |= keys_of_wallet(kov, "bob", PASSWORDS["new wallet"])

        self.refused(*wallet("alice", "balance", "--pass", PASSWORDS["mistyped"]))
        self.refused(*wallet("alice", "balance", "--pass", "half", PASSWORDS["mistyped"]), status=2)
        self.refused(*wallet("alice", "balance", "--pas=" + PASSWORDS["mistyped"]), status=2)
        for spoilt in (words + " EXTRA", words.rsplit(" ", 1)[0] + " MISSPELT", words.replace(" ", "")):
            self.refused(*wallet("spoilt", "restore", "--seed", spoilt))

    def lock_the_folder(self):
        app, second = PASSWORDS["app"], PASSWORDS["second door"]
        self.refused("app-lock", "set", "--pass", app, "--again", PASSWORDS["mistyped"])
        self.run("app-lock", "set", "--pass", app, "--again", app)
        self.kov.env["KOV_APP_PASS"] = app
        self.run("status")
        self.run("app-lock", "add", "--pass", second, "--again", second)
        self.run("vault", "put", "contacts", stdin=CONTENTS["desk file"].encode())
        self.refused("--app-pass", second, "vault", "get", "contacts")
        self.refused("--app-pass", PASSWORDS["mistyped"], "status")
        self.run("sealer", "offer", "--address", address_of(self.kov, "alice"), status=0)
        self.run("sealer", "shares", "--k", 2, "--n", 2, "--dir", "shares")
        self.run("sealer", "combine", "shares/slh-share-1.json", "shares/slh-share-2.json")
        self.secrets["vault key"] = stretch(app, (self.kov.data / "vault/salt.hex").read_text().strip())
        for name in NODE_SECRETS:
            # The restore seed ends with 24 bytes of its public key.
            self.secrets[name] = self.kov.run("vault", "get", name).raw[:48]
            assert len(self.secrets[name]) >= 32

    def crash(self):
        """A listener, and a miner with an open wallet, whose system stops giving randomness."""
        starved = Kov(self.kov.program, self.kov.data, self.kov.services, self.kov.env)
        starved.env["INTRUDER_FAULT"] = "no-entropy"
        listener = starved.serve()
        self.run("net-sync", "--peer", listener.address, status=None)
        self.collect_report(listener)
        self.collect_report(starved.start("--wallet", "alice", "miner", "join", "--peer", self.kov.serve().address))

    def collect_report(self, service):
        service.wait_for("crashed: ")
        service.stop()
        self.said += [*service.lines, (self.kov.data / "crash.txt").read_text()]
        assert "panicked at" in self.said[-1]


def test_no_secret_reaches_a_file_or_a_message(kov, soak, tmp_path):
    kov.env["KOV_WALLET_PASS"] = PASSWORDS["wallet"]
    (tmp_path / "stretches").mkdir()
    journey = Journey(watch(kov, tmp_path, tmp_path / "stretches"), soak)
    journey.use_wallets()
    journey.lock_the_folder()
    journey.crash()

    # What was written includes the files that have been replaced or shredded since.
    files, said = kov.snapshot(), "\n".join(journey.said).encode()
    places = {"written": written_bytes(kov), "said": said, "names": " ".join(files).encode()}
    for place, content in (places | files).items():
        assert leaks(journey.secrets, content) == set(), place
    print(f"{len(journey.secrets)} secrets, {len(files)} files, {len(journey.said)} outputs,", end=" ")
    print({place: len(content) for place, content in places.items()})


def test_the_search_knows_each_spelling():
    secret = bytes(range(100, 132))
    for spelling, content in [
        ("raw", b"..." + secret[10:26]),
        ("hex", secret.hex().upper().encode()),
        ("decimal", json.dumps({"seed": list(secret)}, indent=2).encode()),
        ("decimal", json.dumps(list(json.dumps({"seed": list(secret)}).encode())).encode()),
    ]:
        assert leaks({"seed": secret}, content) == {("seed", spelling)}
