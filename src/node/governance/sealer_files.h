#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "crypto/shamir.h"
#include "platform/path.h"
#include "types/sealer.h"

/// The two files that people carry between sealers: an offer, and a share of a restore seed. Both are JSON objects with
/// their bytes in hex.
namespace kov::node {

std::string sealer_offer_text(const types::SealerAdd& offer);
/// Checks the form only; queue_sealer_join() judges the content.
Result<types::SealerAdd> parse_sealer_offer(std::string_view text);

/// Writes "slh-share-<x>.json" into `folder`, for its owner alone to read, and gives its path.
Result<Path> write_share_file(const Path& folder, const crypto::ShamirShare& share);
Result<crypto::ShamirShare> read_share_file(const Path& path);

}  // namespace kov::node
