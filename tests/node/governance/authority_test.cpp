#include "node/governance/authority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "machine.h"
#include "node/governance/sealer_offers.h"
#include "types/authority_seal.h"
#include "vault/hold.h"

namespace kov::node {
namespace {

using namespace test;
using testing::StartsWith;

Result<SharedBlock> seal_next(Authority& authority, const ChainView& chain) {
    types::Block block = next_text_block(chain);
    const AuthorityLock lock = KOV_TRY(authority.lock());
    block.authority_seal = KOV_TRY(authority.seal_block(lock, types::seal_preimage(block), chain));
    return share_block(block);
}

SealSigner stamp(Authority& authority, ChainView& chain) {
    const SharedBlock block = must(seal_next(authority, chain));
    must(chain.append(block, {}, FAR_FUTURE));
    return *block->signer();
}

void set_index(const Machine& machine, std::uint64_t index) {
    types::AuthorityDisk record = machine.read();
    record.xmss_index = index;
    machine.write(record);
}

TEST(Authority, ANewFolderGetsKeysOnceAndLaterOpeningsWriteNothing) {
    const TempFolder folder;
    const Path file = folder / "authority.json";
    const Authority first = must(Authority::open(folder.path(), {}));
    EXPECT_EQ(must(platform::read_text_file(file)),
              fmt::format(R"({{"xmss_seed":{},"xmss_index":0,"slh_pk":{},"slh_seed":[],"retired":[]}})",
                          json::to_compact(Bytes32{}), json::to_compact(first.slh_pk())));
    EXPECT_EQ(must(first.load_restore_slh_key()).pk, first.slh_pk());

    const platform::FileInfo written = must(platform::file_info(file));
    const AuthorityLock held_by_another = must(first.lock());
    EXPECT_EQ(must(Authority::open(folder.path(), {})).sovereign_id(), first.sovereign_id());
    EXPECT_EQ(must(platform::file_info(file)), written);
}

TEST(Authority, SignersThatShareAFolderNeverShareAnIndex) {
    const Machine machine(1);
    std::mutex mutex;
    std::multiset<std::uint64_t> indices;
    const auto sign_and_reopen = [&] {
        Authority stale = machine.open();
        for (int round = 0; round < 4; ++round) {
            Authority fresh = machine.open();
            for (Authority* authority : {&stale, &fresh}) {
                const std::uint64_t index = *must(seal_next(*authority, {}))->signer()->xmss_index;
                EXPECT_GT(machine.read().xmss_index, index);
                const std::lock_guard lock(mutex);
                indices.insert(index);
            }
        }
    };
    {
        std::vector<std::jthread> signers;
        for (int i = 0; i < 4; ++i) signers.emplace_back(sign_and_reopen);
    }
    // Nor does an opening take another's marker for that of a dead signer.
    EXPECT_EQ(machine.read().xmss_index, 32u);
    EXPECT_EQ(std::set(indices.begin(), indices.end()).size(), 32u);
}

TEST(Authority, AnInterruptedSealCostsAGapOfIndices) {
    const Machine machine(1);
    const std::uint64_t near_the_end = (std::uint64_t{1} << 40) - 10;
    for (const auto& [before, after] :
         {std::pair<std::uint64_t, std::uint64_t>{10, 65'546}, {near_the_end, near_the_end}}) {
        set_index(machine, before);
        must(platform::write_file_atomic(machine.folder / "authority.dirty", "1"));
        EXPECT_EQ(machine.open().xmss_index(), after);
        EXPECT_EQ(machine.read().xmss_index, after);
        EXPECT_FALSE(platform::path_exists(machine.folder / "authority.dirty"));
    }

    set_index(machine, near_the_end + 10);
    Authority exhausted = machine.open();
    EXPECT_EQ(outcome(seal_next(exhausted, {})), "exhausted");
    EXPECT_FALSE(platform::path_exists(machine.folder / "authority.dirty"));
}

TEST(Authority, AnOldOrLostFileIsBroughtPastTheChainsSeals) {
    const Machine machine(1);
    set_index(machine, 7);
    ChainView chain;
    Authority authority = machine.open();
    EXPECT_EQ(stamp(authority, chain).xmss_index, 7u);

    // An SLH-DSA seal verifies whatever XMSS^MT signature rides along.
    types::Block block = sealer(1).sealed_with_slh(next_text_block(chain))->block();
    auto seal = must(json::parse<types::AuthoritySeal>(ByteView(block.authority_seal)));
    seal.xmss_sig.emplace().index = std::uint64_t{1} << 40;
    block.authority_seal = json::to_compact_bytes(seal);
    must(chain.append(share_block(block), {}, FAR_FUTURE));

    set_index(machine, 5);
    EXPECT_EQ(Machine(2).open(chain).xmss_index(), 0u);
    EXPECT_EQ(machine.open(chain).xmss_index(), 8u);
    EXPECT_EQ(machine.read().xmss_index, 8u);

    must(platform::remove_file(machine.file()));
    EXPECT_EQ(machine.open(chain).sovereign_id(), sealer(1).id());
    EXPECT_EQ(machine.read().xmss_index, 65'543u);
}

TEST(Authority, NothingIsSignedOrOpenedWithADamagedFile) {
    const Machine machine(1);
    Authority authority = machine.open();
    must(platform::write_file_atomic(machine.file(), "{"));
    EXPECT_THAT(outcome(seal_next(authority, {})), StartsWith("cannot save the signing index, file damaged: "));
    EXPECT_THAT(outcome(Authority::open(machine.folder.path(), {})),
                StartsWith("authority.json is damaged, not starting: "));
    EXPECT_EQ(must(platform::read_text_file(machine.file())), "{");
}

TEST(Authority, TheSeedsOfAnOlderFileMoveIntoTheVault) {
    const Machine machine(2);
    must(platform::remove_tree(machine.folder / "vault"));
    machine.write({.xmss_seed = Secret<32>(filled_with(1)),
                   .xmss_index = 3,
                   .slh_pk = Bytes(47),
                   .slh_seed = SecretBytes(crypto::SLH_SEED_BYTES, 1),
                   .retired = {sealer(2).id()}});

    must(platform::write_file_atomic(machine.folder / "vault", "in the way"));
    EXPECT_FALSE(Authority::open(machine.folder.path(), {}));
    EXPECT_FALSE(machine.read().slh_seed.empty());
    must(platform::remove_file(machine.folder / "vault"));

    machine.open();
    const types::AuthorityDisk record = machine.read();
    EXPECT_TRUE(all_zero(record.xmss_seed) && record.slh_seed.empty());
    EXPECT_EQ(record.xmss_index, 3u);
    EXPECT_EQ(record.retired, std::vector{sealer(2).id()});
    EXPECT_EQ(machine.open().sovereign_id(), sealer(1).id());
}

TEST(Authority, WithItsXmssSeedLostASealerGoesOnWithSlhAndOthersCannotSeal) {
    const Machine machine(1);
    must(platform::remove_file(vault::held_secret_path(machine.folder.path(), vault::AUTHORITY_XMSS)));
    ChainView chain = chain_of_two_sealers();
    Authority authority = machine.open(chain);
    EXPECT_EQ(outcome(seal_next(authority, {})), "authority seed is missing from the vault");
    EXPECT_EQ(stamp(authority, chain).alg, types::SEAL_ALG_SLH);
    EXPECT_EQ(machine.read().xmss_index, 0u);

    // The chain has now retired the key, so finding the seed again does not bring it back.
    const Machine found(1);
    must(platform::remove_file(vault::held_secret_path(found.folder.path(), vault::AUTHORITY_SLH)));
    Authority without_slh = found.open(chain);
    EXPECT_EQ(outcome(seal_next(without_slh, chain)), "consensus: restore seed is missing from the vault");
}

TEST(Authority, ARestoredSeedMustBeASealersAndThenSealsInItsName) {
    ChainView chain = chain_of_two_sealers();
    const Machine machine(3);
    Authority authority = machine.open(chain);
    Authority opened_before = machine.open(chain);
    EXPECT_EQ(outcome(authority.install_restored_slh_seed(Bytes(64, 2), chain)), "restore seed is the wrong size");
    EXPECT_EQ(outcome(authority.install_restored_slh_seed(Bytes(72, 9), chain)), "shares do not match");
    EXPECT_EQ(must(authority.read_restore_seed()), SecretBytes(72, 3));
    must(authority.install_restored_slh_seed(Bytes(72, 3), chain));

    must(authority.install_restored_slh_seed(Bytes(72, 2), chain));
    const SealSigner signer = stamp(opened_before, chain);
    EXPECT_EQ(signer.alg, types::SEAL_ALG_SLH);
    EXPECT_EQ(signer.sovereign_id, sealer(2).id());
}

TEST(SealerOffers, AreQueuedOnceAndOnlyWithASealByEachKey) {
    const ChainView chain = chain_of_two_sealers();
    const Machine machine(3);
    Authority authority = machine.open();
    EXPECT_EQ(outcome(make_sealer_offer(authority, chain, "KOV01" + std::string(128, '0'))),
              "payout address cannot receive notes");
    const types::SealerAdd offer = must(make_sealer_offer(authority, chain, " " + address_of(filled_with(8)) + "\n"));
    EXPECT_EQ(offer.payout_addr, address_of(filled_with(8)));
    EXPECT_EQ(machine.read().xmss_index, 1u);

    std::vector<types::SealerAdd> queue;
    const auto join = [&](const types::SealerAdd& add) {
        return outcome(queue_sealer_join(queue, add, chain.sealers()));
    };
    types::SealerAdd spoilt = offer;
    spoilt.offer_slh = offer.offer_xmss;
    EXPECT_EQ(join(spoilt), "offer is not signed by this sealer");
    spoilt = offer;
    spoilt.payout_addr = address_of(filled_with(9));
    EXPECT_EQ(join(spoilt), "payout is not this address");
    EXPECT_EQ(join(sealer(2).offer()), "that sealer is already live");

    queue.resize(31);
    EXPECT_EQ(join(offer), "ok");
    EXPECT_EQ(join(offer), "ok");
    EXPECT_EQ(join(sealer(1).offer()), "too many sealer joins in this block");
    queue = {};
    EXPECT_EQ(join(sealer(1).offer()), "ok");
}

}  // namespace
}  // namespace kov::node
