#include "proof/circuit/proof.h"

#include <limits>

namespace kov::proof {
namespace {

// Elements are always canonical and digests have no padding, so a list's byte form is its memory.
static_assert(sizeof(Fp) == 8 && sizeof(Fp2) == 16 && sizeof(KeccakDigest) == KeccakDigest::SIZE);

class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}

    template <class T>
    void list(const std::vector<T>& items, std::size_t) {
        const auto* const bytes = reinterpret_cast<const std::uint8_t*>(items.data());
        out_.insert(out_.end(), bytes, bytes + items.size() * sizeof(T));
    }
    void element(Fp value) { append(out_, le_bytes(value.value())); }

    /// A list behind its length, which is a `Count`.
    template <class Count, class T>
    void counted(const std::vector<T>& items) {
        ensure(items.size() <= std::numeric_limits<Count>::max(), "Merkle proof length must fit in u8.");
        append(out_, le_bytes(static_cast<Count>(items.size())));
        list(items, items.size());
    }

    template <class T>
    std::span<const T> sized(const std::vector<T>& items, std::size_t) {
        return items;
    }

private:
    Bytes& out_;
};

/// Once the bytes have run out it reads nothing more, and `complete()` says so.
class Reader {
public:
    explicit Reader(ByteReader& in) : in_(in) {}

    template <class T>
    void list(std::vector<T>& items, std::uint64_t count) {
        if (count > in_.rest().size() / sizeof(T)) complete_ = false;
        items.resize(complete_ ? count : 0);
        if (items.empty()) return;
        std::memcpy(static_cast<void*>(items.data()), in_.take(count * sizeof(T))->data(), count * sizeof(T));
        for (T& item : items) reduce(item);
    }
    void element(Fp& value) { value = Fp(number<std::uint64_t>()); }

    template <class Count, class T>
    void counted(std::vector<T>& items) {
        list(items, number<Count>());
    }

    template <class T>
    std::span<T> sized(std::vector<T>& items, std::size_t count) {
        items.resize(count);
        return items;
    }

    bool complete() const { return complete_; }
    /// Makes the rest of the reading a failure.
    void stop() { complete_ = false; }

protected:
    template <class T>
    T number() {
        const std::optional<T> value = in_.take_le<T>();
        if (!value) complete_ = false;
        return value.value_or(0);
    }

    ByteReader& in_;
    bool complete_ = true;

private:
    static void reduce(KeccakDigest&) {}
    static void reduce(Fp& word) { word = Fp(word.value()); }
    static void reduce(Fp2& words) { words = {Fp(words.c0.value()), Fp(words.c1.value())}; }
};

/// Passes over the bytes as `Reader` would and fails where it would, but keeps no values: it only finds where the
/// query rounds begin, which are read again when they are checked.
class Skipper : public Reader {
public:
    using Reader::Reader;

    template <class T>
    void list(const std::vector<T>&, std::uint64_t count) {
        if (count > in_.rest().size() / sizeof(T)) complete_ = false;
        if (complete_) static_cast<void>(in_.take(count * sizeof(T)));
    }

    template <class Count, class T>
    void counted(const std::vector<T>& items) {
        list(items, number<Count>());
    }
};

template <class Io>
void walk_openings(Io& io, auto& openings, const CommonCircuitData& common) {
    const std::size_t num_challenges = common.config.num_challenges;
    io.list(openings.constants, common.num_constants);
    io.list(openings.plonk_sigmas, common.config.num_routed_wires);
    io.list(openings.wires, common.config.num_wires);
    io.list(openings.plonk_zs, num_challenges);
    io.list(openings.plonk_zs_next, num_challenges);
    io.list(openings.lookup_zs, common.num_all_lookup_polys());
    io.list(openings.lookup_zs_next, common.num_all_lookup_polys());
    io.list(openings.partial_products, num_challenges * common.num_partial_products);
    io.list(openings.quotient_polys, common.num_quotient_polys());
}

