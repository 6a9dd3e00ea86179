// `fuzzer --target=NAME`, followed by libFuzzer's own arguments: it passes over those that start with two dashes.
// With `--seeds=FOLDER` it only writes the target's seeds. Without a target it lists them, each with its largest input.

#include <cstdlib>

#include "base/parallel.h"
#include "fuzz/json_mutator.h"
#include "fuzz/target.h"
#include "platform/whole_file.h"
#include "support/results.h"

using namespace kov;

namespace {

const fuzz::Target* chosen = nullptr;

std::string_view option(std::span<char*> arguments, std::string_view prefix) {
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(prefix)) return argument.substr(prefix.size());
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* count, char*** values) {
    const std::span arguments(*values, static_cast<size_t>(*count));
    for (const fuzz::Target* target : fuzz::all_targets()) {
        if (target->name == option(arguments, "--target=")) chosen = target;
    }
    if (!chosen) {
        for (const fuzz::Target* target : fuzz::all_targets()) {
            fmt::print("{} {}\n", target->name, target->max_input_bytes);
        }
        std::exit(0);
    }

    // On one thread, an input takes the same paths each time.
    static const WorkerLimit one_thread(1);
    // This also builds the target's keys and chains, which must not count as the coverage of the first input.
    const fuzz::Seeds seeds = chosen->seeds();
    const Path folder = option(arguments, "--seeds=");
    if (folder.empty()) return 0;
    for (size_t i = 0; i < seeds.size(); ++i) {
        test::must(platform::write_file_atomic(folder / fmt::format("seed-{}", i), seeds[i]));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chosen->run({data, size});
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    if (chosen->is_json && seed % 8 != 0) {
        std::string text(text_of({data, size}));
        if (fuzz::mutate_json(text, seed) && !text.empty() && text.size() <= max_size) {
            copy_bytes({data, max_size}, bytes_of(text));
            return text.size();
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}
