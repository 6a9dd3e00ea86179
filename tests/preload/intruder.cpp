// A library that the end-to-end tests preload into the unchanged program, to watch and to spoil what it asks of the
// system. tests/e2e/intruder.py sets its variables and reads what it writes.
//
//   INTRUDER_TRACE    file that gets a line for each file-changing call, and for each write to standard output
//   INTRUDER_SPOOL    file that gets every byte that the program tries to write to a file
//   INTRUDER_FAULT    kill, tear, full-once, full or no-entropy
//   INTRUDER_AT       the number of the call that the fault strikes, from 0
//   INTRUDER_CLOCK    seconds by which the time of day is set back
//   INTRUDER_STRETCH  folder that remembers the results of Argon2id, which would else be most of a trial's cost

#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>

namespace {

std::string setting(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? value : "";
}

int open_directly(const std::string& path, int flags, mode_t rights = 0600) {
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path.c_str(), flags, rights));
}

const std::string FAULT = setting("INTRUDER_FAULT");
const long FAULT_AT = setting("INTRUDER_AT").empty() ? -1 : std::stol(setting("INTRUDER_AT"));
const long CLOCK_LAG = std::atol(setting("INTRUDER_CLOCK").c_str());
const int TRACE = open_directly(setting("INTRUDER_TRACE"), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
const int SPOOL = open_directly(setting("INTRUDER_SPOOL"), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);

/// Held for the length of a call, so that the trace has the true order of all threads and a kill falls between calls.
std::mutex one_call_at_a_time;
long calls_made = 0;
std::atomic<bool> has_printed = false;

/// The inode tells a file from its successor under the same name, and follows it through renames.
struct Target {
    std::string path;
    ino_t inode = 0;
    bool is_on_disk = false;
};

Target named(const char* path) {
    struct stat status{};
    lstat(path, &status);
    return {path, status.st_ino, true};
}

Target opened(int descriptor) {
    struct stat status{};
    fstat(descriptor, &status);
    char path[4096] = {};
    if (readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path, sizeof path - 1) < 0) return {};
    return {path, status.st_ino, S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)};
}

void record(const std::string& call, const std::string& result, const Target& target, const std::string& new_name) {
    const std::string line =
        call + '\t' + result + '\t' + std::to_string(target.inode) + '\t' + target.path + '\t' + new_name + '\n';
    syscall(SYS_write, TRACE, line.data(), line.size());
}

/// `perform` makes the real call, and `perform_half` as much of a write as gets through before the fault.
long intercept(const std::string& call, const Target& target, const std::function<long()>& perform,
               const std::string& new_name = {}, const std::function<long()>& perform_half = {}) {
    if (!target.is_on_disk) return perform();
    const std::scoped_lock guard(one_call_at_a_time);
    const long number = calls_made++;
    const bool frees_space = call == "unlink" || call == "rmdir";
    const bool is_struck = number == FAULT_AT || (FAULT == "full" && number > FAULT_AT && !frees_space);
    if (!is_struck) {
        const long result = perform();
        const int error = errno;
        record(call, result < 0 ? "failed" : "done", target, new_name);
        errno = error;
        return result;
    }
    if (perform_half && FAULT != "kill" && number == FAULT_AT) perform_half();
    record(call, "struck", target, new_name);
    if (!FAULT.starts_with("full")) std::raise(SIGKILL);
    errno = ENOSPC;
    return -1;
}

long intercept_write(int descriptor, const void* bytes, size_t size, const std::function<long(size_t)>& perform) {
    const Target target = opened(descriptor);
    if (target.is_on_disk && bytes != nullptr) syscall(SYS_write, SPOOL, bytes, size);
    return intercept("write", target, [&] { return perform(size); }, {}, [&] { return perform(size / 2); });
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    if ((flags & (O_CREAT | O_TRUNC)) == 0) return open_directly(path, flags);
    va_list rest;
    va_start(rest, flags);
    const mode_t rights = va_arg(rest, mode_t);
    va_end(rest);
    return intercept("create", named(path), [&] { return open_directly(path, flags, rights); });
}

