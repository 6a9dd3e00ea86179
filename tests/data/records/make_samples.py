#!/usr/bin/env python3
"""Writes the pinned record samples and their digests, using nothing but Python's json and hashlib.

The files stand for what data folders and peers already hold. A test that disagrees with them has found a fault in
kov; run this only to add a sample.
"""
import hashlib
import itertools
import json
import pathlib
import struct

HERE = pathlib.Path(__file__).parent
ZERO = [0] * 32
MODES = ["Open", "Baseline", "Hodl", "Recovery"]


def noise(label, length=32):
    return list(hashlib.shake_128(label.encode()).digest(length))


def h(*parts):
    return hashlib.blake2s(join(parts)).digest()


def join(parts):
    return b"".join(p.encode() if isinstance(p, str) else bytes(p) for p in parts)


def u16(n): return struct.pack("<H", n)
def u32(n): return struct.pack("<I", n)
def u64(n): return struct.pack("<Q", n)
def sized(data): return u64(len(data)) + bytes(data)
def note(enc): return join([enc["epk"], enc["nonce"], sized(enc["ciphertext"])])


def txid(tx):
    return h([tx["version"], MODES.index(tx["mode"])], u16(tx["day_index"]), tx["anchor"], tx["seal"],
             *(i["nullifier"] for i in tx["inputs"]), *(bytes(o["cm"]) + note(o["enc"]) for o in tx["outputs"]),
             u64(len(tx["zk_proof"])), h(tx["zk_proof"]))


def fee(text):
    return join(["kov.text.fee.v1", u64(text["fee_base"]), text["fee_cm"]]) if "fee_base" in text else b""


def stamp_body(text):
    tail = [u64(text["expires_at"]), text["drop_commit"], fee(text)]
    if text["body_hash"] == ZERO:
        return h("kov.text.stamp.body.v2", text["bind"], note(text["enc"]), *tail)
    return h("kov.text.stamp.body.v3", text["bind"], text["enc"]["epk"], text["enc"]["nonce"], text["body_hash"], *tail)


def stamped(text):
    stamp = next(s for s in itertools.count() if h("kov.text.stamp.v2", stamp_body(text), u64(s))[0] == 0)
    return {**text, "stamp": stamp}


def leaf(text):
    return h("kov.text.leaf.v2", text["bind"], text["enc"]["epk"], text["enc"]["nonce"], text["body_hash"],
             u64(text["stamp"]), u64(text["expires_at"]), text["drop_commit"], fee(text))


def whole(text):
    return join([text["bind"], note(text["enc"]), u64(text["stamp"]), u64(text["expires_at"]), text["drop_commit"]])


def preimage(block):
    head = block["header"]
    parts = ["kov.seal.preimage.v1", "kov.chain.v1", "kov.net.v1testnet" if "net" in head else "",
             u64(head["height"]), u64(head["timestamp"]), head["parent_hash"], head["tx_root"], head["state_root"],
             head["nullifier_root"], [MODES.index(head["mode"])], u16(head["day_index"])]
    parts += map(txid, block["transactions"])
    if block["text_root"] != ZERO:
        parts += ["kov.text.block.v1", block["text_root"]]
    elif block["texts"]:
        parts += ["kov.text.block.v1", *map(whole, block["texts"])]
    for drop in block["drops"]:
        parts += ["kov.text.drop.wire.v1", drop["bind"], drop["token"]]
    if block["work_bits"]:
        parts += ["kov.work.bits.v1", u32(block["work_bits"])]
    if block["work_commit"] != ZERO or block["coinbase"]:
        parts += ["kov.coinbase.v1", u64(block["work_nonce"]), block["work_commit"], u64(len(block["coinbase"]))]
        parts += [join([u64(n["value"]), n["rho"], n["owner"]]) for n in block["coinbase"]]
    if block["sealer_adds"]:
        parts += ["kov.sealer.add.v1", u64(len(block["sealer_adds"]))]
    for add in block["sealer_adds"]:
        parts += [add["xmss_root"], sized(add["slh_pk"]), add["payout_owner"], sized(add["payout_addr"].encode()),
                  sized(add["offer_xmss"]), sized(add["offer_slh"])]
    if block["sealer_revokes"]:
        parts += ["kov.sealer.revoke.v1", u64(len(block["sealer_revokes"])), *block["sealer_revokes"]]
    return h(*parts)


