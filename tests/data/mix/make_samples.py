#!/usr/bin/env python3
"""Writes the packets beside it and prints the values pinned in the mix tests, without any of kov's own code.

Hop N has the seed that is 32 times the byte N. It needs a `cryptography` that has ML-KEM.
"""

import hashlib
import hmac
import json
import struct
import sys
from pathlib import Path

from cryptography.hazmat.primitives.asymmetric.mlkem import MLKEM768PrivateKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "crypto"))
from expected_values import blake, xmss_sign  # noqa: E402

SLOT = 1208


def mac(key, message):
    return hmac.digest(key, message, "sha256")


def stream(key, size):
    return Cipher(algorithms.ChaCha20(key, bytes(16)), None).encryptor().update(bytes(size))


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def public_keys(hop):
    seeds = hashlib.shake_256(bytes([hop]) * 32).digest(96)
    lattice, curve = MLKEM768PrivateKey.from_seed_bytes(seeds[:64]), X25519PrivateKey.from_private_bytes(seeds[64:])
    return lattice.public_key(), curve.public_key()


def slot(hop, address, hold, is_exit, length=None):
    lattice, curve = public_keys(hop)
    lattice_secret, ciphertext = lattice.encapsulate()
    ephemeral = X25519PrivateKey.generate()
    share = ephemeral.public_key().public_bytes_raw()
    secret = hashlib.sha3_256(lattice_secret + ephemeral.exchange(curve) + share + curve.public_bytes_raw() + b"\\.//^\\")
    ciphertext += share

    root, digest = mac(b"WUT-DAF/8", secret.digest()), hashlib.sha256(ciphertext).digest()
    keys = {label: mac(root, label.encode() + digest + b"\1") for label in ("slot", "hdr", "w0", "w1", "w2", "w3")}
    record = struct.pack(">B63sIB3x", length or len(address), address, hold, is_exit)
    return ciphertext + ChaCha20Poly1305(keys["slot"]).encrypt(bytes(12), record, b"WUT-DAF/8/slot"), keys


def encipher(keys, payload):
    left, right = payload[:32], payload[32:]
    for stream_key, mac_key in (keys["w0"], keys["w1"]), (keys["w2"], keys["w3"]):
        right = xor(right, stream(xor(left, stream_key), 992))
        left = xor(left, mac(mac_key, right))
    return left + right


def packet(message):
    (s0, k0), (s1, k1), (s2, k2) = slot(1, b"middle:2", 300, 0), slot(2, b"exit:3", 5000, 0), slot(3, b"", 0, 1)
    first, second = stream(k0["hdr"], 3 * SLOT), stream(k1["hdr"], 3 * SLOT)
    cell = struct.pack(">16xBQHHH993s", 1, 77, 0, 1, len(message), message)
    return s0 + xor(s1, first) + xor(xor(s2, first[SLOT:]), second) + encipher(k0, encipher(k1, encipher(k2, cell)))


def advertisement(hop, address, seq, until):
    pk = b"".join(key.public_bytes_raw() for key in public_keys(hop)).hex()
    digest = blake(b"kov.mix.ad.v1", address.encode(), pk.encode(), struct.pack("<QQ", seq, until))
    root, flat = xmss_sign(blake(b"kov.mix.ad.xmss.v1", bytes([hop]) * 32), seq, digest)
    nodes = [list(flat[i : i + 32]) for i in range(0, len(flat), 32)]
    layers = [nodes[i : i + 78] for i in range(0, len(nodes), 78)]
    layers = [{"wots": {"pk_seed": layer[0], "chains": layer[1:68]}, "auth": layer[68:]} for layer in layers]
    sig = json.dumps({"index": seq, "layers": layers}, separators=(",", ":")).encode().hex()
    return {"addr": address, "pk": pk, "seq": seq, "until": until, "auth": root.hex(), "sig": sig}


(HERE / "abc.packet").write_bytes(packet(b"abc"))
(HERE / "overlong-address.packet").write_bytes(slot(1, b"a" * 63, 0, 0, length=64)[0].ljust(4648, b"\0"))
directory = json.dumps({"hops": [advertisement(1, "hop:1", 1, 1_700_000_000 + 48 * 3600)]}, indent=2)
print("first directory of hop 1:", hashlib.sha256(directory.encode()).hexdigest())
