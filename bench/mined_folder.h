#pragma once

#include <algorithm>

#include "crypto/argon2.h"
#include "harness.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "wallet/keystore.h"
#include "wallet/slots.h"

// What the groups that time whole wallet commands share.

namespace kov::bench {

inline constexpr int SAMPLES = 7;
inline const SecretText PASSWORD("pw");

inline double median_of(const std::function<double()>& measure) {
    std::vector<double> samples(SAMPLES);
    std::ranges::generate(samples, measure);
    std::ranges::sort(samples);
    return samples[SAMPLES / 2];
}

inline double one_argon2() {
    return seconds_per_call([] { DoNotOptimize(test::must(crypto::argon2id(PASSWORD.bytes(), {}))); }, SAMPLES);
}

/// A chain that the wallet "miner" has mined, beside the wallet "other", which owns nothing.
class MinedFolder {
public:
    explicit MinedFolder(std::uint64_t blocks) {
        test::make_chain(data(), {.blocks = blocks});
        store("miner", test::miner_wallet());
        store("other", other_);
    }

    const Path& data() const { return folder_.path(); }
    const wallet::WalletKeys& other() const { return other_; }

    /// The whole process of `kov wallet ...`.
    double run(const std::string& slot, std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--data", path_text(data()), "--wallet", slot, "wallet"});
        arguments.insert(arguments.end(), {"--pass", std::string(PASSWORD.reveal())});
        return seconds_of_kov(arguments);
    }

private:
    void store(const std::string& slot, const wallet::WalletKeys& keys) const {
        test::must(wallet::write_keystore(test::must(wallet::keystore_path(data(), slot)),
                                          test::must(wallet::seal_keystore(keys, PASSWORD))));
        // The first opening of a wallet builds its two-path identity, which no row is about.
        run(slot, {"address"});
    }

    test::TempFolder folder_;
    wallet::WalletKeys other_ = wallet::derive_wallet_key_set(wallet::WalletSeed());
};

}  // namespace kov::bench
