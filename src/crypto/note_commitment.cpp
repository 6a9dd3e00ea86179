#include "crypto/note_commitment.h"

#include "base/secret.h"
#include "proof/poseidon/poseidon.h"

namespace kov::crypto {
namespace {

using proof::Fp;

/// The input of a note hash. Bytes and numbers enter as 32-bit limbs, which are field elements whatever their value.
class Preimage {
public:
    explicit Preimage(NoteHashDomain domain) { add(Fp(static_cast<std::uint64_t>(domain))); }

    Preimage& add(Fp element) {
        elements_[length_++] = element;
        return *this;
    }

    Preimage& add_number(std::uint64_t number) { return add(Fp(number & UINT32_MAX)).add(Fp(number >> 32)); }

    Preimage& add_bytes(ByteView bytes) {
        for (std::size_t offset = 0; offset < bytes.size(); offset += sizeof(std::uint32_t)) {
            add(Fp(load_le<std::uint32_t>(bytes.subspan(offset))));
        }
        return *this;
    }

    Preimage& add_spend_key(ByteView key) {
        ensure(key.size() == SPEND_KEY_SIZE, "spend key has the wrong length");
        return add_bytes(key);
    }

    Bytes32 hash() const {
        return proof::field_hash_to_bytes(proof::poseidon_hash_no_pad({elements_.data(), length_}));
    }

private:
    Wiped<std::array<Fp, 3 * proof::SPONGE_RATE>> elements_{};
    std::size_t length_ = 0;
};

}  // namespace

OwnerTag spend_owner_hash(ByteView spend_key) {
    return Preimage(NoteHashDomain::SpendOwner).add_spend_key(spend_key).hash();
}

NoteCommitment note_commitment_hash(std::uint64_t value, const OwnerTag& owner, const Rho& rho, std::uint32_t day,
                                    std::uint64_t window_base, std::uint64_t window_used) {
    Preimage preimage(NoteHashDomain::Commitment);
    preimage.add_number(value).add_bytes(owner).add_bytes(rho);
    preimage.add(Fp(day)).add_number(window_base).add_number(window_used);
    return {preimage.hash()};
}

Nullifier nullifier_hash(ByteView spend_key, const Rho& rho, const NoteCommitment& commitment) {
    Preimage preimage(NoteHashDomain::Nullifier);
    preimage.add_spend_key(spend_key).add_bytes(rho);
    for (const Fp element : proof::field_hash_from_bytes(commitment.bytes).value_or(proof::FieldHash{})) {
        preimage.add(element);
    }
    return {preimage.hash()};
}

}  // namespace kov::crypto
