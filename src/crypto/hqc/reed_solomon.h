#pragma once

#include <cstddef>

#include "base/bytes.h"

/// HQC's outer code: the [56, 24] Reed-Solomon code over GF(2^8) modulo 0x11D. Both directions run in constant time.
namespace kov::crypto::hqc {

constexpr size_t MESSAGE_BYTES = 24;
constexpr size_t OUTER_CODEWORD_BYTES = 56;
constexpr size_t CORRECTABLE_BYTES = (OUTER_CODEWORD_BYTES - MESSAGE_BYTES) / 2;

using Message = ByteArray<MESSAGE_BYTES>;

/// The check bytes, then the message.
using OuterCodeword = ByteArray<OUTER_CODEWORD_BYTES>;

OuterCodeword reed_solomon_encode(const Message& message);

/// Corrects up to `CORRECTABLE_BYTES` wrong bytes. With more it returns some other message, and does not say so.
Message reed_solomon_decode(const OuterCodeword& received);

}  // namespace kov::crypto::hqc
