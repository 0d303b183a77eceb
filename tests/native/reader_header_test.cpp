// The store file and its header: real samples of both variants and made-up
// headers for the edge cases.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <climits>
#include <unistd.h>
#endif

#include "format/bytes.h"
#include "format/layout.h"
#include "reader/store_context.h"
#include "support/temp_file.h"

using testing_support::SamplePathW;
using testing_support::TempFile;

namespace {

// The values one sample's header must yield: formatVersion, bUnicode (an int, like the context
// field) and cryptMethod.
struct SampleHeader {
    const char* file;
    uint8_t version;
    int unicode;
    uint8_t crypt;
};

class ReaderHeaderSample : public ::testing::TestWithParam<SampleHeader> {};

TEST_P(ReaderHeaderSample, ReadsVariantAndCryptMethod) {
    const SampleHeader& s = GetParam();
    // Read before the store is opened: the open holds the file exclusively.
    const auto bytes = testing_support::ReadWholeFile(testing_support::SamplePath(s.file));
    ASSERT_GT(bytes.size(), 1024u);
    StoreContext ctx;
    // OpenStore returns 0 when the store opens and -1 when it cannot; the tests below depend on
    // both values.
    ASSERT_EQ(CFile64::OpenStore(&ctx, SamplePathW(s.file)), 0) << s.file;
    EXPECT_EQ(ctx.formatVersion, s.version);
    EXPECT_EQ(ctx.bUnicode, s.unicode);
    EXPECT_EQ(ctx.cryptMethod, s.crypt);
    // Both roots lie inside the file, on a page boundary.
    ASSERT_LE(ctx.bbtRootOffset + 512, bytes.size());
    ASSERT_LE(ctx.nbtRootOffset + 512, bytes.size());
    EXPECT_EQ(ctx.bbtRootOffset % 512, 0u);
    EXPECT_NE(ctx.bbtRootBid, 0u);
    EXPECT_NE(ctx.nbtRootBid, 0u);
    // The trailer of each root page names the root's block id.
    const size_t trailerBid = s.unicode ? fmt::unicode::kPageTrailer_bid : fmt::ansi::kPageTrailer_bid;
    // A Unicode page trailer stores a 64-bit block id and an ANSI one a 32-bit id, so the stored
    // id is widened before it is compared.
    const uint64_t bbtBid = s.unicode ? fmt::LoadLe64(&bytes[ctx.bbtRootOffset + trailerBid])
                                      : fmt::LoadLe32(&bytes[ctx.bbtRootOffset + trailerBid]);
    EXPECT_EQ(bbtBid, ctx.bbtRootBid);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ReaderHeaderSample,
    ::testing::Values(SampleHeader{"ansi-tiny-calendar.pst", 14, 0, 1},
                      SampleHeader{"ansi-outlook97-mail.pst", 14, 0, 1},
                      SampleHeader{"unicode-crypt-none.pst", 23, 1, 0},
                      SampleHeader{"unicode-crypt-high.pst", 23, 1, 2},
                      SampleHeader{"ost-unicode-sample.ost", 23, 1, 1},
                      SampleHeader{"unicode-enron-mail.pst", 23, 1, 1}),
    [](const ::testing::TestParamInfo<SampleHeader>& info) {
        // Test names may hold only letters, digits and underscores, so "ansi-tiny-calendar.pst"
        // becomes "ansi_tiny_calendar_pst".
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Only the magic, the client magic and the version are set; every other field is zero, so roots
// and crypt method stay zero unless a test writes them.
std::vector<uint8_t> UnicodeHeader() {
    std::vector<uint8_t> h(fmt::unicode::kHeaderSize, 0);
    fmt::StoreLe32(&h[0], fmt::kHeaderMagic);
    fmt::StoreLe16(&h[fmt::kHeader_wMagicClient], fmt::kMagicClientOst);
    fmt::StoreLe16(&h[fmt::kHeader_wVer], fmt::kVersionUnicode);
    return h;
}

// The ANSI header gets the magic and the version only; its client magic field is left at zero.
std::vector<uint8_t> AnsiHeader() {
    std::vector<uint8_t> h(fmt::ansi::kHeaderSize, 0);
    fmt::StoreLe32(&h[0], fmt::kHeaderMagic);
    fmt::StoreLe16(&h[fmt::kHeader_wVer], fmt::kVersionAnsi);
    return h;
}

TEST(ReaderHeader, UnicodeOffsetTakesFifthByteAndIgnoresTheRest) {
    auto h = UnicodeHeader();
    // 0x01_2345_6000 with junk in bytes 5..7 of the 8-byte field.
    const uint8_t ib[8] = {0x00, 0x60, 0x45, 0x23, 0x01, 0xFF, 0xEE, 0xDD};
    // The low five bytes, 00 60 45 23 01, read little-endian give 0x0123456000, the offset
    // expected below.
    std::copy(ib, ib + 8, &h[fmt::unicode::kRoot_brefBbt_ib]);
    fmt::StoreLe64(&h[fmt::unicode::kRoot_brefBbt_bid], 0x1234567890ull);
    fmt::StoreLe64(&h[fmt::unicode::kRoot_brefNbt_bid], 0x42);
    h[fmt::unicode::kHeader_bCryptMethod] = 2;
    TempFile f(h);
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(ctx.bbtRootOffset, 0x0123456000ull);
    EXPECT_EQ(ctx.bbtRootBid, 0x1234567890ull);
    EXPECT_EQ(ctx.nbtRootBid, 0x42u);
    EXPECT_EQ(ctx.cryptMethod, 2);
    EXPECT_EQ(ctx.bUnicode, 1);
}

TEST(ReaderHeader, AnsiOffsetWithTopBitIsWidenedAsNegative) {
    auto h = AnsiHeader();
    // The 32-bit ANSI offset is sign-extended: 0x80000200 has its top bit set and becomes
    // 0xFFFFFFFF80000200, while 0x4400 is unchanged.
    fmt::StoreLe32(&h[fmt::ansi::kRoot_brefNbt_ib], 0x80000200u);
    fmt::StoreLe32(&h[fmt::ansi::kRoot_brefBbt_ib], 0x00004400u);
    fmt::StoreLe32(&h[fmt::ansi::kRoot_brefBbt_bid], 0xFFFFFFF0u);
    h[fmt::ansi::kHeader_bCryptMethod] = 1;
    TempFile f(h);
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(ctx.nbtRootOffset, 0xFFFFFFFF80000200ull);
    EXPECT_EQ(ctx.bbtRootOffset, 0x4400u);
    EXPECT_EQ(ctx.bbtRootBid, 0xFFFFFFF0u);  // zero-extended, not sign-extended
    EXPECT_EQ(ctx.cryptMethod, 1);
    EXPECT_EQ(ctx.bUnicode, 0);
}

// Version byte 15 is read as an ANSI store and recorded in the global g_nAnsiVersion, which the
// test sets back afterwards so later tests see the usual ANSI version.
TEST(ReaderHeader, VersionFifteenBecomesTheAnsiVersion) {
    auto h = AnsiHeader();
    h[fmt::kHeader_wVer] = 15;
    TempFile f(h);
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(g_nAnsiVersion, 15);
    EXPECT_EQ(ctx.bUnicode, 0);
    g_nAnsiVersion = fmt::kVersionAnsi;
}

// Version 36 is kept in formatVersion, but the roots and the crypt method are left at zero even
// though the header sets them.
TEST(ReaderHeader, UnknownVersionLeavesRootsAndCryptAtZero) {
    auto h = UnicodeHeader();
    h[fmt::kHeader_wVer] = 36;
    fmt::StoreLe64(&h[fmt::unicode::kRoot_brefBbt_ib], 0x4400);
    h[fmt::unicode::kHeader_bCryptMethod] = 1;
    TempFile f(h);
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(ctx.formatVersion, 36);
    EXPECT_EQ(ctx.bbtRootOffset, 0u);
    EXPECT_EQ(ctx.nbtRootOffset, 0u);
    EXPECT_EQ(ctx.cryptMethod, 0);
}

TEST(ReaderHeader, ShortFileReadsMissingBytesAsZero) {
    auto h = UnicodeHeader();
    fmt::StoreLe64(&h[fmt::unicode::kRoot_brefBbt_ib], 0x4400);
    h[fmt::unicode::kHeader_bCryptMethod] = 2;
    // The root offset lies within the first 300 bytes and the crypt method beyond them, so only
    // the crypt method falls in the missing part.
    h.resize(300);  // cuts off the crypt method and nothing before it
    TempFile f(h);
    StoreContext ctx;
    // The preset 7 shows that the missing byte is written as zero, not skipped.
    ctx.cryptMethod = 7;
    ASSERT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(ctx.bbtRootOffset, 0x4400u);
    EXPECT_EQ(ctx.cryptMethod, 0);
}

TEST(ReaderHeader, ExactlyHeaderSizedUnicodeFileOpens) {
    auto h = UnicodeHeader();
    // No bytes past the header read are present; the open needs nothing more.
    h.resize(fmt::kHeaderReadSize);
    TempFile f(h);
    StoreContext ctx;
    EXPECT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
    EXPECT_EQ(ctx.bUnicode, 1);
}

TEST(ReaderHeader, SecondOpenOfTheOtherVariantReadsItsLayout) {
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, SamplePathW("unicode-crypt-high.pst")), 0);
    EXPECT_EQ(ctx.bUnicode, 1);
    // The context's file is closed before it is reused, since an open store holds its file
    // exclusively.
    ctx.file.Close();
    ASSERT_EQ(CFile64::OpenStore(&ctx, SamplePathW("ansi-tiny-calendar.pst")), 0);
    EXPECT_EQ(ctx.bUnicode, 0);
    EXPECT_EQ(ctx.cryptMethod, 1);
    // A 32-bit bid here shows that nothing of the Unicode layout is left in the context.
    EXPECT_LT(ctx.bbtRootBid, 0x100000000ull);
}

// The header's end-of-file offset is the length of every sample; a copy that
// ended early is known to be cut.
TEST(ReaderHeader, OnlyAFileShorterThanItsHeaderSaysIsCutShort) {
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESTDATA_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".ost" && ext != ".pst") continue;
        ++samples;
        SCOPED_TRACE(entry.path().string());
        StoreContext ctx;
        ASSERT_EQ(CFile64::OpenStore(&ctx, entry.path().wstring()), 0);
        EXPECT_FALSE(ctx.IsCutShort());
        // A version the reader does not know gives no length.
        const uint8_t v = ctx.formatVersion;
        if (v != fmt::kVersionAnsi && v != fmt::kVersionAnsiAlt && v != fmt::kVersionUnicode) continue;
        EXPECT_EQ(ctx.headerFileEof, static_cast<uint64_t>(std::filesystem::file_size(entry.path())));
    }
    // At least 20 samples are required, so an empty or wrong TESTDATA_DIR cannot pass the loop
    // with nothing checked.
    EXPECT_GE(samples, 20);

    auto bytes = testing_support::ReadWholeFile(testing_support::SamplePath("ost-unicode-sample.ost"));
    ASSERT_GT(bytes.size(), 600000u);
    // 600000 bytes is less than the headerFileEof the sample's header records, so the copy reads
    // as cut short.
    bytes.resize(600000);
    TempFile cut(bytes, ".ost");
    StoreContext ctx;
    ASSERT_EQ(CFile64::OpenStore(&ctx, cut.wpath()), 0);
    EXPECT_TRUE(ctx.IsCutShort());
}

