#include "wallet/invoice.h"

#include "base/utf8.h"

namespace kov::wallet {
namespace {

constexpr std::string_view INVOICE_MARK = "INV1:";
constexpr std::size_t MAX_INVOICE_CHARACTERS = 64;

}  // namespace

Result<Invoice> check_invoice_text(const Invoice& text) {
    const std::string_view invoice = text ? trim(*text) : std::string_view();
    if (invoice.empty()) return Invoice();
    if (count_code_points(invoice) > MAX_INVOICE_CHARACTERS) {
        return fail("invoice must be {} characters or less", MAX_INVOICE_CHARACTERS);
    }
    if (!is_plain_text(invoice)) return fail("invoice must be plain text");
    return Invoice(invoice);
}

Bytes build_invoice_memo(std::string_view invoice) {
    return concat(bytes_of(INVOICE_MARK), bytes_of(invoice));
}

std::string invoice_of_memo(ByteView memo) {
    const std::string_view text = text_of(memo);
    return text.starts_with(INVOICE_MARK) && is_utf8(text) ? std::string(text.substr(INVOICE_MARK.size())) : "";
}

}  // namespace kov::wallet
