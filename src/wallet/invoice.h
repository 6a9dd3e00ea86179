#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

/// An invoice is a short text that travels in a note's memo, where only the payee can read it.
namespace kov::wallet {

using Invoice = std::optional<std::string>;

/// The trimmed text, or no invoice when nothing is left. What passes always fits a memo.
Result<Invoice> check_invoice_text(const Invoice& text);

Bytes build_invoice_memo(std::string_view invoice);

/// Empty for any other memo, and for an invoice that is not UTF-8.
std::string invoice_of_memo(ByteView memo);

}  // namespace kov::wallet
