#include "platform/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <limits>

#include "base/scope_exit.h"
#include "base/thread.h"
#include "platform/posix/system_call.h"
#include "platform/whole_file.h"

namespace kov::platform {
namespace {

/// A process that has ended keeps its id until its parent collects it.
bool is_zombie(uint64_t id) {
    const auto status = read_file(fmt::format("/proc/{}/stat", id));
    if (!status) return false;
    const std::string_view text = text_of(*status);
    const size_t name_end = text.rfind(')');
    return name_end != std::string_view::npos && text.substr(name_end).starts_with(") Z");
}

std::vector<char*> environment_for_child() {
    std::vector<char*> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("KOV_")) variables.push_back(*entry);
    }
    variables.push_back(nullptr);
    return variables;
}

}  // namespace

void prepare_process() {
    std::signal(SIGPIPE, SIG_IGN);
    // Were a standard stream closed, the next file opened would take its number and be printed into.
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) == -1) ensure(::open("/dev/null", O_RDWR) == stream, "no standard streams");
    }
    ensure(sodium_init() >= 0, "the cipher library did not start");
}

std::vector<std::string> process_arguments(int argc, char** argv) {
    return {argv + std::min(argc, 1), argv + argc};
}

std::optional<std::string> environment_variable(std::string_view name) {
    const char* const value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

uint32_t process_id() {
    return static_cast<uint32_t>(::getpid());
}

bool process_is_alive(uint64_t id) {
    if (id == 0 || id > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    return (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM) && !is_zombie(id);
}

IoResult<void> start_program(const Path& program, std::span<const std::string> arguments) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit release([&] { posix_spawn_file_actions_destroy(&actions); });
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
    }

    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment_for_child().data());
    if (error != 0) return native::error_from_errno(error);
    auto collector = start_thread([child](const std::stop_token&) {
        ignore_failure(native::system_call([&] { return ::waitpid(child, nullptr, 0); }));
    });
    if (collector) collector->detach();
    return {};
}

void return_freed_memory() {
    // Fixed thresholds, in place of those that grow with the largest block freed so far: blocks of a megabyte and
    // more are mapped on their own, and a heap gives back its top once 128 KiB of it is free.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

void exit_process(int status) {
    std::_Exit(status);
}

}  // namespace kov::platform
