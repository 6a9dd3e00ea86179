#include "platform/file.h"

#include "base/scope_exit.h"
#include "base/text.h"
#include "platform/windows/system_call.h"

namespace kov {

std::string path_text(const Path& path) {
    return platform::native::to_utf8(path.native());
}

Path path_from_text(std::string_view text) {
    return platform::native::to_utf16(text);
}

}  // namespace kov

namespace kov::platform {
namespace {

using native::raw_handle;
using native::succeeded;

/// File times count 100 ns from 1601.
constexpr uint64_t UNIX_EPOCH_AS_FILE_TIME = 116'444'736'000'000'000;

/// Locks keep others from reading what they cover, so ours covers a byte that no file reaches.
constexpr uint64_t LOCKED_BYTE = uint64_t{1} << 62;

/// Paths from this length on need the long form; folders reach the limit before files do.
constexpr size_t LONG_PATH_LENGTH = MAX_PATH - 12;

std::wstring system_path(const Path& path) {
    if (path.native().starts_with(LR"(\\?\)")) return path.native();
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    if (full.size() < LONG_PATH_LENGTH) return path.native();
    return full.starts_with(LR"(\\)") ? LR"(\\?\UNC)" + full.substr(1) : LR"(\\?\)" + full;
}

IoResult<Handle> open_handle(const Path& path, DWORD rights, DWORD disposition, DWORD flags) {
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::wstring name = system_path(path);
    return native::own_handle(CreateFileW(name.c_str(), rights, SHARE_ALL, nullptr, disposition, flags, nullptr));
}

/// Opens a file, folder or link itself, for asking about it or renaming it.
IoResult<Handle> open_entry(const Path& path, DWORD rights) {
    return open_handle(path, rights, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
}

DWORD disposition(File::Mode mode) {
    switch (mode) {
        case File::Mode::read:
        case File::Mode::update: return OPEN_EXISTING;
        case File::Mode::open_or_create: return OPEN_ALWAYS;
        case File::Mode::create: return CREATE_ALWAYS;
        case File::Mode::create_new: return CREATE_NEW;
    }
    panic("unknown file mode");
}

uint64_t join_halves(DWORD high, DWORD low) {
    return uint64_t{high} << 32 | low;
}

OVERLAPPED position(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

/// Symbolic links and junctions name something else; other reparse points, such as cloud files, do not.
bool is_link(const Handle& handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(raw_handle(handle), FileAttributeTagInfo, &tag, sizeof tag) &&
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

IoResult<FileInfo> describe(const Handle& handle) {
    if (GetFileType(raw_handle(handle)) != FILE_TYPE_DISK) return FileInfo{};
    BY_HANDLE_FILE_INFORMATION facts;
    KOV_TRY(succeeded(GetFileInformationByHandle(raw_handle(handle), &facts)));
    const auto has = [&](DWORD attribute) { return (facts.dwFileAttributes & attribute) != 0; };
    const uint64_t written = join_halves(facts.ftLastWriteTime.dwHighDateTime, facts.ftLastWriteTime.dwLowDateTime);
    using enum FileInfo::Type;
    return FileInfo{
        .type = has(FILE_ATTRIBUTE_REPARSE_POINT) && is_link(handle) ? link
                : has(FILE_ATTRIBUTE_DIRECTORY)                      ? directory
                                                                     : file,
        .size = join_halves(facts.nFileSizeHigh, facts.nFileSizeLow),
        .modified_ns = static_cast<int64_t>((written - UNIX_EPOCH_AS_FILE_TIME) * 100),
        .device = facts.dwVolumeSerialNumber,
        .serial = join_halves(facts.nFileIndexHigh, facts.nFileIndexLow),
    };
}

/// Unlike MoveFileEx this replaces a file that a reader has open, but only newer systems and NTFS offer it.
bool rename_over_open_file(const Path& from, const Path& to) {
    constexpr auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD REPLACE_WITH_POSIX_SEMANTICS = 0x3;
    std::error_code error;
    const std::wstring name = system_path(std::filesystem::absolute(to, error));
    const auto source = open_entry(from, DELETE);
    if (error || !source) return false;

    const size_t name_bytes = name.size() * sizeof(wchar_t);
    Bytes request(sizeof(FILE_RENAME_INFO) + name_bytes);
    const auto put = [&](size_t offset, const void* from, size_t size) { std::memcpy(&request[offset], from, size); };
    put(0, &REPLACE_WITH_POSIX_SEMANTICS, sizeof(DWORD));
    put(offsetof(FILE_RENAME_INFO, FileNameLength), &name_bytes, sizeof(DWORD));
    put(offsetof(FILE_RENAME_INFO, FileName), name.data(), name_bytes);
    return SetFileInformationByHandle(raw_handle(*source), RENAME_INFO_EX, request.data(),
                                      static_cast<DWORD>(request.size()));
}

IoResult<void> move_file(const Path& from, const Path& to, DWORD flags) {
    const std::wstring source = system_path(from);
    const std::wstring target = system_path(to);
    return succeeded(MoveFileExW(source.c_str(), target.c_str(), flags | MOVEFILE_WRITE_THROUGH));
}

}  // namespace

bool is_device_name(std::string_view name) {
    std::string stem = to_ascii_lower(name.substr(0, name.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (stem == device) return true;
    }
    if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
    const std::string_view port = std::string_view(stem).substr(3);
    return (port.size() == 1 && port[0] >= '0' && port[0] <= '9') || port == "\u00b9" || port == "\u00b2" ||
           port == "\u00b3";
}

bool file_names_are_case_sensitive() {
    return false;
}

IoResult<File> File::open(const Path& path, Mode mode, Access) {
    const DWORD rights = mode == Mode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    return File(KOV_TRY(open_handle(path, rights, disposition(mode), FILE_ATTRIBUTE_NORMAL)));
}

IoResult<size_t> File::read_some_at(uint64_t offset, ByteSpan out) const {
    OVERLAPPED at = position(offset);
    return native::read_handle(raw_handle(handle_), out, &at);
}

IoResult<size_t> File::read(ByteSpan out) {
    return native::read_handle(raw_handle(handle_), out, nullptr);
}

IoResult<size_t> File::write_some_at(uint64_t offset, ByteView bytes) {
    OVERLAPPED at = position(offset);
    DWORD written = 0;
    KOV_TRY(
        succeeded(WriteFile(raw_handle(handle_), bytes.data(), native::transfer_size(bytes.size()), &written, &at)));
    return written;
}

IoResult<void> File::resize(uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return succeeded(SetFileInformationByHandle(raw_handle(handle_), FileEndOfFileInfo, &end, sizeof end));
}

IoResult<void> File::sync() {
    return succeeded(FlushFileBuffers(raw_handle(handle_)));
}

IoResult<FileInfo> File::info() const {
    return describe(handle_);
}

IoResult<bool> File::try_lock() {
    OVERLAPPED at = position(LOCKED_BYTE);
    if (LockFileEx(raw_handle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    if (GetLastError() == ERROR_LOCK_VIOLATION) return false;
    return native::last_error();
}

IoResult<FileInfo> file_info(const Path& path) {
    return describe(KOV_TRY(open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
}

IoResult<FileInfo> link_info(const Path& path) {
    return describe(KOV_TRY(open_entry(path, FILE_READ_ATTRIBUTES)));
}

IoResult<void> native::create_directory(const Path& path, Access) {
    return succeeded(CreateDirectoryW(system_path(path).c_str(), nullptr));
}

IoResult<std::vector<Path>> native::directory_entries(const Path& path) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(system_path(path / "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return last_error();
    const ScopeExit close([&] { FindClose(search); });
    std::vector<Path> entries;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") entries.push_back(path / name);
    } while (FindNextFileW(search, &entry));
    if (GetLastError() != ERROR_NO_MORE_FILES) return last_error();
    return entries;
}

IoResult<void> sync_directory(const Path& path) {
    // Renames are written through already, and many volumes and rights refuse this flush, so it is only tried.
    const auto folder = open_handle(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (folder) FlushFileBuffers(raw_handle(*folder));
    return {};
}

IoResult<void> rename_replacing(const Path& from, const Path& to) {
    auto moved = move_file(from, to, MOVEFILE_REPLACE_EXISTING);
    if (!moved && rename_over_open_file(from, to)) return {};
    return moved;
}

IoResult<void> rename_new(const Path& from, const Path& to) {
    return move_file(from, to, 0);
}

IoResult<void> hard_link(const Path& existing, const Path& added) {
    return succeeded(CreateHardLinkW(system_path(added).c_str(), system_path(existing).c_str(), nullptr));
}

IoResult<void> remove_file(const Path& path) {
    auto removed = succeeded(DeleteFileW(system_path(path).c_str()));
    if (removed) return removed;
    // A link to a folder counts as a folder here.
    const auto info = link_info(path);
    return info && info->type == FileInfo::Type::link ? remove_directory(path) : removed;
}

IoResult<void> remove_directory(const Path& path) {
    return succeeded(RemoveDirectoryW(system_path(path).c_str()));
}

}  // namespace kov::platform
