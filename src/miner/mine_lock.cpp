#include "miner/mine_lock.h"

#include "base/text.h"
#include "base/utf8.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "platform/whole_file.h"

namespace kov::miner {
namespace {

bool names_living_process(const Path& lock) {
    const auto text = platform::read_text_file(lock);
    if (!text) return false;
    const auto owner = parse_unsigned<std::uint32_t>(trim(split(*text, '\n').front()));
    return owner && platform::process_is_alive(*owner);
}

}  // namespace

MineLock::~MineLock() {
    if (!path_.empty()) ignore_failure(platform::remove_file(path_));
}

Result<MineLock> acquire_mine_lock(const Path& data, std::uint64_t height) {
    const Path path = data / "mine.lock";
    // Of two miners that both found an old lock stale, the slower would otherwise delete the new lock of the faster.
    const auto judging = KOV_TRY(platform::lock_shared_file(path));
    if (!names_living_process(path)) ignore_failure(platform::remove_file(path));

    auto file = platform::File::open(path, platform::File::Mode::create_new);
    if (!file) return fail("could not acquire mine.lock (another miner is running)");
    MineLock lock(path);
    KOV_TRY(file->write_at(0, bytes_of(fmt::format("{}\n{}\n", platform::process_id(), height))));
    return lock;
}

}  // namespace kov::miner