template <class Io>
void walk_query_round(Io& io, auto& round, const CommonCircuitData& common) {
    const std::size_t salt = salt_size(common.fri_params.hiding);
    const std::array leaf_lengths{common.num_constants + common.config.num_routed_wires, common.config.num_wires + salt,
                                  common.num_accumulator_polys() + salt, common.num_quotient_polys() + salt};
    const auto leaves = io.sized(round.initial_trees_proof.evals_proofs, leaf_lengths.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        io.list(leaves[i].leaf, leaf_lengths[i]);
        io.template counted<std::uint8_t>(leaves[i].merkle_proof.siblings);
    }

    const std::vector<std::size_t>& arity_bits = common.fri_params.reduction_arity_bits;
    const auto steps = io.sized(round.steps, arity_bits.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        io.list(steps[i].evals, std::size_t{1} << arity_bits[i]);
        io.template counted<std::uint8_t>(steps[i].merkle_proof.siblings);
    }
}

/// The one description of the byte form, which the writer and the reader both follow.
template <class Io>
void walk(Io& io, auto& whole, const CommonCircuitData& common, const auto& walk_query_rounds) {
    const FriParams& params = common.fri_params;
    const std::size_t cap_size = std::size_t{1} << params.config.cap_height;
    io.list(whole.proof.wires_cap, cap_size);
    io.list(whole.proof.plonk_zs_partial_products_cap, cap_size);
    io.list(whole.proof.quotient_polys_cap, cap_size);
    walk_openings(io, whole.proof.openings, common);

    auto& fri = whole.proof.opening_proof;
    for (auto& cap : io.sized(fri.commit_phase_caps, params.reduction_arity_bits.size())) io.list(cap, cap_size);
    walk_query_rounds();
    io.list(fri.final_poly, params.final_poly_len());
    io.element(fri.pow_witness);
    io.template counted<std::uint64_t>(whole.public_inputs);
}

}  // namespace

void write_proof(Bytes& out, const ProofWithPublicInputs& proof, const CommonCircuitData& common) {
    Writer writer(out);
    walk(writer, proof, common, [&] {
        for (const FriQueryRound& round : proof.proof.opening_proof.query_rounds)
            walk_query_round(writer, round, common);
    });
}

std::optional<ScannedProof> scan_proof(ByteReader& in, const CommonCircuitData& common) {
    Reader reader(in);
    ScannedProof proof;
    // Paths carry their own lengths, so only passing over a round tells where the next begins.
    std::vector<ByteView> round_starts(common.fri_params.config.num_query_rounds);
    walk(reader, proof.without_rounds, common, [&] {
        Skipper skipper(in);
        FriQueryRound passed;
        for (ByteView& start : round_starts) {
            start = in.rest();
            walk_query_round(skipper, passed, common);
        }
        if (!skipper.complete()) reader.stop();
    });
    if (!reader.complete()) return std::nullopt;

    proof.query_rounds.count = round_starts.size();
    proof.query_rounds.load = [starts = std::move(round_starts), &common](std::size_t index, FriQueryRound& round) {
        ByteReader bytes(starts[index]);
        Reader round_reader(bytes);
        walk_query_round(round_reader, round, common);
    };
    return proof;
}

std::optional<ProofWithPublicInputs> read_proof(ByteReader& in, const CommonCircuitData& common) {
    std::optional<ScannedProof> scanned = scan_proof(in, common);
    if (!scanned) return std::nullopt;
    std::vector<FriQueryRound>& rounds = scanned->without_rounds.proof.opening_proof.query_rounds;
    rounds.resize(scanned->query_rounds.count);
    for (std::size_t i = 0; i < rounds.size(); ++i) scanned->query_rounds.load(i, rounds[i]);
    return std::move(scanned->without_rounds);
}

}  // namespace kov::proof
