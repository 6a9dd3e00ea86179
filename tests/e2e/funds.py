"""Money for the tests. Blocks are a minute apart, so a funded chain starts in the past, where nobody has to wait."""

import json
import re

from harness import LINUX_PROGRAM, Kov

PASSWORD = "pw"
REWARD = 500_000_000
FUNDED_BLOCKS = 12

# The backup, under PASSWORD, of the seed that is the bytes 0 to 31.
PINNED_WORDS = """
    BARELY SUDDEN AFFAIR CATEGORY COURSE APPEAR FLAME TOAST BOIL SPEAK SHOVE DEMAND TIGER WING GOSPEL PULL CLIP VOLCANO
    FOLD UNIQUE EXPIRE ADMIT MONSTER NEAR TROUBLE TODDLER ATOM SCRIPT HIDDEN PRESENT ENABLE SHINE VOYAGE CRUSH STRONG
    TRACK THROW RETREAT UTILITY PYRAMID MULE RELEASE SYRUP SONG MOON UTILITY FUTURE SUPREME"""


def fields(output):
    """The lines of the form key=value."""
    return dict(re.findall(r"^(\w+)=(.*)$", output, re.MULTILINE))


def address_of(kov, slot):
    """The address of a connected wallet, without the cost of opening it."""
    wallets = json.loads((kov.data / "mesh.json").read_text())["wallets"]
    return next(wallet["payment_address"] for wallet in wallets if wallet["name"] == slot)


def mine(kov, slot, blocks=1):
    """Adds real blocks that pay the wallet and carry the queued spends. A new chain ends six hours ago."""
    kov.make_chain(blocks, to=address_of(kov, slot))


def make_funded_folder(data, program=LINUX_PROGRAM):
    """The pinned wallet as "alice", who has mined FUNDED_BLOCKS blocks, and "bob", who has nothing."""
    kov = Kov(program, data, env={"KOV_WALLET_PASS": PASSWORD})
    kov.run("--wallet", "alice", "wallet", "restore", "--seed", PINNED_WORDS)
    kov.run("--wallet", "bob", "wallet", "new")
    mine(kov, "alice", FUNDED_BLOCKS)
