#include "crypto/shamir.h"

#include <algorithm>
#include <bitset>

#include "crypto/gf256.h"
#include "platform/random.h"

namespace kov::crypto {
namespace {

using Field = Gf256<0x11B>;

constexpr unsigned MIN_SHARES = 2;
constexpr unsigned MAX_SHARES = 32;

void add_scaled(ByteSpan sum, ByteView term, uint8_t factor) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= Field::mul(term[i], factor);
}

Result<void> check_shares(std::span<const ShamirShare> shares) {
    if (shares.size() < MIN_SHARES) return fail("need at least two shares");
    const size_t length = shares.front().y.size();
    const auto misfit = [&](const ShamirShare& share) { return share.y.size() != length || share.x == 0; };
    if (length == 0 || std::ranges::any_of(shares, misfit)) return fail("shares do not match");
    std::bitset<256> seen;
    for (const ShamirShare& share : shares) seen.set(share.x);
    if (seen.count() != shares.size()) return fail("duplicate share");
    return {};
}

/// The Lagrange basis polynomial of point `x`, at zero.
uint8_t lagrange_weight(uint8_t x, std::span<const ShamirShare> shares) {
    uint8_t numerator = 1;
    uint8_t denominator = 1;
    for (const ShamirShare& other : shares) {
        if (other.x != x) {
            numerator = Field::mul(numerator, other.x);
            denominator = Field::mul(denominator, x ^ other.x);
        }
    }
    return Field::mul(numerator, Field::inverse(denominator));
}

}  // namespace

Result<std::vector<ShamirShare>> shamir_split(ByteView secret, unsigned threshold, unsigned count) {
    if (threshold < MIN_SHARES || threshold > count || count > MAX_SHARES) {
        return fail("need 2 <= k <= n <= 32");
    }
    SecretBytes coefficients((threshold - 1) * secret.size());
    platform::random_fill(coefficients);

    std::vector<ShamirShare> shares;
    for (unsigned number = 1; number <= count; ++number) {
        const auto x = static_cast<uint8_t>(number);
        SecretBytes y(secret.begin(), secret.end());
        uint8_t power = 1;
        for (size_t term = 0; term < threshold - 1; ++term) {
            power = Field::mul(power, x);
            add_scaled(y, ByteView(coefficients).subspan(term * secret.size(), secret.size()), power);
        }
        shares.push_back({x, std::move(y)});
    }
    return shares;
}

Result<SecretBytes> shamir_combine(std::span<const ShamirShare> shares) {
    KOV_TRY(check_shares(shares));
    SecretBytes secret(shares.front().y.size());
    for (const ShamirShare& share : shares) add_scaled(secret, share.y, lagrange_weight(share.x, shares));
    return secret;
}

}  // namespace kov::crypto
