// make_chain DATA BLOCKS [--to ADDRESS] [--spacing SECONDS] [--tip-age SECONDS]
//
// Mines backdated blocks onto a data folder, with the spends queued in it. See ChainPlan.

#include <fmt/core.h>

#include "base/text.h"
#include "platform/process.h"
#include "support/chain_maker.h"
#include "support/results.h"

int main(int argc, char** argv) try {
    using namespace kov;
    platform::prepare_process();
    const std::vector<std::string> arguments = platform::process_arguments(argc, argv);
    const auto number = [&](std::size_t index) { return parse_unsigned<std::uint64_t>(arguments.at(index)).value(); };

    test::ChainPlan plan{.blocks = number(1)};
    for (std::size_t index = 2; index < arguments.size(); index += 2) {
        if (arguments[index] == "--to") {
            plan.payout = test::must(types::parse_payment_address(arguments.at(index + 1)));
        } else if (arguments[index] == "--spacing") {
            plan.spacing = number(index + 1);
        } else {
            ensure(arguments[index] == "--tip-age", "unknown option");
            plan.tip_age = number(index + 1);
        }
    }
    test::make_chain(path_from_text(arguments[0]), plan);
} catch (const std::exception& fault) {
    fmt::print(stderr, "make_chain: {}\n", fault.what());
    return 1;
}
