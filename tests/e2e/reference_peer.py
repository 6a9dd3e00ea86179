"""The caller's side of a link, written from docs/formats.md and FIPS 203. It shares no code with the program, so a fault
that both of the program's ends have in common still shows. Nothing here is constant-time."""

import hashlib
import hmac
import json
import os
import socket

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
from harness import PATIENCE

Q, RANK = 3329, 3
ZETAS = [pow(17, int(f"{i:07b}"[::-1], 2), Q) for i in range(128)]
RECORD_DATA = 16_384


def ntt(f):
    f = list(f)
    for span in (128, 64, 32, 16, 8, 4, 2):
        for start in range(0, 256, 2 * span):
            zeta = ZETAS[(256 + start) // (2 * span)]
            for j in range(start, start + span):
                f[j], f[j + span] = (f[j] + zeta * f[j + span]) % Q, (f[j] - zeta * f[j + span]) % Q
    return f


def inverse_ntt(f):
    f = list(f)
    for span in (2, 4, 8, 16, 32, 64, 128):
        for start in range(0, 256, 2 * span):
            zeta = pow(ZETAS[(256 + start) // (2 * span)], -1, Q)
            for j in range(start, start + span):
                f[j], f[j + span] = f[j] + f[j + span], zeta * (f[j] - f[j + span]) % Q
    return [x * pow(128, -1, Q) % Q for x in f]


def add(*polynomials):
    return [sum(column) % Q for column in zip(*polynomials)]


def multiply(f, g):
    product = []
    for i in range(128):
        (a, b), (c, d) = f[2 * i : 2 * i + 2], g[2 * i : 2 * i + 2]
        product += [a * c + b * d * 17 * ZETAS[i] ** 2, a * d + b * c]
    return product


def dot(left, right):
    return add(*map(multiply, left, right))


def pack(numbers, bits):
    return sum(x << bits * i for i, x in enumerate(numbers)).to_bytes(len(numbers) * bits // 8, "little")


def unpack(data, bits):
    whole = int.from_bytes(data, "little")
    return [whole >> shift & (1 << bits) - 1 for shift in range(0, len(data) * 8, bits)]


def compress(f, bits):
    return pack([((x << bits) + Q // 2) // Q % (1 << bits) for x in f], bits)


def decompress(data, bits):
    return [x * Q + (1 << bits - 1) >> bits for x in unpack(data, bits)]


def matrix_entry(rho, row, column):
    return [x for x in unpack(hashlib.shake_128(rho + bytes([column, row])).digest(840), 12) if x < Q][:256]


def noise(seed, index):
    stream = hashlib.shake_256(seed + bytes([index])).digest(128)
    return [(x & 3).bit_count() - (x >> 2).bit_count() for x in unpack(stream, 4)]


def hash_g(data):
    digest = hashlib.sha3_512(data).digest()
    return digest[:32], digest[32:]


def ml_kem_encapsulate(key):
    message = os.urandom(32)
    secret, seed = hash_g(message + hashlib.sha3_256(key).digest())
    y = [ntt(noise(seed, i)) for i in range(RANK)]
    columns = [[matrix_entry(key[-32:], row, column) for row in range(RANK)] for column in range(RANK)]
    u = [add(inverse_ntt(dot(columns[i], y)), noise(seed, RANK + i)) for i in range(RANK)]
    t = [unpack(key[384 * i : 384 * (i + 1)], 12) for i in range(RANK)]
    v = add(inverse_ntt(dot(t, y)), noise(seed, 2 * RANK), decompress(message, 1))
    return b"".join(compress(f, 10) for f in u) + compress(v, 4), secret


def raw(x25519_secret):
    return x25519_secret.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def combine(lattice_secret, curve_secret, curve_ciphertext, curve_key):
    return hashlib.sha3_256(lattice_secret + curve_secret + curve_ciphertext + curve_key + rb"\.//^" + b"\\").digest()


def encapsulate(key):
    ciphertext, secret = ml_kem_encapsulate(key[:-32])
    passing = X25519PrivateKey.generate()
    agreed = passing.exchange(X25519PublicKey.from_public_bytes(key[-32:]))
    return ciphertext + raw(passing), combine(secret, agreed, raw(passing), key[-32:])


class HybridKey:
    """A random X-Wing key. It only ever meets honest ciphertexts, so it does not check them."""

    def __init__(self):
        rho, sigma = os.urandom(32), os.urandom(32)
        self.s = [ntt(noise(sigma, i)) for i in range(RANK)]
        rows = [[matrix_entry(rho, row, column) for column in range(RANK)] for row in range(RANK)]
        t = [add(dot(rows[i], self.s), ntt(noise(sigma, RANK + i))) for i in range(RANK)]
        self.curve = X25519PrivateKey.generate()
        self.public = b"".join(pack(f, 12) for f in t) + rho + raw(self.curve)

    def decapsulate(self, ciphertext):
        u = [ntt(decompress(ciphertext[320 * i : 320 * (i + 1)], 10)) for i in range(RANK)]
        message = compress(add(decompress(ciphertext[960:1088], 4), [-x for x in inverse_ntt(dot(self.s, u))]), 1)
        secret, _ = hash_g(message + hashlib.sha3_256(self.public[:-32]).digest())
        agreed = self.curve.exchange(X25519PublicKey.from_public_bytes(ciphertext[1088:]))
        return combine(secret, agreed, ciphertext[1088:], self.public[-32:])


def extract(salt, secret):
    return hmac.digest(salt, secret, "sha256")


def expand(key, label, digest=b""):
    return extract(key, b"KOV-LINK/1/" + label + digest + b"\x01")


def confirm_mac(key, role, digest):
    return expand(expand(key, b"fin " + role, digest), b"mac", digest)


def with_length(body):
    return len(body).to_bytes(4, "big") + body


def dial(address):
    host, port = address.rsplit(":", 1)
    return socket.create_connection((host, int(port)), PATIENCE)


class Direction:
    def __init__(self, key):
        self.key, self.counter = key, 0

    def next(self):
        """The cipher and the nonce of the next record."""
        cipher, nonce = ChaCha20Poly1305(self.key), self.counter.to_bytes(12, "big")
        self.counter += 1
        if self.counter % 1024 == 0:
            self.key = expand(self.key, b"ratchet")
        return cipher, nonce


class Link:
    """An open link to a listener, whose id is `peer_id`. A link that the listener has closed raises EOFError."""

    def __init__(self, address, magic=b"KOVLINK1"):
        self.socket = dial(address)
        self.stream = self.socket.makefile("rb")
        passing, identity = HybridKey(), HybridKey()
        hello = magic + passing.public + os.urandom(32)
        reply = self.exchange(hello)
        transcript = hashlib.sha256(hello + reply[:1152])

        def box_cipher(label):
            return ChaCha20Poly1305(expand(chain_key, label, transcript.digest()))

        chain_key = extract(b"QEZ-TORM/4/velmox-dra", passing.decapsulate(reply[:1120]))
        peer_key = box_cipher(b"r1").decrypt(bytes(12), reply[1152:], transcript.digest())
        self.peer_id = hashlib.sha256(b"KOV-LINK/1/id" + peer_key).hexdigest()

        ciphertext, secret = encapsulate(peer_key)
        transcript.update(reply[1152:] + ciphertext)
        chain_key = extract(chain_key, secret)
        box = box_cipher(b"i1").encrypt(bytes(12), identity.public, transcript.digest())
        confirmation = self.exchange(ciphertext + box)

        transcript.update(box + confirmation[:1120])
        chain_key = extract(chain_key, identity.decapsulate(confirmation[:1120]))
        assert confirmation[1120:] == confirm_mac(chain_key, b"r", transcript.digest())
        transcript.update(confirmation[1120:])
        self.socket.sendall(with_length(self.finish_mac(confirm_mac(chain_key, b"i", transcript.digest()))))
        self.sending, self.receiving = (Direction(expand(chain_key, way, transcript.digest())) for way in (b"i2r", b"r2i"))

    def finish_mac(self, mac):
        """For a test to spoil."""
        return mac

    def close(self):
        self.stream.close()
        self.socket.close()

    def read_frame(self):
        try:
            length = self.stream.read(4)
        except ConnectionResetError:
            length = b""
        if not length:
            raise EOFError
        return self.stream.read(int.from_bytes(length, "big"))

    def exchange(self, body):
        self.socket.sendall(with_length(body))
        return self.read_frame()

    def seal(self, message):
        """The records of a message: bytes as they are, anything else as JSON."""
        data = message if isinstance(message, bytes) else json.dumps(message).encode()
        records = []
        for start in range(0, max(len(data), 1), RECORD_DATA):
            plain = bytes([start + RECORD_DATA >= len(data)]) + data[start : start + RECORD_DATA]
            length, (cipher, nonce) = (len(plain) + 16).to_bytes(4, "big"), self.sending.next()
            records.append(length + cipher.encrypt(nonce, plain, length))
        return b"".join(records)

    def send(self, message):
        self.socket.sendall(self.seal(message))

    def receive(self):
        data = bytearray()
        while True:
            sealed, (cipher, nonce) = self.read_frame(), self.receiving.next()
            plain = cipher.decrypt(nonce, sealed, len(sealed).to_bytes(4, "big"))
            data += plain[1:]
            if plain[0] == 1:
                return json.loads(data)

    def ask(self, message):
        self.send(message)
        return self.receive()
