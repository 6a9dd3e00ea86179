#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/path.h"

namespace kov::platform {

/// The first call of main(): binary standard streams, no signal for a closed pipe, and the fastest cipher code.
void prepare_process();

/// The arguments after the program's name. They are UTF-8 on Windows, and as given on Linux.
std::vector<std::string> process_arguments(int argc, char** argv);

/// An empty variable is set, and gives an empty text.
std::optional<std::string> environment_variable(std::string_view name);

uint32_t process_id();

/// False for an id that no process can have, and for a process that has ended.
bool process_is_alive(uint64_t id);

/// Starts a program without a shell, standard streams or any KOV_* variable, and does not wait for it. A bare name is
/// looked up in PATH on Linux; Windows needs the full path.
IoResult<void> start_program(const Path& program, std::span<const std::string> arguments);

/// Has freed memory go back to the system soon. The allocator keeps a heap for each thread, and by default a heap keeps
/// what was freed in it for that thread; after a large task on each of many threads, that adds up to hundreds of
/// megabytes that no one uses.
void return_freed_memory();

/// Ends the process at once, whatever its other threads are doing.
[[noreturn]] void exit_process(int status);

}  // namespace kov::platform
