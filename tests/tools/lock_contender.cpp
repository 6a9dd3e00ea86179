// lock_contender FOLDER: takes the folder's lock over and over, until it is killed.
// It exits with 1 when it finds that somebody else was inside at the same time.

#include <thread>

#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "platform/whole_file.h"
#include "support/results.h"

int main(int argc, char** argv) {
    using namespace kov;
    using namespace std::chrono_literals;
    platform::prepare_process();
    const Path folder = path_from_text(platform::process_arguments(argc, argv).at(0));
    const std::string self = std::to_string(platform::process_id());
    for (;; std::this_thread::sleep_for(5ms)) {
        // With a stale age of zero, every waiter tries to break the lock all the time.
        const auto lock = test::must(platform::acquire_file_lock(folder / "x.lock", 60s, 0s));
        test::must(platform::write_file_atomic(folder / "inside", self));
        test::must(platform::write_console(platform::Stream::output, "inside\n"));
        std::this_thread::sleep_for(25ms);
        if (test::must(platform::read_text_file(folder / "inside")) != self) return 1;
    }
}
