"""A second layout of the spend circuit: its rows, constants and copy cycles, with none of the program's code.

The program's verifier key is computed by the program's own builder, so a row or a copy that the builder loses would be
pinned along with the rest. A proof opens the key's polynomials at a random point, where these must agree with them.
"""

from itertools import count

from reference_verifier import DEGREE_BITS, P, Ext, root_of_unity

ROWS, ROUTED = 2**DEGREE_BITS, 80
NOOP, CONSTANT, PUBLIC_INPUT, BASE_SUM, ARITHMETIC, POSEIDON = range(6)
UNUSED_SELECTOR = 2**32 - 1
MINUS = P - 1


class Layout:
    """A target is a cell (row, column), or the number of a variable that only copies tie to cells."""

    def __init__(self):
        self.rows, self.copies, self.numbers = [], [], count()
        self.constants, self.results, self.open_rows = {}, {}, {}
        self.zero, self.one = self.constant(0), self.constant(1)

    def new(self, how_many):
        return [next(self.numbers) for _ in range(how_many)]

    def constant(self, value):
        return self.constants.setdefault(value, next(self.numbers))

    def place(self, gate, *constants):
        self.rows.append((gate, [*constants, 0, 0][:2]))
        return len(self.rows) - 1

    def connect(self, left, right):
        self.copies += zip(left, right, strict=True)

    def arithmetic(self, k, m0, m1, addend):
        """m0 * m1 + k * addend."""
        values = {target: value for value, target in self.constants.items()}
        no_product, no_addend = self.zero in (m0, m1), k == 0 or addend == self.zero
        if (no_product or m0 in values and m1 in values) and (no_addend or addend in values):
            return self.constant((values.get(m0, 0) * values.get(m1, 0) + k * values.get(addend, 0)) % P)
        if no_product and k == 1:
            return addend
        if no_addend and self.one in (m0, m1):
            return m1 if m0 == self.one else m0
        if (k, m0, m1, addend) not in self.results:
            row, column = self.open_rows.pop(k, None) or (self.place(ARITHMETIC, 1, k), 0)
            if column + 4 < ROUTED:
                self.open_rows[k] = row, column + 4
            self.connect([m0, m1, addend], [(row, column + i) for i in range(3)])
            self.results[k, m0, m1, addend] = row, column + 3
        return self.results[k, m0, m1, addend]

    def add(self, a, b):
        return self.arithmetic(1, a, self.one, b)

    def scale_add(self, factor, a, b):
        return self.arithmetic(1, self.constant(factor), a, b)

    def is_equal(self, x, y):
        equal, inverse = self.new(2)
        unequal = self.arithmetic(MINUS, self.one, self.one, equal)
        difference = self.arithmetic(MINUS, x, self.one, y)
        if_equal = self.arithmetic(0, equal, difference, equal)
        if_unequal = self.arithmetic(MINUS, self.arithmetic(0, difference, inverse, difference), self.one, unequal)
        self.connect([if_equal, if_unequal], [self.zero] * 2)
        return equal

    def select(self, bit, xs, ys):
        return [self.arithmetic(MINUS, bit, x, self.arithmetic(MINUS, bit, y, y)) for x, y in zip(xs, ys)]

    def limit(self, targets, widths):
        for target, bits in zip(targets, widths, strict=True):
            row = self.place(BASE_SUM)
            self.connect([(row, 1 + bit) for bit in range(bits, 63)], [self.zero] * (63 - bits))
            self.connect([self.scale_add(2**63, self.zero, (row, 0))], [target])
        return targets

    def ranged(self, *widths):
        return self.limit(self.new(len(widths)), widths)

    def hash(self, inputs):
        state = [self.zero] * 12
        for at in range(0, len(inputs), 8):
            block, row = inputs[at : at + 8], self.place(POSEIDON)
            self.connect([self.zero, *block, *state[len(block) :]], [(row, column) for column in [24, *range(12)]])
            state = [(row, 12 + i) for i in range(12)]
        return state[:4]

    def add_u64(self, a, b, total):
        low, high, carry = total
        self.connect([self.add(a[0], b[0])], [self.scale_add(2**32, carry, low)])
        self.connect([self.add(self.add(a[1], b[1]), carry)], [high])
        return [low, high]

    def commitment(self, value, owner, rho, day, base, used):
        return self.hash([self.constant(1), *value, *owner, *rho, day, *base, *used])

    def close(self, public_inputs):
        digest = self.hash(public_inputs)
        row = self.place(PUBLIC_INPUT)
        self.connect(digest, [(row, i) for i in range(4)])
        values = sorted(self.constants)
        for pair in (values[at : at + 2] for at in range(0, len(values), 2)):
            row = self.place(CONSTANT, *pair)
            self.connect([(row, i) for i in range(len(pair))], [self.constants[value] for value in pair])


