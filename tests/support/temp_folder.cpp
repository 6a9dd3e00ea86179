#include "support/temp_folder.h"

#include "base/hex.h"
#include "platform/file.h"
#include "platform/random.h"
#include "support/results.h"

namespace kov::test {

TempFolder::TempFolder()
    : path_(std::filesystem::temp_directory_path() / ("kov-test-" + to_hex(platform::random_array<8>()))) {
    must(platform::create_directories(path_, platform::Access::owner));
}

TempFolder::~TempFolder() {
    ignore_failure(platform::remove_tree(path_));
}

}  // namespace kov::test