ssize_t write(int descriptor, const void* bytes, size_t size) {
    const auto perform = [&](size_t count) { return syscall(SYS_write, descriptor, bytes, count); };
    if (descriptor > STDERR_FILENO) return intercept_write(descriptor, bytes, size, perform);
    if (descriptor == STDOUT_FILENO) {
        const std::scoped_lock guard(one_call_at_a_time);
        record("print", "done", {}, {});
        has_printed = true;
    }
    return perform(size);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset) {
    return intercept_write(descriptor, bytes, size,
                           [&](size_t count) { return syscall(SYS_pwrite64, descriptor, bytes, count, offset); });
}

ssize_t sendfile(int descriptor, int source, off_t* offset, size_t size) noexcept {
    return intercept_write(descriptor, nullptr, size,
                           [&](size_t count) { return syscall(SYS_sendfile, descriptor, source, offset, count); });
}

int ftruncate(int descriptor, off_t size) noexcept {
    return intercept("resize", opened(descriptor), [&] { return syscall(SYS_ftruncate, descriptor, size); });
}

int fsync(int descriptor) {
    return intercept("flush", opened(descriptor), [&] { return syscall(SYS_fsync, descriptor); });
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) noexcept {
    return intercept(
        "rename", named(from), [&] { return syscall(SYS_renameat2, from_folder, from, to_folder, to, flags); }, to);
}

int rename(const char* from, const char* to) noexcept {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int link(const char* from, const char* to) noexcept {
    return intercept("link", named(from), [&] { return syscall(SYS_link, from, to); }, to);
}

int unlink(const char* path) noexcept {
    return intercept("unlink", named(path), [&] { return syscall(SYS_unlink, path); });
}

int mkdir(const char* path, mode_t rights) noexcept {
    return intercept("mkdir", named(path), [&] { return syscall(SYS_mkdir, path, rights); });
}

int rmdir(const char* path) noexcept {
    return intercept("rmdir", named(path), [&] { return syscall(SYS_rmdir, path); });
}

/// No input makes the program panic, but a system that runs out of randomness in the middle of a command does.
ssize_t getrandom(void* out, size_t size, unsigned flags) {
    if (!has_printed || FAULT != "no-entropy") return syscall(SYS_getrandom, out, size, flags);
    errno = EIO;
    return -1;
}

int clock_gettime(clockid_t clock, timespec* time) noexcept {
    static const auto real = reinterpret_cast<decltype(&clock_gettime)>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, time);
    if (clock == CLOCK_REALTIME) time->tv_sec -= CLOCK_LAG;
    return result;
}

int crypto_pwhash_argon2id(unsigned char* key, unsigned long long key_size, const char* password,
                           unsigned long long password_size, const unsigned char* salt, unsigned long long passes,
                           size_t memory, int algorithm) {
    static const auto real =
        reinterpret_cast<decltype(&crypto_pwhash_argon2id)>(dlsym(RTLD_NEXT, "crypto_pwhash_argon2id"));
    const std::string input = std::string(reinterpret_cast<const char*>(salt), crypto_pwhash_argon2id_SALTBYTES) +
                              std::to_string(passes) + ' ' + std::to_string(memory) + ' ' +
                              std::string(password, password_size);
    const std::string folder = setting("INTRUDER_STRETCH");
    const std::string path = folder.empty() ? "" : folder + '/' + std::to_string(std::hash<std::string>{}(input));
    const int kept = open_directly(path, O_RDWR | O_CREAT | O_CLOEXEC);
    int result = 0;
    if (read(kept, key, key_size) != static_cast<ssize_t>(key_size)) {
        result = real(key, key_size, password, password_size, salt, passes, memory, algorithm);
        if (result == 0) syscall(SYS_pwrite64, kept, key, key_size, 0);
    }
    close(kept);
    return result;
}

}  // extern "C"
