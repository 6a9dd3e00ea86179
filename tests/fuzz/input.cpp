#include "fuzz/input.h"

namespace kov::fuzz {
namespace {

constexpr size_t EDIT_KINDS = static_cast<size_t>(Edit::Cut) + 1;
constexpr size_t MAX_EDIT_BYTES = 32;

/// Neither occurs in UTF-8. The first is followed by a phrase's number, the second by a byte and a count.
constexpr uint8_t PHRASE_MARK = 0xF8;
constexpr uint8_t RUN_MARK = 0xF9;
constexpr size_t COUNT_BYTES = 3;
constexpr size_t MIN_RUN = 12;

}  // namespace

ByteView Input::take(size_t count) {
    const ByteView field = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(field.size());
    return field;
}

uint64_t Input::number(size_t bytes) {
    ByteArray<sizeof(uint64_t)> field{};
    copy_bytes(field, take(bytes));
    return load_le<uint64_t>(field);
}

void apply_edit(Bytes& bytes, Input& input) {
    const auto kind = static_cast<Edit>(input.byte() % EDIT_KINDS);
    const size_t place = input.number(3) % (bytes.size() + 1);
    const ByteView data = input.take(input.byte() % MAX_EDIT_BYTES + 1);
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(place);
    const size_t room = bytes.size() - place;
    const size_t count = std::min(data.size(), room);
    switch (kind) {
        case Edit::Flip: std::transform(at, at + count, data.begin(), at, std::bit_xor()); break;
        case Edit::Overwrite: std::copy_n(data.begin(), count, at); break;
        case Edit::Fill: std::fill_n(at, std::min<size_t>(input.number(2), room), Input(data).byte()); break;
        case Edit::Insert: bytes.insert(at, data.begin(), data.end()); break;
        case Edit::Erase: bytes.erase(at, at + count); break;
        case Edit::Cut: bytes.resize(place); break;
    }
}

Bytes edited(Bytes bytes, ByteView edits) {
    for (Input input(edits); !input.at_end();) apply_edit(bytes, input);
    return bytes;
}

Bytes Shorthand::abridge(ByteView bytes) const {
    Bytes input;
    while (!bytes.empty()) {
        const uint8_t first = bytes.front();
        const auto phrase = std::ranges::find_if(phrases_, [&](const Bytes& one) { return starts_with(bytes, one); });
        size_t count = std::min({text_of(bytes).find_first_not_of(static_cast<char>(first)), bytes.size(), max_run_});
        if (phrase != phrases_.end()) {
            append(input, ByteArray<2>{PHRASE_MARK, static_cast<uint8_t>(phrase - phrases_.begin())});
            count = phrase->size();
        } else if (count >= MIN_RUN || first == PHRASE_MARK || first == RUN_MARK) {
            append(input, ByteArray<2>{RUN_MARK, first}, ByteView(le_bytes(count)).first(COUNT_BYTES));
        } else {
            input.push_back(first);
            count = 1;
        }
        bytes = bytes.subspan(count);
    }
    return input;
}

Bytes Shorthand::expand(ByteView abridged) const {
    Bytes bytes;
    for (Input input(abridged); !input.at_end() && bytes.size() < 3 * max_run_;) {
        const uint8_t first = input.byte();
        if (first == PHRASE_MARK && !phrases_.empty()) {
            const Bytes& phrase = phrases_[input.byte() % phrases_.size()];
            bytes.insert(bytes.end(), phrase.begin(), phrase.end());
        } else if (first == RUN_MARK) {
            const uint8_t repeated = input.byte();
            bytes.insert(bytes.end(), input.number(COUNT_BYTES) % (max_run_ + 1), repeated);
        } else {
            bytes.push_back(first);
        }
    }
    return bytes;
}

}  // namespace kov::fuzz
