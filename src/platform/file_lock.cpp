#include "platform/file_lock.h"

#include <thread>

#include "base/scope_exit.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/process.h"

// A lock file is only ever taken off its name by one who holds the operating system's lock on it and has seen, after
// taking that, that the name is still this file's. So nobody can remove a successor's file.

namespace kov::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto POLL_INTERVAL = 20ms;
constexpr auto SHARED_FILE_WAIT_LIMIT = 15'000ms;
constexpr auto SHARED_FILE_STALE_AGE = 300s;

bool is_named(const FileInfo& identity, const Path& path) {
    const auto named = file_info(path);
    return named && identity.same_file(*named);
}

/// Renames first, because on Windows a deleted file keeps its name while a waiter still has it open.
bool set_aside(const Path& path) {
    const Path aside = unique_sibling_path(path, "stale");
    if (!rename_replacing(path, aside)) return false;
    ignore_failure(remove_file(aside));
    return true;
}

/// For a file whose operating-system lock is free. If it names this process, an earlier one had the same id.
bool holder_is_gone(const File& file) {
    ByteArray<32> start;
    const std::string_view text = text_of(ByteView(start).first(file.read_at(0, start).value_or(0)));
    const size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) return false;
    const auto holder = parse_unsigned<uint64_t>(text.substr(0, line_end));
    return holder && (*holder == process_id() || !process_is_alive(*holder));
}

bool is_stale(const File& file, std::chrono::seconds stale_age) {
    const auto info = file.info();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return info && now - std::chrono::nanoseconds(info->modified_ns) >= stale_age;
}

bool break_if_abandoned(const Path& path, std::chrono::seconds stale_age) {
    // A network file system locks only what is open for writing; another user's file may open only for reading.
    auto file = File::open(path, File::Mode::update);
    if (!file) file = File::open(path, File::Mode::read);
    if (!file || !file->try_lock().value_or(false)) return false;
    const auto identity = file->info();
    if (!identity || !is_named(*identity, path)) return false;
    return (holder_is_gone(*file) || is_stale(*file, stale_age)) && set_aside(path);
}

struct NewLock {
    File file;
    FileInfo identity;
};

/// The file is locked and filled under another name first, so that no kill leaves a lock that names nobody.
IoResult<std::optional<NewLock>> try_create(const Path& path) {
    if (link_info(path)) return std::nullopt;

    const Path draft = unique_sibling_path(path, "tmp");
    File file = KOV_TRY(File::open(draft, File::Mode::create));
    ScopeExit discard([&] { ignore_failure(remove_file(draft)); });
    KOV_TRY(file.try_lock());
    // A full disk must not keep a user from the commands that would free it.
    ignore_failure(file.write_at(0, bytes_of(fmt::format("{}\n{}\n", process_id(), unix_now()))));
    ignore_failure(file.sync());

    const auto renamed = rename_new(draft, path);
    if (!renamed && renamed.error().already_exists()) return std::nullopt;
    KOV_TRY(renamed);
    discard.dismiss();

    // Asked of the new name, as the release will ask: on a FAT volume a rename can change a file's serial.
    const FileInfo identity = KOV_TRY(file_info(path));
    return std::optional(NewLock{std::move(file), identity});
}

}  // namespace

FileLockGuard::FileLockGuard(FileLockGuard&& other) noexcept
    : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)), identity_(other.identity_) {}

FileLockGuard::~FileLockGuard() {
    if (!path_.empty() && is_named(identity_, path_) && !set_aside(path_)) ignore_failure(remove_file(path_));
}

Result<FileLockGuard> acquire_file_lock(const Path& path, std::chrono::milliseconds wait_limit,
                                        std::chrono::seconds stale_age) {
    KOV_TRY(
        prefixed(create_directories(path.parent_path(), Access::everyone), "create {}", path_text(path.parent_path())));
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto lock = KOV_TRY(prefixed(try_create(path), "lock {}", path_text(path)));
        if (lock) return FileLockGuard(path, std::move(lock->file), lock->identity);
        if (break_if_abandoned(path, stale_age)) continue;
        if (std::chrono::steady_clock::now() - start >= wait_limit) {
            return fail("another action is using {} right now. Nothing was changed. Try again.", path_text(path));
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

Result<FileLockGuard> lock_shared_file(const Path& file) {
    return acquire_file_lock(sibling_path_with_suffix(file, "lock"), SHARED_FILE_WAIT_LIMIT, SHARED_FILE_STALE_AGE);
}

}  // namespace kov::platform
