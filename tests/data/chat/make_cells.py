#!/usr/bin/python3
"""Writes cells.bin: three cells from the starter of a chat session, made without the code under test.

The session secret is the bytes 0 to 31, the starter's ratchet secrets are all 1 and then all 2, and the accepter's is
all 3. The first cell is on the first chain. The others follow a ratchet step, and the last confirms the secret of all 4
for epoch 1."""

import hmac
import struct
from pathlib import Path

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat


def hkdf(salt, secret, info, size):
    key, block, out = hmac.digest(salt, secret, "sha256"), b"", b""
    while len(out) < size:
        block = hmac.digest(key, block + info + bytes([len(out) // 32 + 1]), "sha256")
        out += block
    return out[:size]


def seal(key, nonce, associated, plain):
    """XChaCha20-Poly1305. Its subkey is a ChaCha20 block less the input that the cipher adds back."""
    block = struct.unpack("<16I", Cipher(algorithms.ChaCha20(key, nonce[:16]), None).encryptor().update(bytes(64)))
    added = struct.unpack("<8I", b"expand 32-byte k" + nonce[:16])
    subkey = struct.pack("<8I", *((word - extra) % 2**32 for word, extra in zip(block[:4] + block[12:], added)))
    return ChaCha20Poly1305(subkey).encrypt(bytes(4) + nonce[16:], plain, associated)


keys = hkdf(b"qzu.dartmen.ovla.brin", bytes(range(32)), b"kov.session.init.v1", 224)
_, root, first_chain, tag_key, _, epoch_key, _ = (keys[at : at + 32] for at in range(0, 224, 32))
first, second, accepter = (X25519PrivateKey.from_private_bytes(bytes([fill]) * 32) for fill in (1, 2, 3))


def cell(counter, ratchet, previous, index, chain, kind, data):
    for _ in range(index + 1):
        step = hkdf(b"wym.lottera.pf.gove", chain, b"kov.session.ck.v1", 88)
        chain = step[:32]
    number = struct.pack("<Q", counter)
    tag = hkdf(tag_key, number, b"kov.session.tag.v1", 8)
    header = ratchet.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw) + struct.pack("<IIH", previous, index, 0)
    header = seal(hkdf(tag_key, number, b"kov.session.hk.v1", 32), bytes(24), tag, header)
    body = struct.pack("<BHBBH707s", kind, 500 + counter, 0, 1, len(data), data)
    body_key = hkdf(epoch_key, step[32:64], b"kov.session.body.v1", 32)
    return b"KOS1" + tag + header + seal(body_key, step[64:], header + tag, body)


second_chain = hkdf(root, second.exchange(accepter.public_key()), b"kov.session.rk.v1", 64)[32:]
confirmation = hkdf(bytes([4]) * 32, b"\1", b"kov.session.pq.confirm.v1", 16)
Path(__file__).with_name("cells.bin").write_bytes(
    cell(0, first, 0, 0, first_chain, 1, b"first")
    + cell(1, second, 1, 0, second_chain, 1, b"second")
    + cell(2, second, 1, 1, second_chain, 4, b"\1" + confirmation)
)
