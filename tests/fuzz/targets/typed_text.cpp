// What people paste: payment addresses, written backups, invoices, amounts, durations and network addresses.

#include "base/hex.h"
#include "base/utf8.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "net/listener.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "types/fee.h"
#include "types/keep.h"
#include "wallet/invoice.h"
#include "wallet/note.h"
#include "wallet/phrase.h"
#include "wallet/slots.h"

namespace kov::fuzz {
namespace {

using test::must;

const SecretText PASSWORD("pw");

const Shorthand& shorthand() {
    static const Shorthand keys(
        {text_bytes(to_hex(test::miner_address().mlkem_ek)), text_bytes(to_hex(test::miner_address().hqc_ek))}, 8'191);
    return keys;
}

bool read_address(std::string_view text) {
    const auto address = types::parse_payment_address(text);
    if (!address) return false;
    ensure(types::looks_like_payment_address(text), "an address does not look like one");
    types::address_owner_tag(*address);
    ignore_failure(wallet::create_note_to_address(*address, {1}, {}));
    if (address->version == types::ADDRESS_VERSION) {
        ensure(must(types::parse_payment_address(types::encode_payment_address(*address))) == *address,
               "an address reads back differently");
    }
    return true;
}

bool read_backup(std::string_view text) {
    const auto seed = wallet::open_written_backup(SecretText(text), PASSWORD);
    ensure(!seed || *seed == test::miner_wallet().seed, "a changed backup opens to another seed");
    return seed.has_value();
}

bool read_amount(std::string_view text) {
    const auto amount = types::parse_fee_amount(text);
    if (!amount) return false;
    const std::string coins = fmt::format("{}.{:08}", *amount / types::COIN, *amount % types::COIN);
    ensure(must(types::parse_fee_amount(coins)) == *amount, "an amount reads back differently");
    types::format_fee_amount(*amount);
    return true;
}

bool read_socket_address(std::string_view text) {
    const bool is_public = net::is_public_listen_address(text);
    const auto address = platform::SocketAddress::parse(text);
    if (!address) return false;
    ensure(platform::SocketAddress::parse(address->text()) == address, "a socket address reads back differently");
    ensure(is_public || address->is_loopback(), "an address that others can reach passes for private");
    return true;
}

void read_free_text(std::string_view text) {
    const std::string shown = printable(text);
    ensure(is_utf8(shown) && shown.find('\x1b') == std::string::npos, "a printable text can steer a terminal");
    ensure(is_utf8(text) == (to_utf8_lossy(text) == text), "the two readers of UTF-8 disagree");
    ensure(from_hex(text).has_value() == hex_fault(text).empty(), "the two readers of hex disagree");
    if (const auto slot = wallet::check_wallet_slot(text)) {
        ensure(slot->find_first_of("./\\:") == std::string::npos, "a slot name can leave its folder");
    }
    const auto invoice =
        is_utf8(text) ? wallet::check_invoice_text(std::string(text)).value_or(std::nullopt) : std::nullopt;
    if (!invoice) return;
    const Bytes memo = wallet::build_invoice_memo(*invoice);
    ensure(memo.size() <= wallet::NOTE_MEMO_MAX && wallet::invoice_of_memo(memo) == *invoice,
           "an invoice reads back differently");
}

bool run(ByteView input) {
    const Bytes bytes = shorthand().expand(input);
    const std::string_view text = text_of(bytes);
    read_free_text(text);
    return read_address(text) || read_backup(text) || read_amount(text) || read_socket_address(text) ||
           types::parse_keep_duration(text);
}

Seeds seeds() {
    const std::string& address = test::miner_wallet().payment_address;
    const auto backup = must(wallet::make_written_backup(test::miner_wallet().seed, PASSWORD));
    const std::string second_version = "KOV02" + address.substr(5, address.size() - 5 - 64);
    const std::string first_version = "kov01" + address.substr(5, 64) + to_hex(test::miner_address().mlkem_ek);
    Seeds seeds;
    for (const std::string_view text : std::initializer_list<std::string_view>{
             address, second_version, first_version, backup.text.reveal(), backup.words.reveal(), "0.05", " 10mo",
             "127.0.0.1:80", "[::ffff:10.0.0.1]:65535"}) {
        seeds.push_back(shorthand().abridge(bytes_of(text)));
    }
    return seeds;
}

}  // namespace

extern const Target TYPED_TEXT{"typed_text", run, seeds, 600};

}  // namespace kov::fuzz
