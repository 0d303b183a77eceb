// The export's texts and small rules: the item writer's date text, the file
// and display names of a new store, the attachment name check, the mail's
// sender and recipients texts, the dialog's destination text, the routing of
// items by class, the folder-node search and the body file read.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "export/AttachmentFiles.h"
#include "export/ExportDate.h"
#include "export/ExportSetup.h"
#include "export/ItemExporters.h"
#include "export/MailExport.h"
#include "export/SaveLosses.h"
#include "export/SaveWorker.h"
#include "export/ExportState.h"
#include "reader/ndb.h"

namespace {

// Builds the file time of a UTC calendar time. SystemTimeToFileTime ignores the day-of-week field,
// so it is left 0. A failed conversion fails the test and returns a zero time.
FILETIME StoredTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, ms};
    FILETIME ft = {};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return ft;
}

// Wraps ExportDateText so its results compare as std::wstring; Text does the same for any CString.
std::wstring DateOf(const FILETIME& ft) { return std::wstring(ExportDateText(ft).GetString()); }

std::wstring Text(const CString& s) { return std::wstring(s.GetString()); }

}  // namespace

// The machine runs in UTC here, so the fixed shift of 5 h 30 min is all
// that moves the time.
TEST(ExportDateText, ShiftsByFiveAndAHalfHoursAndPadsOnlyHourAndMinute) {
    // 13:05:59.500 plus 5:30 is 18:35:59.500. Seconds and milliseconds are dropped, and the hour
    // stays on the 24-hour clock while PM is still appended.
    EXPECT_EQ(DateOf(StoredTime(2012, 12, 15, 13, 5, 59, 500)), L"12/15/2012 18:35 PM");
    // 20:00 plus 5:30 passes midnight, so day, month and year all roll over to 1/1/2013, and the
    // hour is padded to 01.
    EXPECT_EQ(DateOf(StoredTime(2012, 12, 31, 20, 0, 0, 0)), L"1/1/2013 01:30 AM");
    EXPECT_EQ(DateOf(StoredTime(2012, 6, 5, 4, 30, 0, 0)), L"6/5/2012 10:00 AM");
    // Milliseconds from 991 carry a second: 09:07:30.992 becomes 09:07:31 before the shift.
    EXPECT_EQ(DateOf(StoredTime(2012, 6, 5, 9, 7, 30, 992)), L"6/5/2012 14:37 PM");
    // 06:29:59.991 carries to 06:30:00, which the shift makes exactly 12:00, shown as PM.
    EXPECT_EQ(DateOf(StoredTime(2012, 6, 5, 6, 29, 59, 991)), L"6/5/2012 12:00 PM");
    // 990 does not carry, so 06:29:59 becomes 11:59:59 and the seconds are dropped: 11:59 AM.
    EXPECT_EQ(DateOf(StoredTime(2012, 6, 5, 6, 29, 59, 990)), L"6/5/2012 11:59 AM");
    // FormatExportDateText takes month, day, year, hour and minute in that order; only hour and
    // minute get a leading zero.
    EXPECT_EQ(Text(FormatExportDateText(7, 4, 2020, 9, 5)), L"7/4/2020 09:05 AM");
    EXPECT_EQ(Text(FormatExportDateText(7, 4, 2020, 12, 0)), L"7/4/2020 12:00 PM");
}

