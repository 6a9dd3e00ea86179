#include "net/mix/cell.h"

#include "base/arithmetic.h"
#include "base/secret.h"
#include "platform/random.h"

namespace kov::net {
namespace {

constexpr size_t MARKER_AT = 16;
constexpr size_t ID_AT = 17;
constexpr size_t INDEX_AT = 25;
constexpr size_t COUNT_AT = 27;
constexpr size_t LENGTH_AT = 29;
constexpr size_t DATA_AT = 31;
static_assert(DATA_AT + MIX_CELL_DATA_BYTES == MIX_CELL_BYTES);

constexpr uint8_t COVER_MARKER = 0;
constexpr uint8_t DATA_MARKER = 1;

MixCell make_cell(uint8_t marker, const MixFragment& fragment) {
    MixCell cell{};
    const ByteSpan bytes = cell;
    bytes[MARKER_AT] = marker;
    copy_bytes(bytes.subspan(ID_AT), be_bytes(fragment.message_id));
    copy_bytes(bytes.subspan(INDEX_AT), be_bytes(fragment.index));
    copy_bytes(bytes.subspan(COUNT_AT), be_bytes(fragment.count));
    copy_bytes(bytes.subspan(LENGTH_AT), be_bytes(static_cast<uint16_t>(fragment.data.size())));
    copy_bytes(bytes.subspan(DATA_AT), fragment.data);
    platform::random_fill(bytes.subspan(DATA_AT + fragment.data.size()));
    return cell;
}

}  // namespace

Result<std::vector<MixCell>> cut_mix_message(ByteView message) {
    if (message.empty()) return fail("empty message");
    if (message.size() > MAX_MIX_MESSAGE_BYTES) {
        return fail("message too large for the mix ({} bytes, limit {})", message.size(), MAX_MIX_MESSAGE_BYTES);
    }
    const auto id = load_be<uint64_t>(platform::random_array<sizeof(uint64_t)>());
    const auto count = static_cast<uint16_t>(div_ceil(message.size(), MIX_CELL_DATA_BYTES));

    std::vector<MixCell> cells;
    for (uint16_t index = 0; index < count; ++index) {
        const ByteView data = message.first(std::min(message.size(), MIX_CELL_DATA_BYTES));
        message = message.subspan(data.size());
        cells.push_back(make_cell(DATA_MARKER, {id, index, count, data}));
    }
    return cells;
}

MixCell make_cover_cell() {
    return make_cell(COVER_MARKER, {.count = 1, .data = {}});
}

bool is_intact_cell(const MixCell& cell) {
    return constant_time_equal(ByteView(cell).first(MARKER_AT), ByteArray<MARKER_AT>{});
}

bool is_cover_cell(const MixCell& cell) {
    return cell[MARKER_AT] == COVER_MARKER;
}

std::optional<MixFragment> read_mix_fragment(const MixCell& cell) {
    const ByteView bytes = cell;
    const auto index = load_be<uint16_t>(bytes.subspan(INDEX_AT));
    const auto count = load_be<uint16_t>(bytes.subspan(COUNT_AT));
    const auto length = load_be<uint16_t>(bytes.subspan(LENGTH_AT));
    if (bytes[MARKER_AT] != DATA_MARKER || count > MAX_MIX_CELLS || index >= count || length > MIX_CELL_DATA_BYTES) {
        return std::nullopt;
    }
    return MixFragment{load_be<uint64_t>(bytes.subspan(ID_AT)), index, count, bytes.subspan(DATA_AT, length)};
}

}  // namespace kov::net