def allowance_of(c, base, rate):
    is_full, is_tenth = c.is_equal(rate, c.constant(10000)), c.is_equal(rate, c.constant(1000))
    c.connect([c.add(is_full, is_tenth)], [c.one])
    *tenth, remainder, rest = c.ranged(32, 32, 4, 4)
    c.connect([c.add(remainder, rest)], [c.constant(9)])
    low, carry = c.ranged(32, 4)
    c.connect([c.scale_add(10, tenth[0], remainder)], [c.scale_add(2**32, carry, low)])
    c.connect([low, c.scale_add(10, tenth[1], carry)], base)
    return c.select(is_full, base, tenth)


def spend_layout():
    c = Layout()
    nullifier, root, pay_commitment, change_commitment = (c.new(4) for _ in range(4))
    day, rate = c.ranged(32, 16)
    key, rho, owner, value = c.new(8), c.new(8), c.new(8), c.ranged(32, 32)
    [note_day], note_base, note_used = c.ranged(32), c.ranged(32, 32), c.ranged(32, 32)

    same_day = c.is_equal(note_day, day)
    has_base = c.arithmetic(MINUS, c.one, c.one, c.is_equal(c.add(*note_base), c.zero))
    current = c.arithmetic(0, same_day, has_base, same_day)
    base, used = c.select(current, note_base, value), c.select(current, note_used, [c.zero] * 2)
    allowance = allowance_of(c, base, rate)

    pay, change = ((c.ranged(32, 32), c.new(8), c.new(8)) for _ in range(2))
    c.connect(change[1], owner)
    sums = [c.ranged(32, 32, 1) for _ in range(4)]
    paid = c.add_u64(pay[0], [c.zero] * 2, sums[0])
    slack = c.ranged(32, 32)
    c.connect(c.add_u64(c.add_u64(used, paid, sums[1]), slack, sums[2]), allowance)
    change_used = c.add_u64(used, paid, sums[3])
    c.connect(c.commitment(*pay, day, pay[0], pay[0]), pay_commitment)
    c.connect(c.commitment(*change, day, base, change_used), change_commitment)
    low, carry = c.ranged(32, 8)
    c.connect(c.add_u64(pay[0], change[0], [low, value[1], carry]), value)

    node = spent = c.commitment(value, owner, rho, note_day, note_base, note_used)
    for _ in range(32):
        bit, *sibling = c.new(5)
        c.connect([c.arithmetic(MINUS, bit, bit, bit)], [c.zero])
        node = c.hash(c.select(bit, sibling, node) + c.select(bit, node, sibling))
    c.connect(node, root)
    c.connect(c.hash([c.constant(2), *key, *rho, *spent]), nullifier)
    derived_owner = c.hash([c.constant(3), *key])
    c.limit(owner, [32] * 8)
    c.connect(derived_owner, [c.scale_add(2**32, owner[i + 1], owner[i]) for i in range(0, 8, 2)])
    c.close([*nullifier, *root, *pay_commitment, *change_commitment, day, rate])
    return c


def copy_cycles(layout):
    classes = {}
    for a, b in layout.copies:
        larger, smaller = sorted((classes.setdefault(a, {a}), classes.setdefault(b, {b})), key=len, reverse=True)
        larger |= smaller
        classes.update(dict.fromkeys(smaller, larger))
    distinct = {id(members): members for members in classes.values()}.values()
    return [sorted(target for target in members if isinstance(target, tuple)) for members in distinct]


def blinding_pairs(own_rows):
    """The first row of each pair. The counts are those of 2^14 rows: four folds by eight, and four coefficients."""
    revealed = 38 * (1 + 2 * 4 * 7 + 2 * 4)
    first = own_rows + revealed + 2
    return range(first, first + 2 * (revealed + 4), 2)


def fixed_columns(layout):
    """Two selectors, two gate constants and the sigma of each routed wire, as their values on the rows."""
    rows = layout.rows + [(NOOP, [0, 0])] * (ROWS - len(layout.rows))
    selectors = [[gate if gate in group else UNUSED_SELECTOR for gate, _ in rows] for group in (range(5), [POSEIDON])]
    constants = [[row_constants[i] for _, row_constants in rows] for i in range(2)]

    points = row_points()
    labels = [[shift * point % P for point in points] for shift in (pow(7, column, P) for column in range(ROUTED))]
    sigmas = [list(column) for column in labels]
    for cycle in copy_cycles(layout):
        for (row, column), (next_row, next_column) in zip(cycle, cycle[1:] + cycle[:1]):
            sigmas[column][row] = labels[next_column][next_row]
    for sigma in sigmas:
        for row in blinding_pairs(len(layout.rows)):
            sigma[row], sigma[row + 1] = sigma[row + 1], sigma[row]
    return selectors + constants + sigmas


def row_points():
    generator = root_of_unity(DEGREE_BITS)
    return [pow(generator, row, P) for row in range(ROWS)]


def evaluate(columns, x):
    """The value at x of the polynomial through each column."""
    scale = (x**ROWS - 1) / ROWS
    weights = [scale * point / (x - point) for point in row_points()]
    parts = [weight.a for weight in weights], [weight.b for weight in weights]
    return [Ext(*(sum(map(int.__mul__, column, part)) for part in parts)) for column in columns]
