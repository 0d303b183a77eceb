#include "format/crc.h"

#include <array>

#include "format/bytes.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define FMT_CRC_CARRYLESS 1
#endif

namespace fmt {
namespace {

// Slicing-by-16 tables: table 0 is the standard reflected table, each further
// table advances the CRC by one more zero byte. Sixteen bytes a step read a
// store's blocks about a third faster than eight.
struct CrcTables {
    std::array<std::array<uint32_t, 256>, 16> t{};
    CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (int k = 1; k < 16; ++k)
            for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

#ifdef FMT_CRC_CARRYLESS
// Carry-less multiplication folds 64 bytes a step, about ten times the
// tables' speed: every block of an item read and of a save is checked.
// Folding after Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ"; the constants are powers of x modulo the reflected polynomial
// (x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32), x^64), then the
// polynomial itself and its Barrett quotient, bit-reflected.
bool HasCarrylessMultiply() {
    // Leaf 1: ECX bit 1 PCLMULQDQ, EDX bit 26 SSE2.
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 1)) != 0 && (d & (1u << 26)) != 0;
}

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// length: at least 64, a multiple of 16.
__attribute__((target("pclmul,sse2"))) uint32_t Crc32Carryless(const uint8_t* data, size_t length, uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x1C6E41596ll, 0x154442BD4ll);
    const __m128i k3k4 = _mm_set_epi64x(0x0CCAA009Ell, 0x1751997D0ll);
    const __m128i k5 = _mm_set_epi64x(0, 0x163CD6124ll);
    const __m128i polyMu = _mm_set_epi64x(0x1F7011641ll, 0x1DB710641ll);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16), x3 = Load(data + 32), x4 = Load(data + 48);
    data += 64;
    length -= 64;
    for (; length >= 64; data += 64, length -= 64) {
        x1 = Fold(x1, k1k2, Load(data));
        x2 = Fold(x2, k1k2, Load(data + 16));
        x3 = Fold(x3, k1k2, Load(data + 32));
        x4 = Fold(x4, k1k2, Load(data + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; length >= 16; data += 16, length -= 16) x1 = Fold(x1, k3k4, Load(data));

    // 128 bits to 64 (with 32 zero bits appended), to 32, then Barrett.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k3k4, x1, 0x01));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polyMu, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), polyMu, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}
#endif

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc) {
#ifdef FMT_CRC_CARRYLESS
    static const bool carryless = HasCarrylessMultiply();
    if (carryless && length >= 64) {
        const size_t folded = length & ~size_t(15);
        crc = Crc32Carryless(data, folded, crc);
        data += folded;
        length -= folded;
    }
#endif
    const auto& t = Tables().t;
    while (length >= 16) {
        const uint32_t a = crc ^ LoadLe32(data);
        const uint32_t b = LoadLe32(data + 4);
        const uint32_t c = LoadLe32(data + 8);
        const uint32_t d = LoadLe32(data + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        data += 16;
        length -= 16;
    }
    while (length--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace fmt
