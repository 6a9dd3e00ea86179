#include "cli/crash_report.h"

#include <string>

#include "base/panic.h"
#include "cli/output.h"
#include "platform/whole_file.h"

namespace kov::cli {

void install_crash_hook(const Path& data) {
    const Path path = data / "crash.txt";
    ignore_failure(platform::remove_file(path));
    set_panic_reporter([path](std::string_view report) {
        ignore_failure(platform::write_file_atomic(path, std::string(report) + "\n"));
        print_error_line("crashed: {}", report);
    });
}

}  // namespace kov::cli