def block_id(block):
    return h(preimage(block), "kov.authority.seal.v1", sized(block["authority_seal"]))


def envelope(label):
    return dict(epk=noise(label + " epk"), nonce=noise(label + " nonce", 24), ciphertext=noise(label + " body", 9))


def output(label):
    return dict(cm=noise(label), enc=envelope(label))


spend = dict(version=2, mode="Hodl", day_index=513, inputs=[dict(nullifier=noise(n)) for n in ("nf 1", "nf 2")],
             outputs=[output("out 1"), output("out 2")], anchor=noise("anchor"), zk_proof=noise("proof", 70),
             seal=noise("spend seal"))
mint = dict(version=2, mode="Open", day_index=0, inputs=[], outputs=[], anchor=ZERO, zk_proof=[], seal=ZERO)
video = stamped(dict(bind=noise("video"), enc=envelope("video"), stamp=0, expires_at=1_800_000_900,
                     drop_commit=noise("video drop"), sent_at=1_800_000_000, keep_secs=600,
                     body_hash=list(h("kov.text.body.v2", note(envelope("video")))), fee_base=77,
                     fee_cm=noise("fee"), media="video"))
old_text = stamped(dict(bind=noise("old"), enc=envelope("old"), stamp=0, expires_at=0, drop_commit=ZERO, body_hash=ZERO))
drops = [dict(bind=noise("bind " + n), token=noise("token " + n)) for n in "ab"]
add = dict(xmss_root=noise("root"), slh_pk=noise("slh", 48), payout_owner=noise("payee"), payout_addr='kov "é"\n',
           offer_xmss=[1, 2, 3], offer_slh=[4, 5])
block = dict(header=dict(height=7, timestamp=1_800_000_060, parent_hash=noise("parent"), tx_root=noise("txs"),
                         state_root=noise("state"), mode="Recovery", day_index=258, nullifier_root=noise("spent"),
                         net="testnet"),
             transactions=[spend, mint], texts=[video, old_text], text_root=noise("texts"), text_packs=[noise("pack")],
             drops=drops, authority_seal=noise("seal", 5), work_nonce=2**64 - 1, work_commit=noise("commit"),
             coinbase=[dict(value=500_000_000, rho=noise("rho"), owner=noise("miner"))], work_bits=19,
             sealer_adds=[add], sealer_revokes=[noise("revoked")])
bare = dict(header=dict(height=1, timestamp=2, parent_hash=ZERO, tx_root=ZERO, state_root=ZERO, mode="Baseline",
                        day_index=3, nullifier_root=ZERO),
            transactions=[], texts=[], text_root=ZERO, text_packs=[], drops=[], authority_seal=[], work_nonce=0,
            work_commit=ZERO, coinbase=[], work_bits=0, sealer_adds=[], sealer_revokes=[])

CAPS = ["text_batch", "spend_txs", "batch_bytes", "body_max", "packs_per_stamp", "picture_plain", "video_plain"]
traffic = dict(version=1, authority_id=noise("authority"), live=dict(zip(CAPS, range(1, 8))),
               pending=dict(live=dict(zip(CAPS, range(11, 18))), activate_at=90), last_change_height=26,
               last_activate_at=20, auto_sense=False, seal=[123, 125], signer_id=noise("signer"), manual_ok=False)
layer = dict(wots=dict(pk_seed=noise("pk seed"), chains=[noise("chain")]), auth=[noise("node")])