TEST(ExportDateText, YearsOutsideTheCalendarRangeAreRefusedOrReplaced) {
    // Before 1900: the time value 0, shown shifted.
    EXPECT_EQ(DateOf(StoredTime(1899, 3, 1, 0, 0, 0, 0)), L"1/1/1970 05:30 AM");
    EXPECT_EQ(DateOf(StoredTime(1601, 1, 1, 0, 0, 0, 0)), L"1/1/1970 05:30 AM");
    // 1900 to 1969 and after 3000 cannot be represented: the item is not stored.
    EXPECT_THROW(DateOf(StoredTime(1900, 1, 1, 0, 0, 0, 0)), ExportDateError);
    EXPECT_THROW(DateOf(StoredTime(1969, 12, 31, 23, 59, 59, 0)), ExportDateError);
    EXPECT_THROW(DateOf(StoredTime(3001, 1, 1, 0, 0, 0, 0)), ExportDateError);
    // Midnight of 1970-01-01 is accepted, while the second before it is refused.
    EXPECT_NO_THROW(DateOf(StoredTime(1970, 1, 1, 0, 0, 0, 0)));
    // A file time beyond the calendar's conversion gives an empty text.
    FILETIME huge = {0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(DateOf(huge), L"");
}

TEST(ExportNames, TimeStampFileNameAndDisplayName) {
    SYSTEMTIME t = {2026, 12, 2, 8, 7, 5, 44, 0};
    const CString stamp = ExportTimeStamp(t);
    // Day-month-year then hour-minute-second, none padded; the third SYSTEMTIME field, day of week
    // 2, is not used, and the day is 8.
    EXPECT_EQ(Text(stamp), L"8-12-2026 7-5-44");
    // The stamp goes straight after the base name, with no separator, and before the new .pst
    // extension.
    EXPECT_EQ(Text(PstFileNameFor(L"mailbox.ost", stamp)), L"mailbox8-12-2026 7-5-44.pst");
    // Every ".ost" is replaced, in any letter case.
    EXPECT_EQ(Text(PstFileNameFor(L"MAILBOX.OST", stamp)), L"MAILBOX8-12-2026 7-5-44.pst");
    // Each of the two .ost occurrences gets its own stamp and .pst.
    EXPECT_EQ(Text(PstFileNameFor(L"a.ost.ost", stamp)), L"a8-12-2026 7-5-44.pst8-12-2026 7-5-44.pst");
}

TEST(ExportNames, DestinationTextIsCutAfterSeventyCharacters) {
    const CString seventy(std::wstring(70, L'x').c_str());
    EXPECT_EQ(Text(ShownDestination(seventy)), std::wstring(70, L'x'));
    const CString seventyOne(std::wstring(71, L'y').c_str());
    // From 71 characters the text is cut to 70 and three dots are added, 73 characters in all.
    EXPECT_EQ(Text(ShownDestination(seventyOne)), std::wstring(70, L'y') + L"...");
}

// Zero accepts a name, a negative value names the refused case and a positive value is the first
// forbidden byte itself.
TEST(CheckFileName, RefusesDeviceNamesSeparatorsAndOverlongNames) {
    // -1 covers both an empty name and one of 256 bytes or more; 255 still passes.
    EXPECT_EQ(CheckFileName(""), -1);
    EXPECT_EQ(CheckFileName("report.pdf"), 0);
    EXPECT_EQ(CheckFileName(".profile"), 0);
    EXPECT_EQ(CheckFileName("a;b.txt"), 0);
    // Device names match only as the whole part before the extension, so COMA, LPT0 and console
    // pass.
    EXPECT_EQ(CheckFileName("COMA.txt"), 0);
    EXPECT_EQ(CheckFileName("LPT0.txt"), 0);
    EXPECT_EQ(CheckFileName("console.txt"), 0);
    // The device checks ignore letter case, with or without an extension.
    EXPECT_EQ(CheckFileName("con.txt"), -4);
    EXPECT_EQ(CheckFileName("CON"), -4);
    EXPECT_EQ(CheckFileName("Aux.doc"), -3);
    EXPECT_EQ(CheckFileName("nul"), -5);
    EXPECT_EQ(CheckFileName("prn.x"), -6);
    // COM1 to COM9 map to -7 to -15 and LPT1 to LPT9 to -16 to -24, one code per digit.
    EXPECT_EQ(CheckFileName("com1.log"), -7);
    EXPECT_EQ(CheckFileName("COM9"), -15);
    EXPECT_EQ(CheckFileName("lpt1"), -16);
    EXPECT_EQ(CheckFileName("LPT9"), -24);
    // clock$ is refused as a device name with code -2.
    EXPECT_EQ(CheckFileName("clock$.txt"), -2);
    // A name of dots only, two or more, returns '.', while a leading dot before other characters
    // passes.
    EXPECT_EQ(CheckFileName("..."), '.');
    EXPECT_EQ(CheckFileName(".."), '.');
    EXPECT_EQ(CheckFileName("a:b"), ':');
    // A separator or colon anywhere in the name returns that byte.
    EXPECT_EQ(CheckFileName("..\\evil"), '\\');
    EXPECT_EQ(CheckFileName("dir/evil"), '/');
    EXPECT_EQ(CheckFileName("C:evil"), ':');
    EXPECT_EQ(CheckFileName("tab\there"), '\t');
    EXPECT_EQ(CheckFileName("what?<"), '?');   // the first offending byte decides
    EXPECT_EQ(CheckFileName(std::string(255, 'n').c_str()), 0);
    EXPECT_EQ(CheckFileName(std::string(256, 'n').c_str()), -1);
    EXPECT_EQ(CheckFileName(std::string(300, 'n').c_str()), -1);
    EXPECT_EQ(CheckFileName("\xE9t\xE9.txt"), 0);   // bytes from 0x7F up are usable
}

TEST(MailTexts, SenderFromNameAndAddress) {
    const CString n = L"Ann", a = L"ann@example.com", plain = L"EX-ANN", atFirst = L"@host";
    // The sender is the name followed by the address in angle brackets when the address holds an
    // '@', even at its first position.
    EXPECT_EQ(Text(MailSenderText(&n, &a)), L"Ann<ann@example.com>");
    EXPECT_EQ(Text(MailSenderText(nullptr, &a)), L"<ann@example.com>");
    // An address without '@' is dropped and the name itself is bracketed; with no name as well the
    // text is empty.
    EXPECT_EQ(Text(MailSenderText(&n, &plain)), L"<Ann>");
    EXPECT_EQ(Text(MailSenderText(nullptr, &plain)), L"");
    // A missing address leaves the name alone, without brackets.
    EXPECT_EQ(Text(MailSenderText(&n, nullptr)), L"Ann");
    EXPECT_EQ(Text(MailSenderText(&n, &atFirst)), L"Ann<@host>");
}

TEST(MailTexts, RecipientsCutBeforeTheExchangePathAndAddressAppended) {
    const CString t = L"Bob</O=ORG/OU=X", r = L"bob@example.com", rAtFirst = L"@example.com",
                  tAtStart = L"</O=ORG";
    // The display text is cut where '</' begins, and an address with '@' after its first character
    // is appended in brackets.
    EXPECT_EQ(Text(MailRecipientsText(&t, &r)), L"Bob<bob@example.com>");
    // Unlike the sender text, an address whose '@' is its first character is not appended.
    EXPECT_EQ(Text(MailRecipientsText(&t, &rAtFirst)), L"Bob");
    // A '</' at position 0 does not cut, so the whole text stays.
    EXPECT_EQ(Text(MailRecipientsText(&tAtStart, nullptr)), L"</O=ORG");
    EXPECT_EQ(Text(MailRecipientsText(nullptr, &r)), L"<bob@example.com>");
    EXPECT_EQ(Text(MailRecipientsText(nullptr, nullptr)), L"");
}

TEST(ItemRoutes, ClassDecidesTheExporterExactlyAndInOrder) {
    ItemRecord record = {};
    MessageDetail message = {};
    JournalDetail journal = {};
    FolderCounts counts = {};
    // Only the class is changed per call, so each check also sees every field set by the steps
    // before it.
    auto route = [&](const char* cls) {
        record.szClass = const_cast<char*>(cls);
        return RouteForItem(record);
    };
    // A null class is skipped here, while pMessage is null; with a class and no message detail the
    // route is NotCounted instead.
    EXPECT_EQ(route(nullptr), ItemRoute::Skip);
    record.pMessage = &message;
    EXPECT_EQ(route("IPM.Note"), ItemRoute::Mail);
    EXPECT_EQ(route("IPM.Task"), ItemRoute::Task);
    EXPECT_EQ(route("IPM.TASK"), ItemRoute::Mail);   // case matters: falls through to mail
    EXPECT_EQ(route("IPM.StickyNote"), ItemRoute::StickyNote);
    EXPECT_EQ(route("IPF.StickyNote"), ItemRoute::StickyNote);
    // IPM.Activity routes to Journal while pJournal is still null.
    EXPECT_EQ(route("IPM.Activity"), ItemRoute::Journal);
    record.pJournal = &journal;
    // Once pJournal is set, any class not caught by the task test goes to Journal.
    EXPECT_EQ(route("IPM.Note"), ItemRoute::Journal);
    EXPECT_EQ(route("IPM.Task"), ItemRoute::Task);   // the task test comes first
    record.pJournal = nullptr;
    // The kind splits appointments: a meeting request is only counted.
    record.nKind = kItemKindAppointment;
    EXPECT_EQ(route("IPM.Appointment"), ItemRoute::Appointment);
    record.nKind = kItemKindMeetingRequest;
    EXPECT_EQ(route("IPM.Appointment"), ItemRoute::CountOnly);
    EXPECT_EQ(route("IPM.Contact"), ItemRoute::Contact);
    // Message flags 9 make a contact CountOnly, and flags 0x49 below make even a note Skip.
    record.nMessageFlags = 9;
    EXPECT_EQ(route("IPM.Contact"), ItemRoute::CountOnly);
    record.nMessageFlags = 0x49;
    EXPECT_EQ(route("IPM.Note"), ItemRoute::Skip);
    record.nMessageFlags = 0;
    // Without a message detail a classed item is NotCounted, and a folder count block makes it
    // Skip.
    record.pMessage = nullptr;
    EXPECT_EQ(route("IPM.Note"), ItemRoute::NotCounted);
    record.pFolderCounts = &counts;
    EXPECT_EQ(route("IPF.Note"), ItemRoute::Skip);
    // Resets the class so the record no longer points at a literal.
    record.szClass = nullptr;
}

TEST(FolderNodeSearch, DepthFirstFromTheStartNodeWithSignExtendedIds) {
    // root1 -> (a -> (a1), b), root2; ids chosen to test the sign extension.
    NodeEntry root1, a, a1, b, root2, negative;
    root1.nodeId = 0x8022;
    a.nodeId = 0x8042;
    a1.nodeId = 0x8062;
    b.nodeId = 0x8082;
    root2.nodeId = 0x80A2;
    // Only the low 32 bits, 0x80000002 as a signed int, are searched for; finding this node shows
    // the id is sign-extended to 64 bits before comparing.
    negative.nodeId = 0xFFFFFFFF80000002ULL;
    root1.pFirstChild = &a;
    a.pFirstChild = &a1;
    a.pNextSibling = &b;
    root1.pNextSibling = &root2;
    root2.pNextSibling = &negative;

    // Each node is reached from root1 through first children and next siblings, and each find sets
    // g_bNodeFound, which is cleared beforehand.
    for (NodeEntry* wanted : {&root1, &a, &a1, &b, &root2}) {
        g_bNodeFound = FALSE;
        EXPECT_EQ(FindFolderNodeById(static_cast<int32_t>(wanted->nodeId), &root1), wanted);
        EXPECT_TRUE(g_bNodeFound);
    }
    g_bNodeFound = FALSE;
    EXPECT_EQ(FindFolderNodeById(static_cast<int32_t>(0x80000002u), &root1), &negative);
    g_bNodeFound = FALSE;
    // An id held by no node gives null and leaves g_bNodeFound FALSE.
    EXPECT_EQ(FindFolderNodeById(0x1234, &root1), nullptr);
    EXPECT_FALSE(g_bNodeFound);
    // The search starts at the start node: nodes before it are not found.
    EXPECT_EQ(FindFolderNodeById(static_cast<int32_t>(root1.nodeId), &root2), nullptr);
    // Clears the global so later tests start from FALSE.
    g_bNodeFound = FALSE;
}

TEST(ReadFileAndDelete, ReadsTheWholeFileWithATerminatorAndDeletesIt) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"export_read_delete.bin";
    // Sizes cover empty, one byte and both sides of 8192.
    for (DWORD size : {0u, 1u, 8192u, 8193u, 20000u}) {
        std::vector<uint8_t> bytes(size);
        // i * 7 + 1 gives the bytes position-dependent values, so shifted or reordered data fails
        // the comparison.
        for (DWORD i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (size) WriteFile(h, bytes.data(), size, &written, nullptr);
        CloseHandle(h);

        // The result is one allocation holding the data plus one zero byte after it, released with
        // std::free.
        uint8_t* block = ReadFileAndDelete(CString(path.c_str()));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(std::vector<uint8_t>(block, block + size), bytes) << size;
        EXPECT_EQ(block[size], 0) << size;
        std::free(block);
        // The file must be gone after the read, even for size 0.
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted, size " << size;
    }
    EXPECT_EQ(ReadFileAndDelete(CString(path.c_str())), nullptr);   // no file
}

// What a stored item of a damaged store lacks is counted by kind, and each
// reason gets a line of its own with what it counts; one reason alone keeps
// the short form.
TEST(SaveLosses, EveryKindOfLossKeepsItsOwnReason) {
    // g_saveLosses is global, so each part starts with Clear and the test ends with one.
    g_saveLosses.Clear();
    AttachmentNode unreadable = {}, fine = {};
    unreadable.bUnreadable = 1;
    unreadable.pNext = &fine;
    ItemRecord record = {};
    record.pAttachments = &unreadable;
    record.nPartsLost = 2;   // the attachment and one other part
    record.nBlocksDamaged = 3;
    ItemOutcome stored;
    // The unreadable attachment counts once as an attachment and is taken out of nPartsLost,
    // leaving 1 other part. The 3 damaged blocks count as one damaged item, and a stored item adds
    // nothing to items.
    stored.AddWhatTheRecordLacks(record);
    g_saveLosses.Count(stored);
    EXPECT_EQ(g_saveLosses.attachments, 1);
    EXPECT_EQ(g_saveLosses.parts, 1);
    EXPECT_EQ(g_saveLosses.damaged, 1);
    EXPECT_EQ(g_saveLosses.items, 0);

    // Items adds 4 lost items under the system text for ERROR_DISK_FULL, and Item adds one with
    // its own reason, so 5 items are totalled.
    g_saveLosses.Items(4, ERROR_DISK_FULL, CString());
    g_saveLosses.Item(0, L"refused");
    // The totals come first, then one line per reason with what it counted: attachments and parts,
    // damaged items, then the reasons given to Items and Item.
    EXPECT_EQ(Text(g_saveLosses.Summary()),
              L"5 items, 1 attachment and 1 other part of an item were not saved.\r\n"
              L"1 item was saved with damaged parts.\r\n"
              L"1 attachment and 1 other part of an item: Parts of items cannot be read from the store being saved.\r\n"
              L"1 item saved with damaged parts: The store being saved is damaged here.\r\n"
              L"4 items: " + Text(SystemErrorText(ERROR_DISK_FULL)) + L"\r\n"
              L"1 item: refused");

    g_saveLosses.Clear();
    record = ItemRecord{};
    record.nBlocksDamaged = 1;
    stored = ItemOutcome();
    stored.AddWhatTheRecordLacks(record);
    g_saveLosses.Count(stored);
    // With a single reason, the total is followed by "Reason:" and the text, with no count of its
    // own.
    EXPECT_EQ(Text(g_saveLosses.Summary()),
              L"1 item was saved with damaged parts.\r\nReason: The store being saved is damaged here.");
    // A lost item counts as one item, whatever it lacked.
    g_saveLosses.Clear();
    ItemOutcome lost = ItemOutcome::Refused(L"refused");
    // The damaged blocks of a refused item add no damaged-parts line.
    lost.AddWhatTheRecordLacks(record);
    g_saveLosses.Count(lost);
    EXPECT_EQ(Text(g_saveLosses.Summary()), L"1 item was not saved.\r\nReason: refused");
    g_saveLosses.Clear();
}