TEST(ReaderHeader, MissingFileFailsWithoutChangingTheContext) {
    StoreContext ctx;
    // The preset 9 must survive the failed open: the context is left as it was.
    ctx.cryptMethod = 9;
    EXPECT_EQ(CFile64::OpenStore(&ctx, SamplePathW("no-such-store.ost")), -1);
    EXPECT_EQ(ctx.cryptMethod, 9);
    EXPECT_FALSE(ctx.file.IsOpen());
}

TEST(ReaderHeader, FileHeldByAnotherOpenCannotBeOpened) {
    TempFile f(UnicodeHeader());
    CFile64 holder;
    // CFile64::Open returns 1 on success, unlike OpenStore's 0.
    ASSERT_EQ(holder.Open(f.wpath()), 1);
    StoreContext ctx;
    // The same context is refused while another handle holds the file, then opens once that handle
    // is closed.
    EXPECT_EQ(CFile64::OpenStore(&ctx, f.wpath()), -1);
    holder.Close();
    EXPECT_EQ(CFile64::OpenStore(&ctx, f.wpath()), 0);
}

TEST(ReaderStoreFile, ShortReadReturnsTheCountAndReadPastEndReturnsZero) {
    TempFile f(std::vector<uint8_t>(100, 0xAB));
    CFile64 file;
    ASSERT_EQ(file.Open(f.wpath()), 1);
    uint8_t buf[64];
    // From offset 80 in a 100-byte file, only 20 of the 64 bytes asked for exist; a read wholly
    // past the end returns 0 and raises nothing.
    EXPECT_EQ(file.ReadAt(80, buf, 64), 20u);
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_EQ(file.ReadAt(5000, buf, 64), 0u);
}

