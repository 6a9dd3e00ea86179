#pragma once

namespace kov::cli {

enum class ExitStatus : int {
    Success = 0,
    /// The command returned an error.
    Failure = 1,
    /// The command line was wrong.
    Usage = 2,
    /// An invariant broke.
    Panic = 101,
};

}  // namespace kov::cli
