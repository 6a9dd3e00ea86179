#include "proof/fri/challenger.h"

#include "proof/fri/proof_of_work.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

TEST(Challenger, KnownAnswers) {
    Challenger fresh;
    EXPECT_EQ(fresh.get_extension_challenge(), Fp2(Fp(0x523fd10f077014f9), Fp(0x80f958c962f4bfb5)));
    EXPECT_EQ(fresh.state().back(), Fp(0x4d1350f7a92a59e6));

    Challenger fed;
    fed.observe_element(Fp(FIELD_ORDER + 1));
    EXPECT_EQ(fed.get_challenges(2), (std::vector{Fp(0xf9ede040a46d1a89), Fp(0x6de7cb035abc81ed)}));
}

TEST(ProofOfWork, FindsTheFirstNonceWhereverItStandsInTheSponge) {
    constexpr std::uint32_t BITS = 9;
    Challenger challenger;
    for (const Fp input : test::sample_elements(SPONGE_RATE, 5)) {
        challenger.observe_element(input);
        Fp first;
        for (;; first += Fp(1)) {
            Challenger trial = challenger;
            trial.observe_element(first);
            if (trial.get_challenge().value() >> (64 - BITS) == 0) break;
        }
        test::for_each_isa([&] { EXPECT_EQ(fri_pow_search(challenger, BITS), first); });
    }
    EXPECT_EQ(fri_pow_search(challenger, 0), Fp(0));
}

}  // namespace
}  // namespace kov::proof