COMPACT = {
    "block": block,
    "bare-block": bare,
    "seal": dict(alg=1, xmss_root=noise("root"), slh_pk=[9], xmss_sig=dict(index=5, layers=[layer]), slh_sig=None),
    "slh-seal": dict(alg=2, xmss_root=noise("root"), slh_pk=[9], xmss_sig=None, slh_sig=dict(bytes=[7, 8])),
    "authority": dict(xmss_seed=noise("seed"), xmss_index=12, slh_pk=[9], slh_seed=[3, 4], retired=[noise("retired")]),
}
PRETTY = {
    "traffic-caps": traffic,
    "media-fees": dict(version=1, authority_id=noise("authority"), live=dict(text_base=1, picture_base=2, video_base=3),
                       pending=dict(rates=dict(text_base=4, picture_base=5, video_base=6), activate_at=70),
                       last_change_height=6, seal=[]),
    "mix-directory": dict(hops=[dict(addr="127.0.0.1:9950", pk="0a", seq=3, until=4, auth="", sig="0b")]),
    "mesh": dict(version=1, wallets=[dict(name="a", address_id_hex="01", owner_tag_hex="02", payment_address="p",
                                          connected_at="unix:5")]),
    "miner": dict(version=2, connected=True, payout_wallet="a", payout_address="p", reward_per_block=3,
                  difficulty_bits=4, blocks_found=5, total_rewarded=6, total_hashes=7, last_block_height=8,
                  last_work_hash_hex="09", last_nonce=10),
    "economy": dict(version=2, mine_only=False, max_supply=3, mined_supply=4, reward_per_block=5, tail_reward=6,
                    sealer_address="s", difficulty_bits=7),
}

head = block["header"]
nullifiers = [i["nullifier"] for i in spend["inputs"]]
work = [head["parent_hash"], u64(head["height"]), head["state_root"], block["work_commit"]]
nonce = u64(block["work_nonce"])
caps_head = ["kov.traffic.caps.v1", traffic["authority_id"], u64(26), "set"]
DIGESTS = {
    "txid": txid(spend),
    "empty txid": txid(mint),
    "tx root": h("kov.txroot.v1", u64(2), txid(spend), txid(mint)),
    "nullifier root": h("kov.nullifier.root.v1", u64(3), *sorted(nullifiers + nullifiers[:1])),
    "empty nullifier root": h("kov.nullifier.root.v1", u64(0)),
    "mint seal": h("kov.mint.seal.v1", *(join([o["cm"], *o["enc"].values()]) for o in spend["outputs"])),
    "spend seal": h("kov.spend.seal.v1", spend["seal"], u64(1), u64(2), u64(3), u64(4), noise("miner"), noise("rho"),
                    u32(5), u64(6), u64(7), u64(8), noise("payee"), nullifiers[0], spend["outputs"][0]["cm"]),
    "preimage": preimage(block),
    "block id": block_id(block),
    "rootless block id": block_id({**block, "text_root": ZERO}),
    "unpaid block id": block_id({**block, "coinbase": []}),
    "uncommitted block id": block_id({**block, "work_commit": ZERO}),
    "bare block id": block_id(bare),
    "work v3": h("kov.miner.work.v3", *work, nonce),
    "work v4": h("kov.miner.work.v4", *work, head["tx_root"], nonce),
    "work v5": h("kov.miner.work.v5", *work, head["tx_root"], u64(head["timestamp"]), nonce),
    "stamp body": stamp_body(video),
    "old stamp body": stamp_body(old_text),
    "text root v1": h("kov.text.root.v1", whole(video), whole(old_text)),
    "text root v2": h("kov.text.root.v2", u64(2), leaf(video), leaf(old_text)),
    "forest root": h("kov.text.forest.v1", u64(1), noise("pack")),
    "drop id": h("kov.text.drop.v1", drops[0]["token"], drops[0]["bind"]),
    "sovereign id": h("kov.sovereign.id.v2", add["xmss_root"], add["slh_pk"]),
    "offer": h("kov.sealer.offer.v1", "kov.chain.v1", add["xmss_root"], sized(add["slh_pk"]), add["payout_owner"]),
    "seal message": join(["kov.seal.msg.v1", "kov.chain.v1", preimage(block), add["xmss_root"], add["slh_pk"]]),
    "pending cut": h(*caps_head, *map(u32, range(11, 18)), u64(90), "emergency-cut", traffic["signer_id"], "manual-off"),
    "caps in force": h(*caps_head, *map(u32, range(1, 8)), u64(20)),
}

for name, record in COMPACT.items():
    (HERE / f"{name}.json").write_bytes(json.dumps(record, separators=(",", ":"), ensure_ascii=False).encode())
for name, record in {**PRETTY, "digests": {name: digest.hex() for name, digest in DIGESTS.items()}}.items():
    (HERE / f"{name}.json").write_bytes(json.dumps(record, indent=2).encode())
