#include <gtest/gtest.h>

#include "base/panic.h"
#include "hash/blake2s.h"
#include "hash/keccak.h"
#include "platform/cpu.h"
#include "support/data.h"

namespace kov::hash {
namespace {

using test::counting_bytes;

/// Past the second block boundary of every function.
constexpr size_t LENGTHS = 350;

struct Function {
    const char* name;
    std::optional<SpongeKind> kind;  ///< Nothing for BLAKE2s.
    size_t output_size;
    /// From Python's hashlib: the BLAKE2s of the outputs for counting_bytes(0) to counting_bytes(LENGTHS - 1).
    const char* all_outputs;

    Bytes operator()(ByteView first, ByteView second = {}) const {
        if (!kind) return to_bytes(Blake2s().update(first).update(second).finish());
        Sponge sponge(*kind);
        Bytes output(output_size);
        sponge.absorb(first).absorb(second).squeeze(ByteSpan(output).first(7));
        sponge.squeeze(ByteSpan(output).subspan(7));
        return output;
    }

    Bytes many(size_t count, ByteView messages) const {
        Bytes outputs(count * output_size);
        if (kind) {
            sponge_many(*kind, count, messages, outputs);
        } else {
            blake2s_many(messages, {reinterpret_cast<Bytes32*>(outputs.data()), count});
        }
        return outputs;
    }
};

const Function FUNCTIONS[] = {
    {"BLAKE2s", std::nullopt, 32, "a2b5286252e40d07c245c3585c85a44f06a4b34a62b01c6ea29c6b2622e75310"},
    {"SHA3-256", SHA3_256, 32, "1c775772d3cff305ddac74334c17fe311c592243916be9df30c2f6830c654cab"},
    {"SHA3-512", SHA3_512, 64, "9a3e4d0783cb270c690c7e89d265736d6d1734c45a2d9108cee0c4bba5feb71f"},
    {"SHAKE128", SHAKE128, 341, "8f029aea97785f6a05b9f86eca72d77aaf8a5ccbe7c98c15d1c118cb1712b340"},
    {"SHAKE256", SHAKE256, 277, "61db10f5b2d18a80157a53d0ebac7a4c7f6cff73d089dda7e96c6e00fbca5f5a"},
};

TEST(Hash, AgreesWithAnotherLibraryAtEveryLengthInEveryVariant) {
    for (const auto isa : platform::supported_isas()) {
        const platform::ScopedIsa scoped(isa);
        for (const Function& function : FUNCTIONS) {
            Blake2s outputs;
            for (size_t length = 0; length < LENGTHS; ++length) {
                const Bytes message = counting_bytes(length);
                outputs.update(function(ByteView(message).first(length / 3), ByteView(message).subspan(length / 3)));
            }
            EXPECT_EQ(to_hex(outputs.finish()), function.all_outputs) << function.name << " " << isa_name(isa);
        }
    }
}

TEST(Hash, EveryLaneAgreesWithOneMessageAtATime) {
    constexpr size_t COUNT = 19;  // Fills the widest vector once and leaves a partial one.
    for (const auto isa : platform::supported_isas()) {
        const platform::ScopedIsa scoped(isa);
        for (const Function& function : FUNCTIONS) {
            for (size_t length = 0; length < LENGTHS; ++length) {
                const Bytes messages = counting_bytes(COUNT * length);
                Bytes expected;
                for (size_t i = 0; i < COUNT; ++i)
                    append(expected, function(ByteView(messages).subspan(i * length, length)));
                ASSERT_EQ(function.many(COUNT, messages), expected)
                    << function.name << " " << isa_name(isa) << " " << length;
            }
        }
    }
}

TEST(Hash, OneBlockOfKeccak256IsKeccak256) {
    for (size_t length = 0; length <= KECCAK_256_BLOCK_MESSAGE; ++length) {
        const Bytes message = counting_bytes(length);
        ASSERT_EQ(keccak256_of_public_block(message), keccak256(message)) << length;
    }
    EXPECT_THROW(keccak256_of_public_block(counting_bytes(KECCAK_256_BLOCK_MESSAGE + 1)), Panic);
}

TEST(Hash, Keccak256HasTheOlderPadding) {
    EXPECT_EQ(to_hex(keccak256({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    EXPECT_EQ(to_hex(keccak256(bytes_of("abc"))), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
}

}  // namespace
}  // namespace kov::hash
