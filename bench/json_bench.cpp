#include <malloc.h>

#include <cstdlib>
#include <new>

#include "base/json/json.h"
#include "harness.h"
#include "platform/random.h"
#include "support/results.h"
#include "types/authority_seal.h"
#include "types/block.h"
#include "yardsticks.h"

// The process's peak memory would be that of the text, so this program keeps count of its own heap.
namespace {

thread_local int64_t heap_in_use = 0;
thread_local int64_t heap_peak = 0;

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
    void* block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    heap_in_use += static_cast<int64_t>(malloc_usable_size(block));
    heap_peak = std::max(heap_peak, heap_in_use);
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    heap_in_use -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}

namespace kov::bench {
namespace {

using test::must;
using types::Block;

constexpr size_t SPENDS = 8;
constexpr size_t PROOF_BYTES = 165'658;
constexpr size_t NOTE_BYTES = 10'300;

double peak_heap_of(const Action& action) {
    heap_in_use = heap_peak = 0;
    action();
    return static_cast<double>(heap_peak);
}

Bytes noise(size_t count) {
    Bytes bytes(count);
    platform::random_fill(bytes);
    return bytes;
}

/// Proofs and ciphertexts look random, which is the hardest case for a reader of numbers.
Block full_block() {
    Block block;
    for (size_t i = 0; i < SPENDS; ++i) {
        types::Tx& tx = block.transactions.emplace_back();
        tx.inputs = {{{platform::random_array<32>()}}};
        tx.outputs = {{.enc = {.ciphertext = noise(NOTE_BYTES)}}, {.enc = {.ciphertext = noise(NOTE_BYTES)}}};
        tx.zk_proof = noise(PROOF_BYTES);
    }
    crypto::XmssKey key = crypto::new_random_xmss_key();
    block.authority_seal =
        must(types::sign_authority_seal_xmss(key, seal_preimage(block), noise(crypto::SLH_PUBLIC_KEY_BYTES)));
    return block;
}

}  // namespace

void run_group() {
    const Block block = full_block();
    const std::string text = json::to_compact(block);

    const Action read = [&] { DoNotOptimize(must(json::parse<Block>(text))); };
    report_faster_by("read a block with eight spends", seconds_per_call(read), nlohmann_parse(text), 15);
    // One percent is left for the allocator's rounding.
    report_at_most("heap to read it, against the record", peak_heap_of(read),
                   peak_heap_of([&] { DoNotOptimize(Block(block)); }), 1.01, Unit::bytes);
    const double writing = seconds_per_call([&] { DoNotOptimize(json::to_compact(block)); });
    report_faster_by("write it", writing, nlohmann_write(text), 10);
    report("measure its size, against writing it", seconds_per_call([&] { DoNotOptimize(json::compact_size(block)); }),
           writing);
}

}  // namespace kov::bench
