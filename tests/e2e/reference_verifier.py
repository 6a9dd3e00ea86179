"""A second checker of spend proofs, in plain integers and without any of the program's shortcuts.

The program's prover and verifier share their constraints, transcript and byte form, so a fault in those would pass
every round trip. This one shares only two tables with them: Poseidon's round constants and the circuit's cap.
"""

import re
from functools import reduce

from harness import ROOT

P = 2**64 - 2**32 + 1
DEGREE_BITS, LDE_BITS = 13, 16
MDS_ROW = [17, 15, 41, 16, 2, 28, 13, 13, 39, 18, 34, 20]
ROUND_CONSTANTS = [
    int(word, 16) for word in re.findall(r"0x\w{16}", (ROOT / "src/proof/poseidon/constants.cpp").read_text())[:360]
]
CIRCUIT_CAP = [
    bytes.fromhex(digest)
    for digest in re.findall(
        r'"(\w{50})"',
        re.search(r"CAP_HEX\[\] = \{(.*?)\};", (ROOT / "src/spend/verifier_key.cpp").read_text(), re.S).group(1),
    )
]


class Ext:
    """a + b * X with X^2 = 7. Integers mix in as base elements."""

    def __init__(self, a, b=0):
        self.a, self.b = (a.a, a.b) if isinstance(a, Ext) else (a % P, b % P)

    def __add__(self, other):
        other = Ext(other)
        return Ext(self.a + other.a, self.b + other.b)

    def __mul__(self, other):
        other = Ext(other)
        return Ext(self.a * other.a + 7 * self.b * other.b, self.a * other.b + self.b * other.a)

    def __sub__(self, other):
        return self + other * -1

    def __truediv__(self, other):
        other = Ext(other)
        return self * Ext(other.a, -other.b) * pow(other.a**2 - 7 * other.b**2, -1, P)

    def __pow__(self, exponent):
        return Ext(1) if exponent == 0 else (self * self) ** (exponent // 2) * (self if exponent % 2 else 1)

    def __eq__(self, other):
        return (self.a, self.b) == (other.a, other.b)


def horner(terms, x):
    return reduce(lambda total, term: total * x + term, reversed(terms), Ext(0))


def product(factors):
    return reduce(Ext.__mul__, factors, Ext(1))


def root_of_unity(bits):
    return pow(7, (P - 1) >> bits, P)


def reverse_bits(index, bits):
    return int(format(index, f"0{bits}b")[::-1], 2)


def words_of(data, size=8):
    return [int.from_bytes(data[at : at + size], "little") for at in range(0, len(data), size)]


def bytes_of(words):
    return b"".join(word.to_bytes(8, "little") for word in words)


def keccak_permute(lanes):
    def rotate(lane, by):
        return (lane << by % 64 | lane >> 64 - by % 64) % 2**64

    register = 1
    for _ in range(24):
        parity = [lanes[x] ^ lanes[x + 5] ^ lanes[x + 10] ^ lanes[x + 15] ^ lanes[x + 20] for x in range(5)]
        theta = [parity[x - 1] ^ rotate(parity[(x + 1) % 5], 1) for x in range(5)]
        lanes = [lane ^ theta[i % 5] for i, lane in enumerate(lanes)]
        x, y, moving = 1, 0, lanes[1]
        for step in range(1, 25):
            x, y = y, (2 * x + 3 * y) % 5
            moving, lanes[x + 5 * y] = lanes[x + 5 * y], rotate(moving, step * (step + 1) // 2)
        lanes = [lanes[y + x] ^ ~lanes[y + (x + 1) % 5] & lanes[y + (x + 2) % 5] for y in range(0, 25, 5) for x in range(5)]
        for bit in range(7):
            register = (register << 1 ^ (register >> 7) * 0x71) % 256
            lanes[0] ^= (register >> 1 & 1) << 2**bit - 1
    return lanes


def keccak256(message):
    padded = bytearray(message + b"\x01" + bytes(-(len(message) + 1) % 136))
    padded[-1] |= 0x80
    lanes = [0] * 25
    for at in range(0, len(padded), 136):
        lanes = keccak_permute([a ^ b for a, b in zip(lanes, words_of(padded[at : at + 136]) + [0] * 8)])
    return bytes_of(lanes[:4])


def poseidon(state, at_sbox=lambda round_number, value: value):
    """The plain form, with the whole matrix in every round."""
    for number in range(30):
        state = [value + ROUND_CONSTANTS[12 * number + i] for i, value in enumerate(state)]
        for i in range(1 if 4 <= number < 26 else 12):
            state[i] = at_sbox(number, state[i]) ** 7
        diagonal = [state[0] * 8] + [Ext(0)] * 11
        state = [sum((state[(i + j) % 12] * entry for j, entry in enumerate(MDS_ROW)), diagonal[i]) for i in range(12)]
    return state


def poseidon_hash(inputs):
    state = [Ext(0)] * 12
    for at in range(0, len(inputs), 8):
        block = [Ext(value) for value in inputs[at : at + 8]]
        state = poseidon(block + state[len(block) :])
    return [value.a for value in state[:4]]


def digest_words(digests):
    return [word for digest in digests for word in words_of(digest, 7)]


def flatten(values):
    return [word for value in values for word in (value.a, value.b)]


class Transcript:
    def __init__(self):
        self.state, self.inputs, self.outputs = [0] * 12, [], []

    def duplex(self):
        link, words = bytes_of(self.inputs + self.state[len(self.inputs) :]), []
        while len(words) < 12:
            link = keccak256(link)
            words += [word for word in words_of(link) if word < P]
        self.state, self.inputs, self.outputs = words[:12], [], words[:8]

    def observe(self, words):
        for word in words:
            self.inputs, self.outputs = self.inputs + [word], []
            if len(self.inputs) == 8:
                self.duplex()
        return self

    def draw(self, count):
        drawn = []
        for _ in range(count):
            if not self.outputs:
                self.duplex()
            drawn.append(self.outputs.pop())
        return drawn


class Proof:
    def __init__(self, data):
        self.rest = data
        assert self.take(4) == b"KOS3"
        self.caps = [CIRCUIT_CAP] + [self.digests(16) for _ in range(3)]
        self.constants, self.sigmas, self.wires, self.zs, self.next_zs, self.partials, self.quotients = (
            self.extensions(count) for count in (4, 80, 135, 2, 2, 18, 16)
        )
        self.step_caps = [self.digests(16) for _ in range(3)]
        self.rounds = [
            [(self.words(count), self.digests(self.take(1)[0])) for count in (84, 139, 24, 20, 16, 16, 16)]
            for _ in range(38)
        ]
        self.final_poly = self.extensions(16)
        self.nonce, count = self.words(2)
        self.public_inputs = self.words(count)
        assert not self.rest

    def take(self, count):
        taken, self.rest = self.rest[:count], self.rest[count:]
        return taken

    def words(self, count):
        return words_of(self.take(8 * count))

    def extensions(self, count):
        return [Ext(*self.words(2)) for _ in range(count)]

    def digests(self, count):
        return [self.take(25) for _ in range(count)]


def poseidon_constraints(w):
    swap, deltas, recorded = w[24], w[25:29], iter(w[29:])
    found = [swap * (swap - 1)] + [swap * (w[i + 4] - w[i]) - deltas[i] for i in range(4)]

    def at_sbox(round_number, value):
        wire = next(recorded) if round_number else value
        found.extend([value - wire] if round_number else [])
        return wire

    swapped = [w[i] + deltas[i] for i in range(4)] + [w[i + 4] - deltas[i] for i in range(4)] + w[8:12]
    outputs = poseidon(swapped, at_sbox)
    return found + [outputs[i] - w[12 + i] for i in range(12)]


def gate_terms(proof, inputs_hash):
    w, (low, high, c0, c1) = proof.wires, proof.constants
    gates = [
        [],
        [c0 - w[0], c1 - w[1]],
        [w[i] - inputs_hash[i] for i in range(4)],
        [horner(w[1:64], 2) - w[0]] + [limb * (limb - 1) for limb in w[1:64]],
        [w[i + 3] - (c0 * w[i] * w[i + 1] + c1 * w[i + 2]) for i in range(0, 80, 4)],
        poseidon_constraints(w),
    ]
    terms = [Ext(0)] * 123
    for index, constraints in enumerate(gates):
        selector, group = (low, range(5)) if index < 5 else (high, [5])
        factor = product(Ext(other) - selector for other in [*group, 2**32 - 1] if other != index)
        for k, constraint in enumerate(constraints):
            terms[k] += factor * constraint
    return terms


def check_identity(proof, inputs_hash, betas, gammas, alphas, zeta):
    power = zeta ** (2**DEGREE_BITS)
    terms = [(power - 1) / ((zeta - 1) * 2**DEGREE_BITS) * (z - 1) for z in proof.zs]
    for i, (beta, gamma) in enumerate(zip(betas, gammas)):
        chain = [proof.zs[i], *proof.partials[9 * i : 9 * i + 9], proof.next_zs[i]]
        for k in range(10):
            columns = range(8 * k, 8 * k + 8)
            above = product(proof.wires[j] + zeta * (beta * 7**j) + gamma for j in columns)
            below = product(proof.wires[j] + proof.sigmas[j] * beta + gamma for j in columns)
            terms.append(chain[k] * above - chain[k + 1] * below)
    terms += gate_terms(proof, inputs_hash)
    for i, alpha in enumerate(alphas):
        assert horner(terms, alpha) == (power - 1) * horner(proof.quotients[8 * i : 8 * i + 8], power), "identity"


def check_path(leaf, siblings, index, cap):
    node = keccak256(bytes_of(leaf))[:25]
    for sibling in siblings:
        node = keccak256(sibling + node if index % 2 else node + sibling)[:25]
        index //= 2
    assert node == cap[index], "path"


def check_query(proof, opened, index, zeta, at_zeta, alpha, betas):
    for (leaf, siblings), cap in zip(opened, proof.caps):
        check_path(leaf, siblings, index, cap)
    x = 7 * pow(root_of_unity(LDE_BITS), reverse_bits(index, LDE_BITS), P)
    here = opened[0][0] + [word for leaf, _ in opened[1:4] for word in leaf[:-4]]
    value = (horner(here, alpha) - horner(at_zeta, alpha)) / (Ext(x) - zeta) * alpha**2
    value += (horner(opened[2][0][:2], alpha) - horner(proof.next_zs, alpha)) / (
        Ext(x) - zeta * root_of_unity(DEGREE_BITS)
    )
    for (leaf, siblings), cap, beta in zip(opened[4:], proof.step_caps, betas):
        values = [Ext(*leaf[at : at + 2]) for at in range(0, 16, 2)]
        assert values[index % 8] == value, "fold"
        points = [x * pow(root_of_unity(3), reverse_bits(k, 3) - reverse_bits(index % 8, 3), P) for k in range(8)]
        weights = [product((beta - other) / (point - other) for other in points if other != point) for point in points]
        value = sum(map(Ext.__mul__, values, weights), Ext(0))
        x, index = pow(x, 8, P), index // 8
        check_path(leaf, siblings, index, cap)
    assert horner(proof.final_poly, x) == value, "final polynomial"


def verify(data, rounds=range(38)):
    """A valid proof, parsed, and its opening point. Only the given query rounds are checked."""
    proof = Proof(data)
    domain = keccak256(bytes_of([1, 0, 0, 0, 0, 0, 0, 1]))[:25]
    circuit_digest = keccak256(bytes_of(digest_words(CIRCUIT_CAP + [domain]) + [DEGREE_BITS]))[:25]
    inputs_hash = poseidon_hash(proof.public_inputs)

    transcript = Transcript().observe(digest_words([circuit_digest]) + inputs_hash + digest_words(proof.caps[1]))
    betas, gammas = transcript.draw(2), transcript.draw(2)
    alphas = transcript.observe(digest_words(proof.caps[2])).draw(2)
    zeta = Ext(*transcript.observe(digest_words(proof.caps[3])).draw(2))
    check_identity(proof, inputs_hash, betas, gammas, alphas, zeta)

    at_zeta = proof.constants + proof.sigmas + proof.wires + proof.zs + proof.partials + proof.quotients
    alpha = Ext(*transcript.observe(flatten(at_zeta + proof.next_zs)).draw(2))
    fold_betas = [Ext(*transcript.observe(digest_words(cap)).draw(2)) for cap in proof.step_caps]
    assert transcript.observe(flatten(proof.final_poly) + [proof.nonce]).draw(1)[0] < 2**48, "work"
    indices = transcript.draw(38)
    for number in rounds:
        check_query(proof, proof.rounds[number], indices[number] % 2**LDE_BITS, zeta, at_zeta, alpha, fold_betas)
    return proof, zeta
