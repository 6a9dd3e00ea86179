// A sealer's seal, with either kind of signature, in shorthand.

#include "base/json/json.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "node/consensus/verified.h"
#include "support/blocks.h"
#include "support/results.h"
#include "types/authority_seal.h"

namespace kov::fuzz {
namespace {

using test::must;
using types::AuthoritySeal;

constexpr types::Digest DIGEST{1};

/// The inside of the text's first list, but for its last element.
Bytes most_of_list(std::string_view text, std::string_view seam) {
    const size_t begin = text.find('[') + 1;
    return text_bytes(text.substr(begin, text.rfind(seam) + seam.find(',') - begin));
}

struct Samples {
    Bytes xmss_text = test::Sealer(2).seal(DIGEST);
    Bytes slh_text = test::sealer(2).seal_with_slh(DIGEST);
    AuthoritySeal xmss = must(json::parse<AuthoritySeal>(ByteView(xmss_text)));
    AuthoritySeal slh = must(json::parse<AuthoritySeal>(ByteView(slh_text)));
    Shorthand shorthand{phrases()};

    std::vector<Bytes> phrases() const {
        std::vector<Bytes> phrases{most_of_list(json::to_compact(slh.slh_sig->bytes), ",")};
        for (const crypto::XmssLayerSig& layer : xmss.xmss_sig->layers) {
            phrases.push_back(most_of_list(json::to_compact(layer.wots), "],["));
            phrases.push_back(most_of_list(json::to_compact(layer.auth), "],["));
        }
        return phrases;
    }
};

const Samples& samples() {
    static const Samples samples;
    return samples;
}

bool run(ByteView input) {
    const Bytes text = samples().shorthand.expand(input);
    const auto signer = types::verify_authority_seal(DIGEST, text, {});
    const auto remembered = node::verify_seal(DIGEST, text, {});
    ensure(signer.has_value() == remembered.has_value(), "the remembered verdict is another");
    if (!signer) return false;

    const AuthoritySeal seal = must(json::parse<AuthoritySeal>(ByteView(text)));
    const bool is_xmss = seal.alg == types::SEAL_ALG_XMSS;
    ensure(is_xmss ? seal.xmss_sig == samples().xmss.xmss_sig : seal.slh_sig == samples().slh.slh_sig,
           "a changed signature is accepted");
    ensure(*signer == test::sealer(2).id() && *remembered == *signer, "a seal names another signer");
    ensure(node::verify_seal(DIGEST, text, {*signer}).has_value() != is_xmss, "a retired key is misjudged");
    return true;
}

Seeds seeds() {
    return {samples().shorthand.abridge(samples().xmss_text), samples().shorthand.abridge(samples().slh_text)};
}

}  // namespace

extern const Target SEAL{"seal", run, seeds, 3'000, true};

}  // namespace kov::fuzz
