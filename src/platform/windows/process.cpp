#include "platform/process.h"

// The other headers of the system rely on these two, in this order.
#include <winsock2.h>

#include "platform/windows/system_call.h"

#include <shellapi.h>
#include <sodium.h>

#include "base/scope_exit.h"
#include "base/secret.h"
#include "base/text.h"

namespace kov::platform {
namespace {

/// The form that the C runtime's splitting of a command line turns back into the argument.
std::wstring quote_argument(std::wstring_view argument) {
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (const wchar_t letter : argument) {
        if (letter == L'"') text.append(backslashes + 1, L'\\');
        backslashes = letter == L'\\' ? backslashes + 1 : 0;
        text += letter;
    }
    return text.append(backslashes, L'\\') + L'"';
}

std::wstring environment_for_child() {
    wchar_t* const block = GetEnvironmentStringsW();
    const ScopeExit release([&] { FreeEnvironmentStringsW(block); });
    std::wstring kept;
    for (const wchar_t* next = block; next != nullptr && *next != L'\0';) {
        const std::wstring_view entry = next;
        if (to_ascii_lower(native::to_utf8(entry.substr(0, 4))) != "kov_") kept.append(entry).push_back(L'\0');
        next += entry.size() + 1;
    }
    return kept + L'\0';
}

}  // namespace

void prepare_process() {
    WSADATA sockets;
    ensure(WSAStartup(MAKEWORD(2, 2), &sockets) == 0, "the socket library did not start");
    ensure(sodium_init() >= 0, "the cipher library did not start");
}

std::vector<std::string> process_arguments(int, char**) {
    // The arguments of main() have been through the system's code page, which loses characters.
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    ensure(wide != nullptr, "the command line cannot be read");
    const ScopeExit release([&] { LocalFree(static_cast<void*>(wide)); });
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(native::to_utf8(wide[i]));
    return arguments;
}

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = native::to_utf16(name);
    SetLastError(ERROR_SUCCESS);
    SecretVector<wchar_t> value(GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0));
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    const size_t length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    return native::to_utf8({value.data(), std::min(length, value.size())});
}

uint32_t process_id() {
    return GetCurrentProcessId();
}

bool process_is_alive(uint64_t id) {
    if (id == 0 || id > MAXDWORD) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    const ScopeExit close([&] { CloseHandle(process); });
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

IoResult<void> start_program(const Path& program, std::span<const std::string> arguments) {
    std::wstring command = quote_argument(program.native());
    for (const std::string& argument : arguments) command += L' ' + quote_argument(native::to_utf16(argument));
    std::wstring environment = environment_for_child();

    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION started;
    KOV_TRY(native::succeeded(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                                             &startup, &started)));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}

void return_freed_memory() {
    // One heap serves every thread here, so no thread keeps what the others could use.
}

void exit_process(int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

}  // namespace kov::platform
