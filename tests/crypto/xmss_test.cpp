#include "crypto/xmss.h"

#include <gtest/gtest.h>

#include <functional>

#include "crypto/inputs.h"
#include "crypto/xmss_subtree.h"
#include "support/variants.h"

// The pinned values come from expected_values.py.

namespace kov::crypto {
namespace {

using namespace test;

constexpr std::string_view ROOT = "fe30cdeefaf28d3312d63a6f3a17639c1e54caeba555fa51b85a9d41caeda15d";

/// Its leaf and its tree differ on every layer.
constexpr uint64_t PINNED_INDEX = 0x9A'BCDE'F123;

XmssKey key_at(uint64_t index) {
    return XmssKey(counting_secret<32>(0), index);
}

std::string_view verdict(ByteView message, const XmssSignature& signature) {
    const auto result = xmss_verify(array_from_hex<32>(ROOT).value(), message, signature);
    return result ? "ok" : xmss_error_message(result.error());
}

TEST(Xmss, EveryVariantBuildsTheSameSubtree) {
    for_each_isa([] { EXPECT_EQ(to_hex(XmssSubtree(counting_secret<32>(0), {XMSS_LAYERS - 1, 0}).root()), ROOT); });
}

TEST(Xmss, SignsLikeTheModel) {
    XmssKey key = key_at(PINNED_INDEX);
    EXPECT_EQ(to_hex(xmss_public_root(key)), ROOT);

    const XmssSignature signature = xmss_sign(key, bytes_of("abc")).value();
    Bytes flat;
    for (const auto& [wots, auth] : signature.layers) {
        append(flat, wots.pk_seed);
        for (const HashNode& value : wots.chains) append(flat, value);
        for (const HashNode& node : auth) append(flat, node);
    }
    EXPECT_EQ(signature.index, PINNED_INDEX);
    EXPECT_EQ(sha256_hex(flat), "e8dc0b93f90c7ebc13ab6f3decd4a5e3e2c39249425f0a919271337593d8b1ed");
    EXPECT_EQ(verdict(bytes_of("abc"), signature), "ok");
    EXPECT_EQ(verdict(bytes_of("abd"), signature), "verify failed");
}

TEST(Xmss, RefusesChangedSignatures) {
    using Change = std::function<void(XmssSignature&)>;
    const std::pair<Change, std::string_view> cases[] = {
        {[](auto& s) { s.layers.pop_back(); }, "bad path"},
        {[](auto& s) { s.layers.insert(s.layers.begin(), {{}, s.layers[0].auth}); }, "bad path"},
        {[](auto& s) { s.index += XMSS_INDEX_LIMIT; }, "bad path"},
        {[](auto& s) { s.layers[3].auth.pop_back(); }, "bad path"},
        {[](auto& s) { s.layers[0].auth.emplace_back(); }, "bad path"},
        {[](auto& s) { s.layers[1] = {}; }, "bad path"},
        {[](auto& s) { s.layers[2].wots.chains.pop_back(); }, "bad length"},
        {[](auto& s) { s.layers[0].wots.chains.emplace_back(); }, "bad length"},
        {[](auto& s) { s.index ^= 1; }, "verify failed"},
        {[](auto& s) { s.layers[0].wots.pk_seed[31] ^= 1; }, "verify failed"},
        {[](auto& s) { s.layers[1].wots.chains[66][0] ^= 1; }, "verify failed"},
        {[](auto& s) { s.layers[3].auth[9][0] ^= 1; }, "verify failed"},
    };
    XmssKey key = key_at(PINNED_INDEX);
    const XmssSignature honest = xmss_sign(key, {}).value();
    for (const auto& entry : cases) {
        XmssSignature changed = honest;
        entry.first(changed);
        EXPECT_EQ(verdict({}, changed), entry.second) << "case " << &entry - cases;
    }
}

TEST(Xmss, SignsAcrossASubtreeBoundaryAndStopsAtTheLastIndex) {
    XmssKey key = key_at(XMSS_INDEX_LIMIT - 1025);
    for (const uint64_t index : {XMSS_INDEX_LIMIT - 1025, XMSS_INDEX_LIMIT - 1024, XMSS_INDEX_LIMIT - 1}) {
        if (index == XMSS_INDEX_LIMIT - 1) key.raise_index(index);
        const XmssSignature signature = xmss_sign(key, {}).value();
        EXPECT_EQ(signature.index, index);
        EXPECT_EQ(verdict({}, signature), "ok");
    }
    EXPECT_EQ(xmss_error_message(xmss_sign(key, {}).error()), "exhausted");
    EXPECT_EQ(key.next_index(), XMSS_INDEX_LIMIT);
}

TEST(Xmss, NoIndexIsHandedOutTwice) {
    static_assert(!std::is_copy_constructible_v<XmssKey> && !std::is_copy_assignable_v<XmssKey>);
    XmssKey first = key_at(7);
    XmssKey second = std::move(first);
    XmssKey third = key_at(0);
    third = std::move(second);
    third.raise_index(3);
    EXPECT_EQ(third.next_index(), 7U);
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_FALSE(xmss_sign(first, {}));
    EXPECT_FALSE(xmss_sign(second, {}));
    // NOLINTEND(bugprone-use-after-move)
}

TEST(Xmss, OnlyKeysOfOneSeedShareSubtrees) {
    const SubtreeId top{XMSS_LAYERS - 1, 0};
    const auto cached = xmss_subtree(key_at(0).seed(), top);
    EXPECT_EQ(xmss_subtree(key_at(5).seed(), top), cached);
    EXPECT_NE(xmss_public_root(new_random_xmss_key()), cached->root());
}

}  // namespace
}  // namespace kov::crypto
