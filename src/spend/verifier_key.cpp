#include "spend/verifier_key.h"

#include <array>

namespace kov::spend {
namespace {

constexpr std::size_t DEGREE_BITS = 13;
constexpr std::size_t NUM_PUBLIC_INPUTS = 18;

/// The commitment to the circuit's constants and wiring.
constexpr std::string_view CONSTANTS_SIGMAS_CAP_HEX[] = {
    "f76f18425848cf84a7a288fe9ab1096750aa6e81d478bac1e9", "c69a4e19487dbe13b0cc9c408c8756c93d65c4681d1973f280",
    "4f16b1d232cd56a002acc78f9ca42d2382f1066fa422344f9e", "58bfa1254fe3ebb56544aab46a70713d4c81d776a73a9460c2",
    "182a7750dc570d5b2e080368804d839d2f486de82f84a3aff0", "97003402454e5a92d6f1dd54cfdd80e3f3605827b06e6bc210",
    "7c8c21c6a61c58e8020f05bd1619c2792ee71cebf19a3825c4", "5d861dc10c2397f6771362055ebcde75f9ca92c97d54cd77f4",
    "8518b96fc77eb7d9c80393de73a4d2027f2b745bb9c48bb3d8", "838c22bbdd48ba22755ed1a242790fcab74332bb0fbe2a4ccb",
    "dc124065d18c8029dfa3a0e5adac0384b998a8184c6d627c52", "90223ed1614fef38008d635504261855a40749156ffc972088",
    "9ad161f7dda85782720158f20a3b1e33c8fc2492acb4d34b2d", "edcc4e745f4b30255b374768960d3821eea48fdcfe7c4e2cbc",
    "fe5d52a40655e2ced9d14509d59767f9e3e3f3b916433b5bae", "bd09223cf4fdbdba3b627132d1844f0450593e5c31c37479e3",
};

/// What the circuit's digest comes to from that cap and the degree. Holding it here spares the first check of a process
/// the hashing; the test that builds the circuit compares the whole key.
constexpr std::string_view CIRCUIT_DIGEST_HEX = "ccbdf37de067b34437b77d17ef4b0b41ef703a2ba86b274b37";

consteval std::uint8_t hex_digit(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
    throw "not a lowercase hex digit";
}

consteval proof::KeccakDigest decode_digest(std::string_view hex) {
    if (hex.size() != 2 * proof::KeccakDigest::SIZE) throw "a digest has the wrong length";
    proof::KeccakDigest digest{};
    for (std::size_t j = 0; j < proof::KeccakDigest::SIZE; ++j) {
        digest.bytes[j] = static_cast<std::uint8_t>(hex_digit(hex[2 * j]) << 4 | hex_digit(hex[2 * j + 1]));
    }
    return digest;
}

/// Decoded by the compiler, so that a check spends no time on it.
consteval auto decode_cap() {
    std::array<proof::KeccakDigest, std::size(CONSTANTS_SIGMAS_CAP_HEX)> cap{};
    for (std::size_t i = 0; i < cap.size(); ++i) cap[i] = decode_digest(CONSTANTS_SIGMAS_CAP_HEX[i]);
    return cap;
}

constexpr auto CONSTANTS_SIGMAS_CAP = decode_cap();
constexpr proof::KeccakDigest CIRCUIT_DIGEST = decode_digest(CIRCUIT_DIGEST_HEX);

SpendVerifierKey make_key() {
    using namespace proof;
    const CircuitConfig config = spend_circuit_config();
    std::vector<Gate> gates{Gate(NoopGate{}),
                            Gate(ConstantGate{config.num_constants}),
                            Gate(PublicInputGate{}),
                            Gate(BaseSumGate{BaseSumGate::MAX_LIMBS}),
                            Gate(ArithmeticGate{config.num_routed_wires / ArithmeticGate::WIRES_PER_OP}),
                            Gate(PoseidonGate{})};
    MerkleCap cap(CONSTANTS_SIGMAS_CAP.begin(), CONSTANTS_SIGMAS_CAP.end());
    return {make_common_data(config, std::move(gates), DEGREE_BITS, NUM_PUBLIC_INPUTS),
            {.constants_sigmas_cap = std::move(cap), .circuit_digest = CIRCUIT_DIGEST}};
}

}  // namespace

proof::CircuitConfig spend_circuit_config() {
    return {.num_wires = 135,
            .num_routed_wires = 80,
            .num_constants = 2,
            .use_base_arithmetic_gate = true,
            .security_bits = 128,
            .num_challenges = 2,
            .zero_knowledge = true,
            .max_quotient_degree_factor = 8,
            .fri_config = {.reduction_strategy = proof::ConstantArity{.arity_bits = 3, .final_poly_bits = 4},
                           .rate_bits = 3,
                           .cap_height = 4,
                           .num_query_rounds = 38,
                           .proof_of_work_bits = 16}};
}

const SpendVerifierKey& spend_verifier_key() {
    static const SpendVerifierKey key = make_key();
    return key;
}

}  // namespace kov::spend
