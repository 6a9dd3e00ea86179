#include "fuzz/target.h"

namespace kov::fuzz {

extern const Target ADMISSION, CHAIN_FILES, CHAT, FOLDER, HANDSHAKE, LAB, LINK_RECORDS, LISTENER, MIX_ADS, MIX_PACKET,
    NOTE, PROOF, RECORDS, SEAL, SECRET_FILES, SYNC, TEXT, TYPED_TEXT;

std::span<const Target* const> all_targets() {
    static constexpr const Target* TARGETS[] = {
        &ADMISSION,  &CHAIN_FILES, &CHAT,  &FOLDER,  &HANDSHAKE, &LAB,          &LINK_RECORDS, &LISTENER, &MIX_ADS,
        &MIX_PACKET, &NOTE,        &PROOF, &RECORDS, &SEAL,      &SECRET_FILES, &SYNC,         &TEXT,     &TYPED_TEXT};
    return TARGETS;
}

}  // namespace kov::fuzz
