#include "base/json/record.h"
#include "base/json/secret.h"
#include "types/authority_seal.h"
#include "types/block.h"
#include "types/schedules.h"
#include "types/settings.h"

// Folders store these texts and peers exchange them: keys, their order and their defaults can never change.

namespace kov::crypto {

KOV_JSON_RECORD(WotsSignature, KOV_FIELD(pk_seed), KOV_FIELD(chains));
KOV_JSON_RECORD(XmssLayerSig, KOV_FIELD(wots), KOV_FIELD(auth));
KOV_JSON_RECORD(XmssSignature, KOV_FIELD(index), KOV_FIELD(layers));

}  // namespace kov::crypto

namespace kov::types {

KOV_JSON_RECORD(SlhSignature, KOV_FIELD(bytes));
KOV_JSON_RECORD(AuthoritySeal, KOV_FIELD(alg), KOV_FIELD(xmss_root), KOV_FIELD(slh_pk), KOV_FIELD(xmss_sig),
                KOV_FIELD(slh_sig));
KOV_JSON_RECORD(SealerAdd, KOV_FIELD(xmss_root), KOV_FIELD(slh_pk), KOV_FIELD(payout_owner).defaulted(),
                KOV_FIELD(payout_addr).defaulted(), KOV_FIELD(offer_xmss).defaulted(),
                KOV_FIELD(offer_slh).defaulted());
KOV_JSON_RECORD(AuthorityDisk, KOV_FIELD(xmss_seed).defaulted(), KOV_FIELD(xmss_index), KOV_FIELD(slh_pk),
                KOV_FIELD(slh_seed).defaulted(), KOV_FIELD(retired));

KOV_JSON_RECORD(EncryptedNote, KOV_FIELD(epk), KOV_FIELD(nonce), KOV_FIELD(ciphertext));
KOV_JSON_RECORD(Input, KOV_FIELD(nullifier));
KOV_JSON_RECORD(Output, KOV_FIELD(cm), KOV_FIELD(enc));
KOV_JSON_RECORD(Tx, KOV_FIELD(version), KOV_FIELD(mode), KOV_FIELD(day_index), KOV_FIELD(inputs), KOV_FIELD(outputs),
                KOV_FIELD(anchor), KOV_FIELD(zk_proof), KOV_FIELD(seal));

KOV_JSON_RECORD(SealedText, KOV_FIELD(bind), KOV_FIELD(enc), KOV_FIELD(stamp), KOV_FIELD(expires_at).defaulted(),
                KOV_FIELD(drop_commit).defaulted(), KOV_FIELD(sent_at).omit_default(),
                KOV_FIELD(keep_secs).omit_default(), KOV_FIELD(body_hash).defaulted(),
                KOV_FIELD(fee_base).omit_default(), KOV_FIELD(fee_cm).omit_default(), KOV_FIELD(media).omit_default());
KOV_JSON_RECORD(TextDrop, KOV_FIELD(bind), KOV_FIELD(token));

KOV_JSON_RECORD(BlockHeader, KOV_FIELD(height), KOV_FIELD(timestamp), KOV_FIELD(parent_hash), KOV_FIELD(tx_root),
                KOV_FIELD(state_root), KOV_FIELD(mode), KOV_FIELD(day_index), KOV_FIELD(nullifier_root).defaulted(),
                KOV_FIELD(net).omit_default());
KOV_JSON_RECORD(CoinbaseNote, KOV_FIELD(value), KOV_FIELD(rho), KOV_FIELD(owner));
KOV_JSON_RECORD(Block, KOV_FIELD(header), KOV_FIELD(transactions), KOV_FIELD(texts).defaulted(),
                KOV_FIELD(text_root).defaulted(), KOV_FIELD(text_packs).defaulted(), KOV_FIELD(drops).defaulted(),
                KOV_FIELD(authority_seal).defaulted(), KOV_FIELD(work_nonce).defaulted(),
                KOV_FIELD(work_commit).defaulted(), KOV_FIELD(coinbase).defaulted(), KOV_FIELD(work_bits).defaulted(),
                KOV_FIELD(sealer_adds).defaulted(), KOV_FIELD(sealer_revokes).defaulted());

KOV_JSON_RECORD(TrafficLive, KOV_FIELD(text_batch), KOV_FIELD(spend_txs), KOV_FIELD(batch_bytes),
                KOV_FIELD(body_max).defaulted(), KOV_FIELD(packs_per_stamp).defaulted(),
                KOV_FIELD(picture_plain).defaulted(), KOV_FIELD(video_plain).defaulted());
KOV_JSON_RECORD(TrafficPending, KOV_FIELD(live), KOV_FIELD(activate_at));
KOV_JSON_RECORD(TrafficSchedule, KOV_FIELD(version), KOV_FIELD(authority_id), KOV_FIELD(live),
                KOV_FIELD(pending).defaulted(), KOV_FIELD(last_change_height).defaulted(),
                KOV_FIELD(last_activate_at).defaulted(), KOV_FIELD(auto_sense).defaulted(), KOV_FIELD(seal).defaulted(),
                KOV_FIELD(signer_id).defaulted(), KOV_FIELD(manual_ok).defaulted());

KOV_JSON_RECORD(MediaRates, KOV_FIELD(text_base), KOV_FIELD(picture_base), KOV_FIELD(video_base));
KOV_JSON_RECORD(MediaFeePending, KOV_FIELD(rates), KOV_FIELD(activate_at));
KOV_JSON_RECORD(MediaFeeSchedule, KOV_FIELD(version), KOV_FIELD(authority_id), KOV_FIELD(live),
                KOV_FIELD(pending).defaulted(), KOV_FIELD(last_change_height).defaulted(), KOV_FIELD(seal).defaulted());

KOV_JSON_RECORD(MixHopAd, KOV_FIELD(addr), KOV_FIELD(pk), KOV_FIELD(seq), KOV_FIELD(until), KOV_FIELD(auth).defaulted(),
                KOV_FIELD(sig).defaulted());
KOV_JSON_RECORD(MixDirectory, KOV_FIELD(hops));

KOV_JSON_RECORD(MeshWallet, KOV_FIELD(name), KOV_FIELD(address_id_hex), KOV_FIELD(owner_tag_hex),
                KOV_FIELD(payment_address), KOV_FIELD(connected_at));
KOV_JSON_RECORD(MeshRegistry, KOV_FIELD(version), KOV_FIELD(wallets));

KOV_JSON_RECORD(MinerConfig, KOV_FIELD(version), KOV_FIELD(connected).defaulted(), KOV_FIELD(payout_wallet).defaulted(),
                KOV_FIELD(payout_address).defaulted(), KOV_FIELD(reward_per_block), KOV_FIELD(difficulty_bits),
                KOV_FIELD(blocks_found), KOV_FIELD(total_rewarded), KOV_FIELD(total_hashes),
                KOV_FIELD(last_block_height), KOV_FIELD(last_work_hash_hex), KOV_FIELD(last_nonce));
KOV_JSON_RECORD(Economy, KOV_FIELD(version), KOV_FIELD(mine_only).defaulted(), KOV_FIELD(max_supply).defaulted(),
                KOV_FIELD(mined_supply).defaulted(), KOV_FIELD(reward_per_block).defaulted(),
                KOV_FIELD(tail_reward).defaulted(), KOV_FIELD(sealer_address).defaulted(),
                KOV_FIELD(difficulty_bits).defaulted());

}  // namespace kov::types
