#include <algorithm>

#include "base/parallel.h"
#include "crypto/merkle.h"
#include "harness.h"
#include "platform/cpu.h"
#include "platform/whole_file.h"
#include "spend/prove.h"
#include "spend/sample.h"
#include "spend/verify.h"
#include "support/data.h"
#include "support/results.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using test::must;

constexpr double PERMUTATIONS_PER_PROOF = 1.2e6;
constexpr double MEMORY_LIMIT = 256e6;
constexpr size_t CORES = 8;
constexpr size_t FRESH_PROCESSES = 21;

double keccak_yardstick() {
    return PERMUTATIONS_PER_PROOF * openssl_keccak_permutation();
}

const Probe FIRST_PROOF("first-proof", [](const std::vector<std::string>&) {
    const WorkerLimit limit(CORES);
    const spend::SampleSpend sample = must(spend::bench_spend());
    return seconds_once([&] { DoNotOptimize(must(spend::prove_spend(sample.statement))); });
});

const Probe FIRST_CHECK("first-check", [](const std::vector<std::string>&) {
    const spend::SampleSpend sample = must(spend::bench_spend());
    const Bytes proof = must(platform::read_file(test::data_path("spend/sample.proof")));
    return seconds_once([&] { must(spend::verify_spend_proof(proof, sample.expected)); });
});

double median_of_probe(std::string_view name) {
    std::vector<double> times(FRESH_PROCESSES);
    for (double& time : times) time = seconds_of_probe(name);
    std::ranges::sort(times);
    return times[times.size() / 2];
}

void bench_proving(const spend::SampleSpend& sample) {
    const Action prove = [&] { DoNotOptimize(must(spend::prove_spend(sample.statement))); };
    spend::prepare_spend_prover();
    for (const platform::Isa isa : platform::supported_isas()) {
        if (isa == platform::Isa::baseline) continue;
        const platform::ScopedIsa scoped(isa);
        const WorkerLimit limit(1);
        report_at_most(fmt::format("prove, one thread, {}", isa_name(isa)), seconds_per_call(prove), keccak_yardstick(),
                       isa == platform::Isa::avx512 ? 0.8 : 2);
    }
    const WorkerLimit limit(CORES);
    report_at_most("prove, 8 cores", seconds_per_call(prove), keccak_yardstick(), 0.15);
}

void bench_checking(const spend::SampleSpend& sample) {
    const spend::SpendProof proof = must(spend::prove_spend(sample.statement));
    const Action check = [&] { must(spend::verify_spend_proof(proof, sample.expected)); };
    report_at_most("verify", seconds_per_call(check), sodium_x25519(), 25);
    report_at_most("verify, first of a process", median_of_probe("first-check"), sodium_x25519(), 25);
}

crypto::NoteCommitment leaf_number(uint64_t number) {
    crypto::NoteCommitment leaf;
    copy_bytes(leaf.bytes, le_bytes(number));
    return leaf;
}

struct TreeTimes {
    double append = 0;
    double path = 0;
};

TreeTimes time_note_tree(size_t size) {
    constexpr size_t APPENDS = 256;
    constexpr uint64_t SCATTER = 0x9e3779b1;
    std::vector<crypto::NoteCommitment> leaves(size);
    for (size_t i = 0; i < size; ++i) leaves[i] = leaf_number(i);
    crypto::NoteTree tree;
    must(tree.append_all(leaves));

    uint64_t calls = 0;
    TreeTimes times;
    times.path = seconds_per_call([&] { DoNotOptimize(must(tree.auth_path(++calls * SCATTER % size))); });
    times.append = seconds_per_call([&] {
                       for (size_t i = 0; i < APPENDS; ++i) must(tree.append(leaf_number(size + ++calls)));
                       tree.truncate(size);
                   }) /
                   APPENDS;
    return times;
}

}  // namespace

void run_group() {
    // First, while this process is small: a child's peak memory starts from its parent's.
    report_at_most("peak memory of a proof", peak_memory_of_probe("first-proof"), MEMORY_LIMIT, 1, Unit::bytes);
    report_at_most("first proof of a process, 8 cores", median_of_probe("first-proof"), keccak_yardstick(), 0.4);

    const spend::SampleSpend sample = must(spend::bench_spend());
    bench_proving(sample);
    bench_checking(sample);

    const TreeTimes thousand = time_note_tree(1'000);
    const TreeTimes million = time_note_tree(1'000'000);
    report_at_most("note tree append, a million leaves against a thousand", million.append, thousand.append, 1.5);
    report_at_most("note tree path, a million leaves against a thousand", million.path, thousand.path, 1.5);
}

}  // namespace kov::bench
