#include "base/panic.h"

#include <fmt/core.h>

#include <mutex>

namespace kov {
namespace {

struct Reporting {
    std::mutex mutex;
    PanicReporter reporter;
};

Reporting& reporting() {
    static Reporting instance;
    return instance;
}

std::string report_of(const std::exception& failure) {
    const auto* ours = dynamic_cast<const Panic*>(&failure);
    if (ours == nullptr) return fmt::format("panicked at an unknown place:\n{}", failure.what());
    const std::source_location& place = ours->place();
    return fmt::format("panicked at {}:{}:{}:\n{}", place.file_name(), place.line(), place.column(), failure.what());
}

}  // namespace

void panic(std::string_view message, std::source_location place) {
    throw Panic(std::string(message), place);
}

void set_panic_reporter(PanicReporter reporter) {
    const std::lock_guard lock(reporting().mutex);
    reporting().reporter = std::move(reporter);
}

bool run_reporting_panics(const std::function<void()>& body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception& failure) {
        const std::lock_guard lock(reporting().mutex);
        if (reporting().reporter) reporting().reporter(report_of(failure));
        return false;
    }
}

}  // namespace kov
