"""What a sealer's operator does: admit other sealers, keep the restore seed, set caps, fees and the store's role."""

import json
import shutil
from concurrent.futures import ThreadPoolExecutor

import pytest

OWNER = "07" * 32
# Version 3, with keys that are too short to seal a note to.
PAYOUT = "KOV03" + "01" * 32 + "0100" + "02" + "0100" + "03" + OWNER
LAUNCH = {
    "batch_bytes": 2000000,
    "body_max": 4000000,
    "packs_per_stamp": 1024,
    "picture_plain": 3145728,
    "spend_txs": 8,
    "text_batch": 16384,
    "video_plain": 2097152,
}


def stored(kov, name):
    return json.loads((kov.data / name).read_text())


def copy_chain(source, target):
    target.run("init")
    for file in source.data.glob("blocks.*"):
        shutil.copy(file, target.data)


def test_an_offer_is_queued_once_and_admitted_by_the_next_block(kov, tmp_path):
    founder = kov.make_chain(1).json("sealer", "list")["this"]
    newcomer, file = kov.another("newcomer"), tmp_path / "offer.json"
    assert newcomer.run("sealer", "offer", "--address", PAYOUT, "--file", file).out == f"wrote {file}\n"
    offer = json.loads(file.read_text())
    assert file.read_text() == json.dumps(offer, indent=2, sort_keys=True)

    for change, message in [
        ({"slh_pk": None, "offer_slh": None}, "offer needs slh_pk"),
        ({"xmss_root": "abc"}, "Odd number of digits"),
        ({"payout_owner": "07"}, "xmss_root and payout_owner must be 32 bytes"),
        ({"payout_addr": 5}, "consensus: address must start with KOV"),
        ({"offer_xmss": offer["offer_slh"]}, "consensus: offer is not signed by this sealer"),
    ]:
        (tmp_path / "spoilt.json").write_text(json.dumps(offer | change))
        assert kov.error("sealer", "add", "--file", tmp_path / "spoilt.json") == message

    for _ in range(2):
        assert kov.run("sealer", "add", "--file", file).out == "queued; the next stamp from this sealer admits them\n"
    assert len(stored(kov, "pending-sealers.json")) == 1
    live = [{"id": founder, "payout": "00" * 32}, {"id": newcomer.json("sealer", "list")["this"], "payout": OWNER}]
    assert kov.make_chain(1).json("sealer", "list") == {"live": live, "max": 16384, "this": founder}
    assert kov.error("sealer", "add", "--file", file) == "consensus: that sealer is already live"


def test_enough_shares_let_another_machine_seal_for_a_lost_one(kov, tmp_path):
    kov.make_chain(1)
    folder = tmp_path / "shares"
    assert kov.error("sealer", "shares", "--k", 4, "--n", 3, "--dir", folder) == "consensus: need 2 <= k <= n <= 32"
    assert not folder.exists()
    shares = [folder / f"slh-share-{x}.json" for x in range(1, 5)]
    lines = kov.run("sealer", "shares", "--k", 3, "--n", 4, "--dir", folder).out.splitlines()
    assert lines[:-1] == [f"wrote {share}" for share in shares]
    assert {share.stat().st_mode & 0o777 for share in shares} == {0o600}

    heir = kov.another("heir")
    copy_chain(kov, heir)
    heir.run("status")
    before = heir.snapshot()
    assert heir.error("sealer", "combine", "absent.json") == "need at least two share files"
    assert heir.error("sealer", "combine", "--files", *shares[:2]) == "consensus: shares do not match"
    assert heir.snapshot() == before

    assert heir.run("sealer", "combine", *shares[1:]).out.startswith("SLH restored.")
    assert heir.make_chain(1).json("status")["height"] == 2
    assert heir.json("sealer", "list")["live"] == kov.json("sealer", "list")["live"]
    assert stored(heir, "authority.json")["xmss_index"] == 0


def test_processes_that_start_together_on_a_new_folder_share_its_keys_but_no_index(kov):
    with ThreadPoolExecutor(4) as pool:
        offers = list(pool.map(lambda _: kov.json("sealer", "offer", "--address", PAYOUT), range(4)))
    assert len({(offer["xmss_root"], offer["slh_pk"]) for offer in offers}) == 1
    seals = [json.loads(bytes.fromhex(offer["offer_xmss"])) for offer in offers]
    assert sorted(seal["xmss_sig"]["index"] for seal in seals) == [0, 1, 2, 3]


@pytest.mark.wine
def test_caps_are_shown_and_changed_one_by_one(kov):
    report = kov.json("caps", "show")
    assert (report["live"], report["pending"], report["hard"]["body_max"]) == (LAUNCH, None, 2147745792)
    assert report["fill"] == {"spend_pct": 0, "spend_used": 0, "text_pct": 0, "text_used": 0}
    assert kov.error("caps", "set") == "pass at least one cap to change"
    assert kov.error("caps", "set", "--text-batch", 0) == "consensus: text batch must be 1..=65536"
    assert kov.error("caps", "auto", "--on", "maybe") == "pass --on true or --on false"
    assert not (kov.data / "traffic-caps.json").exists()

    assert kov.run("caps", "set", "--packs", 2048).out == (
        "traffic caps set activate_at=64 text_batch=16384 spend_txs=8 batch_bytes=2000000 body_max=4000000 "
        "packs=2048 picture_plain=3145728 video_plain=2097152\n"
    )
    assert kov.json("caps", "auto", "--on", " Off ")["auto_sense"] is False
    report = kov.json("caps", "sense")
    assert (report["changed"], report["pending"]) == (False, LAUNCH | {"activate_at": 64, "packs_per_stamp": 2048})


def test_a_fee_needs_a_payee_and_a_raise_waits(kov):
    def shown():
        return dict(line.split("=", 1) for line in kov.run("media-fee", "show").out.splitlines())

    assert (shown()["MEDIA_FEE_PENDING"], shown()["MEDIA_FEE_AUTHORITY"]) == ("", kov.json("sealer", "list")["this"])
    assert kov.error("media-fee", "set", "--text", "x", "--picture", "1.5") == "fee must be a number"
    assert kov.error("media-fee", "set", "--video", "0.001").startswith("set a sealer address before")
    assert kov.run("media-fee", "set").out == "media fees set activate_at=1 text=free picture=free video=free\n"

    (kov.data / "economy.json").write_text(json.dumps({"version": 2, "sealer_address": PAYOUT}))
    changed = kov.run("media-fee", "set", "--text", "0.01", "--video", "1")
    assert changed.out == "media fees set activate_at=64 text=0.01 KOV picture=free video=1 KOV\n"
    report = shown()
    assert json.loads(report["MEDIA_FEE_LIVE"]).items() >= {"text": 0, "sealer": PAYOUT, "max_label": "1 KOV"}.items()
    assert report["MEDIA_FEE_PENDING"] == (
        '{"activate_at":64,"picture":0,"picture_label":"free","text":1000000,"text_label":"0.01 KOV",'
        '"video":100000000,"video_label":"1 KOV"}'
    )


def test_the_store_changes_its_role_and_keeps_its_id(kov):
    first = kov.json("store", "show")
    assert first["role"] == "full"
    assert kov.run("store", "set", "--role", " MINI ").out == '{"dropped":0,"ok":true,"role":"mini"}\n'
    assert kov.error("store", "set", "--role", "half") == "role must be full or mini"
    assert kov.json("store", "show") == first | {"role": "mini"}
