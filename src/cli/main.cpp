#include "base/panic.h"
#include "cli/output.h"
#include "cli/root.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    using namespace kov;

    set_panic_reporter([](std::string_view report) { cli::print_error_line(report); });
    cli::ExitStatus status = cli::ExitStatus::Success;
    const bool survived = run_reporting_panics([&] {
        platform::prepare_process();
        status = cli::cli_main(platform::process_arguments(argc, argv));
    });
    return static_cast<int>(survived ? status : cli::ExitStatus::Panic);
}
