#include "base/panic.h"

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

}  // namespace

void panic(std::string_view message) {
    throw Panic(std::string(message));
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
        if (reporting().reporter) reporting().reporter(failure.what());
        return false;
    }
}

}  // namespace kov
