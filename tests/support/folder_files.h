#pragma once

#include <map>
#include <string>

#include "platform/whole_file.h"
#include "support/results.h"

namespace kov::test {

inline std::string file_text(const Path& path) {
    return std::string(text_of(must(platform::read_file(path))));
}

/// The content of every file below the folder, by relative name: to show that nothing changed, or that nothing is left.
inline std::map<std::string, std::string> files_of(const Path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[path_text(entry.path().lexically_relative(folder))] = file_text(entry.path());
    }
    return files;
}

}  // namespace kov::test
