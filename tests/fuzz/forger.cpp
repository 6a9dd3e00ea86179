#include "fuzz/forger.h"

#include <map>

#include "base/json/json.h"
#include "fuzz/input.h"
#include "miner/nonce_search.h"
#include "node/consensus/emission.h"
#include "node/consensus/mint_rules.h"
#include "node/node_state.h"
#include "spend/prove.h"
#include "support/blocks.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "types/authority_seal.h"

namespace kov::fuzz {
namespace {

using namespace net::msg;
using node::ChainView;
using test::must;
using types::Block;
using types::SealedText;

constexpr size_t MAX_STEPS = 8;
constexpr uint8_t ALL_MENDS = Link | Roots | Work | Sealer1;
const Bytes STANDS_FOR_REAL{1};

/// Always with the first one-time key, so that a block has the same id in every run. These keys guard nothing.
Bytes seal_as(uint8_t mends, const types::Digest& digest) {
    const uint8_t number = (mends & Sealer3) / Sealer1;
    crypto::XmssKey key(crypto::XmssSeed(filled_with(number)));
    return must(types::sign_authority_seal_xmss(key, digest, test::sealer(number).slh_pk()));
}

uint64_t remembered_nonce(const types::WorkInput& input, uint32_t bits) {
    static std::map<Bytes, std::optional<uint64_t>> nonces;
    std::optional<uint64_t>& nonce = nonces[types::miner_work_prefix_v5(input)];
    const miner::NonceSearch search(input, bits);
    for (uint64_t first = 0; !nonce; first += search.NONCES_PER_STEP) nonce = search.step(first);
    return *nonce;
}

/// Of the first block's reward.
types::Tx prove_first_spend() {
    const ChainView& chain = base_chain();
    const types::CoinbaseNote& note = chain.blocks().front()->block().coinbase.front();
    const spend::SpendStatement statement{.auth_path = must(chain.note_tree().auth_path(0)).siblings,
                                          .spend_key = test::miner_wallet().material.spend_sk,
                                          .note_rho = note.rho,
                                          .note_value = note.value,
                                          .note_owner = note.owner,
                                          .pay_value = 1,
                                          .change_value = note.value - 1,
                                          .change_owner = note.owner,
                                          .rate = spend::RATE_TENTH};
    const spend::SpendPublicInputs shown = must(spend::spend_public_inputs(statement));
    const types::EncryptedNote envelope = test::sample_text(0).enc;
    test::SeededRandom random(1);
    return {.mode = types::Mode::Baseline,
            .inputs = {{shown.nullifier}},
            .outputs = {{shown.pay_commitment, envelope}, {shown.change_commitment, envelope}},
            .anchor = shown.anchor,
            .zk_proof = must(spend::prove_spend(statement, random))};
}

const types::Tx& real_spend() {
    static const types::Tx spend = prove_first_spend();
    return spend;
}

void put_in_real_parts(Block& block) {
    for (types::Tx& tx : block.transactions) {
        if (tx.zk_proof == STANDS_FOR_REAL) tx.zk_proof = real_spend().zk_proof;
    }
    for (types::SealerAdd& offer : block.sealer_adds) {
        if (offer.offer_xmss == STANDS_FOR_REAL) offer.offer_xmss = test::sealer(2).offer().offer_xmss;
        if (offer.offer_slh == STANDS_FOR_REAL) offer.offer_slh = test::sealer(2).offer().offer_slh;
    }
}

types::Tx* mint_of(Block& block) {
    const auto mint = std::ranges::find_if(block.transactions, [](const types::Tx& tx) { return tx.inputs.empty(); });
    return mint == block.transactions.end() ? nullptr : &*mint;
}

void mend_roots(Block& block) {
    for (SealedText& text : block.texts) types::stamp_sealed_text(text);
    if (!block.texts.empty()) {
        block.text_root =
            types::has_body_hash(block.texts[0]) ? types::text_root_v2(block.texts) : types::text_root_v1(block.texts);
        if (!block.text_packs.empty()) block.text_packs[0] = block.text_root;
    }
    if (!block.text_packs.empty()) block.text_root = types::text_forest_root(block.text_packs);

    types::Tx* const mint = mint_of(block);
    if (!mint || block.coinbase.empty()) return;
    block.work_commit = node::payout_id_of_owner(block.coinbase[0].owner);
    for (size_t i = 0; i < std::min(mint->outputs.size(), block.coinbase.size()); ++i) {
        const types::CoinbaseNote& note = block.coinbase[i];
        mint->outputs[i].cm = crypto::note_commitment_hash(note.value, note.owner, note.rho, 0, 0, 0);
    }
}

void mend_link(Block& block, const ChainView& parent) {
    std::vector<types::NoteCommitment> notes;
    for (const types::Tx& tx : block.transactions) {
        for (const types::Output& output : tx.outputs) notes.push_back(output.cm);
    }
    block.header.parent_hash = parent.tip_id();
    block.header.day_index = parent.day_at(block.header.timestamp);
    block.header.state_root = parent.note_tree().root_after_batch(notes).value_or(types::NoteRoot{});
}

void mend_work(Block& block, const ChainView& parent) {
    types::Tx* const mint = mint_of(block);
    if (!mint) return;
    std::vector<types::TxId> spends;
    for (const types::Tx& tx : block.transactions) {
        if (!tx.inputs.empty()) spends.push_back(types::compute_txid(tx));
    }
    const types::WorkInput input{block.header.parent_hash,         block.header.height,
                                 node::note_root_of(parent.tip()), block.work_commit,
                                 types::compute_tx_root(spends),   block.header.timestamp};
    block.work_nonce = remembered_nonce(input, parent.next_work_bits());
    mint->zk_proof = to_bytes(types::miner_work_hash_v5(input, block.work_nonce));
}

/// `branch` follows the blocks that are sound, so that the next can build on them.
void forge_block(Block& block, uint8_t mends, ChainView& branch) {
    const uint64_t height = block.header.height;
    put_in_real_parts(block);
    if (height >= 1 && height <= branch.height()) branch.rewind(height - 1);
    if (mends & Roots) mend_roots(block);
    if (mends & Link) mend_link(block, branch);
    if (mends & Work) mend_work(block, branch);
    if (mends & Roots) block.header.tx_root = types::compute_tx_root(block.transactions);
    if (mends & Sealer3) block.authority_seal = seal_as(mends, types::seal_preimage(block));
    ignore_failure(branch.append(node::share_block(block), {}, base_clock().now()));
}

void forge_message(net::PeerMsg& message, uint8_t mends, ChainView& branch) {
    if (auto* push = std::get_if<NewBlock>(&message)) forge_block(push->block, mends, branch);
    if (auto* batch = std::get_if<Blocks>(&message)) {
        for (Block& block : batch->blocks) forge_block(block, mends, branch);
    }
    if (auto* caps = std::get_if<TrafficCaps>(&message); caps && (mends & Sealer3)) {
        caps->schedule.seal = STANDS_FOR_REAL;
        caps->schedule.seal = seal_as(mends, types::traffic_schedule_seal_digest(caps->schedule).value());
    }
}

Result<void> forge_step(json::Reader& reader, ChainView& branch, std::vector<net::PeerMsg>& messages) {
    KOV_TRY(reader.begin_array());
    if (!KOV_TRY(reader.next_element())) return fail("no mends");
    const auto mends = static_cast<uint8_t>(KOV_TRY(reader.read_unsigned(UINT64_MAX, "mends")));
    if (!KOV_TRY(reader.next_element())) return fail("no message");
    net::PeerMsg message = KOV_TRY(net::peer_msg_from_json_bytes(bytes_of(KOV_TRY(reader.skip_value()))));
    forge_message(messages.emplace_back(std::move(message)), mends, branch);
    return reader.end_array(2);
}

Bytes script(std::initializer_list<std::pair<int, net::PeerMsg>> steps) {
    std::string text;
    for (const auto& [mends, message] : steps) {
        text += fmt::format("{}[{},{}]", text.empty() ? '[' : ',', mends, net::peer_msg_to_json(message));
    }
    return text_bytes(text + "]");
}

/// Blocks as the forger takes them: all that it mends is left out.
Block text_block(uint64_t height, std::vector<SealedText> texts = {}) {
    const uint64_t time = test::GENESIS_TIME + height * types::TARGET_BLOCK_SECS;
    return {.header = {.height = height, .timestamp = time, .mode = types::Mode::Baseline}, .texts = std::move(texts)};
}

Block mined_block(uint64_t height, uint8_t rho, std::optional<uint8_t> host = std::nullopt) {
    const node::MintSplit split = node::split_mint(0, host.has_value());
    std::vector<types::CoinbaseNote> notes{{split.miner, {rho}, test::miner_wallet().material.spend_owner}};
    if (host) notes.push_back({split.host, {}, filled_with(*host)});
    Block block = text_block(height);
    block.work_bits = types::MIN_WORK_BITS;
    test::set_mint(block, std::move(notes));
    return block;
}

net::RootedTextPack base_pack() {
    const std::vector entries{types::sealed_text_without_body(test::sample_text(3))};
    return {types::text_root_v2(entries), entries};
}

ChainView make_base_chain() {
    const auto entry = [](uint8_t number) { return types::sealed_text_without_body(test::sample_text(number)); };
    Block texts = text_block(2, {entry(1), entry(2)});
    texts.text_packs = {{}, base_pack().first};
    ChainView chain;
    for (Block block : {mined_block(1, 1), texts, mined_block(3, 3)}) forge_block(block, ALL_MENDS, chain);
    ensure(chain.height() == 3, "the base chain is refused");
    return chain;
}

}  // namespace

const ChainView& base_chain() {
    static const ChainView chain = make_base_chain();
    return chain;
}

const test::FakeClock& base_clock() {
    static const test::FakeClock clock(test::GENESIS_TIME + 86'400);
    return clock;
}

BaseFolder::BaseFolder() {
    static const test::TempFolder original;
    if (std::filesystem::is_empty(original.path())) {
        test::write_chain(original.path(), base_chain().blocks());
        const auto node = must(node::open_node_in_folder(original.path(), {.clock = &base_clock()}));
        must(node.chain_store->store_texts({test::sample_text(1)}));
    }
    std::filesystem::copy(original.path(), path(), std::filesystem::copy_options::recursive);
}

std::vector<net::PeerMsg> forge_messages(ByteView script) {
    std::vector<net::PeerMsg> messages;
    ChainView branch = base_chain();
    json::Reader reader(text_of(script));
    if (!reader.begin_array()) return {};
    while (messages.size() < MAX_STEPS && reader.next_element().value_or(false) &&
           forge_step(reader, branch, messages)) {
    }
    return messages;
}

Seeds block_scripts() {
    Block spends = mined_block(4, 4);
    spends.transactions.push_back(real_spend());
    spends.transactions.back().zk_proof = STANDS_FOR_REAL;

    Block texts = text_block(4, {test::sample_text(4)});
    texts.drops = {test::sample_drop(1)};

    Block join = text_block(4);
    join.sealer_adds = {test::sealer(2).offer()};
    join.sealer_adds[0].offer_xmss = join.sealer_adds[0].offer_slh = STANDS_FOR_REAL;
    Block revoke = mined_block(5, 5, 2);
    revoke.sealer_revokes = {test::sealer(1).id()};

    const auto push = [](Block block) { return NewBlock{std::move(block)}; };
    return {
        script({{ALL_MENDS, push(spends)}}), script({{ALL_MENDS, push(texts)}}),
        script({{ALL_MENDS, push(join)}, {Link | Roots | Work | Sealer2, push(revoke)}}),
        script({{ALL_MENDS, Blocks{{mined_block(2, 6), mined_block(3, 7)}}}, {ALL_MENDS, push(mined_block(4, 8))}})};
}

Seeds peer_scripts() {
    const types::SovereignId stamp = test::sealer(1).id();
    const TrafficCaps caps{{.authority_id = stamp, .last_change_height = 2, .signer_id = stamp}};
    TrafficCaps cut = caps;
    cut.schedule.pending = {.live = {.spend_txs = 1}, .activate_at = 4};
    const SealedText text = test::sample_text(2);

    Seeds seeds = block_scripts();
    seeds.push_back(script({{Sealer1, caps}, {Sealer1, cut}, {0, GetTrafficCaps{}}}));
    seeds.push_back(script({{0, TextPacks{{base_pack()}}},
                            {0, Texts{{text, test::sample_text(3)}}},
                            {0, GetTexts{{text.bind}}},
                            {0, GetTextPacks{{base_pack().first}}}}));
    seeds.push_back(script({{0, Hello{4}},
                            {ALL_MENDS, Blocks{{text_block(4, {test::sample_text(5)})}}},
                            {0, GetBlocks{1, 1}},
                            {0, HsVote{.sig_json = json::to_compact_bytes(crypto::XmssSignature{})}},
                            {0, HsNewView{}},
                            {0, MixDir{{types::MixHopAd{}}}},
                            {0, GetMixDir{}}}));
    return seeds;
}

}  // namespace kov::fuzz
