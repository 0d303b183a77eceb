// Format constants against the published check values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/bytes.h"
#include "format/crc.h"
#include "format/crypt.h"

namespace {

// Crc32 called without a running value starts from zero, so an empty buffer, even a null one,
// gives zero, and these check values hold for that start only.
TEST(FormatCrc, PublishedCheckValues) {
    const char* digits = "123456789";
    EXPECT_EQ(fmt::Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0x2DFD2D88u);
    EXPECT_EQ(fmt::Crc32(nullptr, 0), 0u);
    const uint8_t a = 'a';
    EXPECT_EQ(fmt::Crc32(&a, 1), 0x3AB551CEu);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(fmt::Crc32(all.data(), all.size()), 0x2493092Bu);
}

TEST(FormatCrc, RunningCrcEqualsOneShot) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint32_t whole = fmt::Crc32(data.data(), data.size());
    // Passing each chunk's result back as the third argument continues the CRC: 1000 bytes in
    // chunks of 13 (76 full chunks, then 12 bytes) must give the one-shot value.
    uint32_t crc = 0;
    for (size_t i = 0; i < data.size(); i += 13)
        crc = fmt::Crc32(data.data() + i, std::min<size_t>(13, data.size() - i), crc);
    EXPECT_EQ(crc, whole);
}

// Long runs take another path than short ones: every length around its
// steps, at every alignment, from any running value, agrees with the CRC
// computed bit by bit.
TEST(FormatCrc, EveryLengthAndAlignmentAgreesWithBitwiseCrc) {
    std::vector<uint8_t> data(400);
    // Adding i >> 3 breaks the 256-byte period of i * 131, so no two windows of the buffer hold
    // the same bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
    auto bitwise = [](const uint8_t* p, size_t n, uint32_t crc) {
        while (n--) {
            crc ^= *p++;
            // One bit at a time, with no inversion before or after, so the start value is used
            // exactly as given, as Crc32's third argument is.
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return crc;
    };
    // Offsets 0 to 3 put the first byte at each position within a 4-byte word; lengths run from 0
    // to the end of the buffer.
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t length = 0; length + offset <= data.size(); ++length) {
            // The start value changes with the length and wraps in 32 bits; length 0 starts from
            // 0.
            const uint32_t start = static_cast<uint32_t>(length * 0x9E3779B9u);
            ASSERT_EQ(fmt::Crc32(data.data() + offset, length, start), bitwise(data.data() + offset, length, start))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST(FormatSignature, MatchesStoredPageSignature) {
    EXPECT_EQ(fmt::ComputeSig(0x000C7E00, 0x00021EBC), 0x60B2);
    // Bits above 31 do not count.
    EXPECT_EQ(fmt::ComputeSig(0x1000C7E00ull, 0x00021EBC), 0x60B2);
}

// The first two tables undo each other and the third undoes itself, so each one is a permutation
// of the 256 byte values.
TEST(FormatCrypt, TablesAreInversePermutations) {
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(fmt::kCryptI[fmt::kCryptR[x]], x);
        EXPECT_EQ(fmt::kCryptS[fmt::kCryptS[x]], x);
    }
}

TEST(FormatCrypt, PublishedSamples) {
    const char* plain = "Hello, PST!";
    std::vector<uint8_t> buf(plain, plain + std::strlen(plain));
    fmt::PermuteEncode(buf.data(), buf.size());
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x07, 0xea, 0xfd, 0xfd, 0x86, 0xd8, 0x4c, 0x8f, 0x0f, 0x63, 0x7d}));
    fmt::PermuteDecode(buf.data(), buf.size());
    EXPECT_EQ(std::string(buf.begin(), buf.end()), plain);

    // buf holds the plain text again here; coding twice with the same key must restore it.
    fmt::CyclicCode(buf.data(), buf.size(), 4);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xf1, 0x2f, 0xab, 0x7e, 0xd5, 0xc7, 0xfd, 0x96, 0x59, 0xe7, 0xee}));
    fmt::CyclicCode(buf.data(), buf.size(), 4);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), plain);
}

TEST(FormatBytes, ViewRefusesReadsPastTheEnd) {
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    fmt::ByteView v(data, sizeof(data));
    // Bytes 2 to 5 read little-endian give 0x06050403; U32(3) would need byte 6 and U64(0) eight
    // bytes, so both give 0 rather than a partial value.
    EXPECT_EQ(v.U32(2), 0x06050403u);
    EXPECT_EQ(v.U32(3), 0u);
    EXPECT_EQ(v.U64(0), 0u);
    // A range that ends exactly at the view's end is accepted, one that ends a byte past it is
    // not, and one whose end would wrap around size_t is refused.
    EXPECT_FALSE(v.Has(7, 0));
    EXPECT_TRUE(v.Has(6, 0));
    EXPECT_FALSE(v.Has(1, SIZE_MAX));
    // Bytes 4 to 7 of a 6-byte view: the slice is empty, not cut down to the 2 bytes there are.
    EXPECT_EQ(v.Slice(4, 4).size(), 0u);
    const uint8_t forty[8] = {0x00, 0x10, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0xCC};
    // Five bytes little-endian, 00 10 00 00 01, give 0x100001000; the bytes after the fifth are
    // not read.
    EXPECT_EQ(fmt::LoadLe40(forty), 0x100001000ull);
}

}  // namespace