TEST(ReaderStoreFile, NegativeOffsetRaisesTheFileException) {
    TempFile f(std::vector<uint8_t>(100, 0));
    CFile64 file;
    ASSERT_EQ(file.Open(f.wpath()), 1);
    uint8_t buf[16];
    // This is the sign-extended ANSI offset from the header test above: a read at it raises
    // instead of returning 0.
    EXPECT_THROW(file.ReadAt(0xFFFFFFFF80000200ull, buf, 16), StoreFileException);
}

#ifndef _WIN32
// The descriptor the file object holds, found by the file it names.
int DescriptorOf(const std::string& path) {
    char want[PATH_MAX], got[PATH_MAX];
    if (!realpath(path.c_str(), want)) return -1;
    // Scans descriptors 3 to 1023 through /proc/self/fd and returns the first whose link resolves
    // to the same path; -1 when none does, and closing -1 then fails the assertion.
    for (int fd = 3; fd < 1024; ++fd) {
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), got, sizeof got - 1);
        if (n <= 0) continue;
        got[n] = 0;
        if (std::string(got) == want) return fd;
    }
    return -1;
}

// A handle closed behind the object's back: an explicit Close reports it, the
// destructor does not raise, in a scope or at exit (a static object).
TEST(ReaderStoreFile, HandleClosedBehindItsBackEndsWithoutRaising) {
    TempFile f(std::vector<uint8_t>(100, 0));
    {
        CFile64 file;
        ASSERT_EQ(file.Open(f.wpath()), 1);
        ASSERT_EQ(::close(DescriptorOf(f.path())), 0);
        EXPECT_THROW(file.Close(), StoreFileException);
        EXPECT_FALSE(file.IsOpen());
    }
    // The destructor alone must close the stale handle without throwing out of the scope.
    EXPECT_NO_THROW({
        CFile64 file;
        ASSERT_EQ(file.Open(f.wpath()), 1);
        ASSERT_EQ(::close(DescriptorOf(f.path())), 0);
    });
    // Runs in a child process: std::exit runs the static object's destructor, so exit code 0 shows
    // that it did not raise, while _Exit(2) skips destructors and marks a failed setup.
    EXPECT_EXIT(
        {
            static CFile64 file;
            if (file.Open(f.wpath()) != 1 || ::close(DescriptorOf(f.path())) != 0) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
