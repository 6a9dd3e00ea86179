#!/usr/bin/env python3
"""Prints the values pinned in wots_test.cpp, xmss_test.cpp and note_key_test.cpp, from hashlib and hmac alone."""

import hashlib
import hmac
import struct


def blake(*fields):
    return hashlib.blake2s(b"".join(fields)).digest()


def counting(first, size):
    return bytes((first + i) % 256 for i in range(size))


def wots_walk(secret, pk_seed, steps):
    values = []
    for chain, count in enumerate(steps):
        value = blake(b"KOV-WOTS+/v1/sk", secret, struct.pack("<I", chain))
        for step in range(count):
            value = blake(b"KOV-WOTS+/v1/chain", value, struct.pack("<II", step, chain), pk_seed)
        values.append(value)
    return b"".join(values)


def wots_public(secret, pk_seed):
    return blake(b"KOV-WOTS+/v1/pk", wots_walk(secret, pk_seed, [15] * 67))


def wots_sign(secret, pk_seed, message):
    digits = [int(nibble, 16) for nibble in blake(b"KOV-WOTS+/v1/msg", message).hex()]
    return wots_walk(secret, pk_seed, digits + [int(nibble, 16) for nibble in f"{960 - sum(digits):03x}"])


def leaf_key(seed, layer, tree, leaf):
    fields = seed + struct.pack("<IQI", layer, tree, leaf)
    return blake(b"kov.xmssmt.leaf.v2", fields), blake(b"kov.xmssmt.pkseed.v2", fields)


def xmss_sign(seed, index, message):
    """Returns the public root and the signature, flattened: pk_seed, chains and auth of each layer."""
    flat = b""
    for layer in range(4):
        leaf, tree = (index >> 10 * layer) & 1023, index >> (10 * layer + 10)
        secret, pk_seed = leaf_key(seed, layer, tree, leaf)
        flat += pk_seed + wots_sign(secret, pk_seed, message)
        nodes = [wots_public(*leaf_key(seed, layer, tree, i)) for i in range(1024)]
        for level in range(10):
            flat += nodes[(leaf >> level) ^ 1]
            nodes = [
                blake(b"KOV-XMSSMT/v2/node", struct.pack("<IQIQ", layer, tree, level, i), *nodes[2 * i : 2 * i + 2])
                for i in range(len(nodes) // 2)
            ]
        message = nodes[0]
    return message, flat


def hkdf(salt, ikm, info):
    return hmac.digest(hmac.digest(salt, ikm, "sha256"), info + b"\x01", "sha256")


def records(**values):
    return b"".join(label.encode() + struct.pack("<I", len(value)) + value for label, value in values.items())


def main():
    secret, pk_seed = counting(0, 32), counting(32, 32)
    print("wots public", wots_public(secret, pk_seed).hex())
    print("wots signature", hashlib.sha256(wots_sign(secret, pk_seed, b"abc")).hexdigest())

    root, flat = xmss_sign(counting(0, 32), 0x9A_BCDE_F123, b"abc")
    print("xmss root", root.hex())
    print("xmss signature", hashlib.sha256(flat).hexdigest())

    x25519, mlkem, hqc, salt, epk, cm, asset = (counting(first, 32) for first in range(1, 8))
    print("note legacy", hkdf(salt, x25519, b"kov.note.v1" + epk + cm + asset).hex())
    print("note v1", hkdf(salt, x25519 + mlkem, b"kov.note.hybrid.v1" + epk + cm + asset).hex())
    transcript = records(
        epk=epk,
        mlkem_ct=counting(8, 1088),
        hqc_ct=counting(9, 8978),
        mlkem_ek=counting(10, 1184),
        hqc_ek=counting(11, 4514),
        cm=cm,
        asset=asset,
    )
    secrets = records(x25519=x25519, mlkem768=mlkem, hqc192=hqc)
    print("note v2", hkdf(salt, secrets, b"kov.note.hybrid.v2" + transcript).hex())


if __name__ == "__main__":
    main()
