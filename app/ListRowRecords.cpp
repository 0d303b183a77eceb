/*
 * Keeps the item list's row records in a singly linked chain that is appended at a tail pointer
 * and freed all at once. CompareListRows sorts the list: ColumnRule picks, from the clicked column
 * and g_nFolderKind, which text to compare or whether to compare instants. Directed turns each
 * result round when g_chSortOrder is not 'a'. Records must outlive the list rows that refer to
 * them.
 */
#include "app/ListRowRecords.h"

#include <cstdlib>
#include <cwchar>

#include "app/AppGlobals.h"
#include "app/Prompts.h"

ListRowRecord* g_pListRowRecords = nullptr;
wchar_t g_chSortOrder = L'a';

namespace {

// Tail of the chain, so each append takes constant time; FreeListRowRecords clears it together
// with the head.
ListRowRecord* g_pLastListRowRecord = nullptr;

[[noreturn]] void OutOfMemory() {
    AppMessageBox(nullptr, L"Out Of Memory", g_szCaption, MB_SYSTEMMODAL | MB_ICONHAND);
    ::ExitProcess(0);
}

// A null text is copied as an empty string; null comes back only when malloc fails.
wchar_t* CopyText(const wchar_t* text) {
    const size_t length = text != nullptr ? wcslen(text) : 0;
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return nullptr;
    if (length != 0) wmemcpy(copy, text, length);
    copy[length] = L'\0';
    return copy;
}

int Directed(int result) { return g_chSortOrder == L'a' ? result : -result; }

// Unit by unit as unsigned 16-bit values; the shorter text is less.
int CompareTexts(const wchar_t* a, const wchar_t* b) {
    if (a == nullptr) a = L"";
    if (b == nullptr) b = L"";
    for (;; ++a, ++b) {
        const unsigned ua = static_cast<unsigned short>(*a), ub = static_cast<unsigned short>(*b);
        // Direction applies only to a difference, so equal texts give 0 either way; "ab" against
        // "abc" meets 0 against 'c' and is less.
        if (ua != ub) return Directed(ua < ub ? -1 : 1);
        if (ua == 0) return 0;
    }
}

// By the rows' instants, which order as time does (wall-clock keys repeat
// an hour where daylight saving ends); a row without a date sorts first.
int CompareDates(const ListRowRecord* a, const ListRowRecord* b) {
    const bool da = a != nullptr && a->bHasTime, db = b != nullptr && b->bHasTime;
    // A row without a date sorts first when ascending; Directed turns that round too, so with 'd'
    // it sorts last.
    if (da != db) return Directed(da ? 1 : -1);
    if (!da) return 0;
    return Directed(a->nTime < b->nTime ? -1 : a->nTime > b->nTime ? 1 : 0);
}

enum class Compare { None, Text, Date };

// Which text of the records a column sorts on, and how, by folder kind.
Compare ColumnRule(int column, int kind, int& field) {
    // Listed kinds are those from kFolderKindTask through kFolderKindMailPlain. In column 3 tasks
    // and sticky notes compare instants, and in column 4 journals and calendars do.
    const bool listed = kind >= kFolderKindTask && kind <= kFolderKindMailPlain;
    switch (column) {
    case 0: field = 0; return Compare::Text;
    case 1: field = 1; return Compare::Text;
    case 2: field = 0; return listed ? Compare::Text : Compare::None;
    case 3:
        field = 1;
        if (kind == kFolderKindTask || kind == kFolderKindStickyNote) return Compare::Date;
        return listed ? Compare::Text : Compare::None;
    case 4:
        field = 2;
        if (kind == kFolderKindJournal || kind == kFolderKindCalendar) return Compare::Date;
        return kind >= kFolderKindContact && kind <= kFolderKindMailPlain ? Compare::Text : Compare::None;
    case 5:
        field = 3;
        // Column 5 compares text 3 for every kind other than mail, listed or not.
        return kind >= kFolderKindMail && kind <= kFolderKindMailPlain ? Compare::Date : Compare::Text;
    case 6: field = 6; return Compare::Text;
    default: return Compare::None;
    }
}

}  // namespace

ListRowRecord* AddListRowRecord(const wchar_t* const texts[9], const __time64_t* pTime) {
    // calloc leaves pNext null, so the new record ends the chain.
    auto* record = static_cast<ListRowRecord*>(std::calloc(1, sizeof(ListRowRecord)));
    if (record == nullptr) OutOfMemory();
    record->bHasTime = pTime != nullptr;
    record->nTime = pTime != nullptr ? *pTime : 0;
    for (int i = 0; i < 9; ++i) {
        record->text[i] = CopyText(texts != nullptr ? texts[i] : nullptr);
        if (record->text[i] == nullptr) OutOfMemory();
    }
    if (g_pLastListRowRecord != nullptr) {
        g_pLastListRowRecord->pNext = record;
    } else {
        g_pListRowRecords = record;
    }
    g_pLastListRowRecord = record;
    return record;
}

void FreeListRowRecords() {
    for (ListRowRecord* record = g_pListRowRecords; record != nullptr;) {
        ListRowRecord* next = record->pNext;
        for (wchar_t* text : record->text) std::free(text);
        std::free(record);
        record = next;
    }
    g_pListRowRecords = nullptr;
    g_pLastListRowRecord = nullptr;
}

int CALLBACK CompareListRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamColumn) {
    const auto* row1 = reinterpret_cast<const ListRowRecord*>(lParam1);
    const auto* row2 = reinterpret_cast<const ListRowRecord*>(lParam2);
    int field = 0;
    const Compare rule = ColumnRule(static_cast<int>(lParamColumn), g_nFolderKind, field);
    // Columns without a rule give -1 for every pair.
    if (rule == Compare::None) return -1;
    // Date columns ignore field and compare the records' instants.
    if (rule == Compare::Date) return CompareDates(row1, row2);
    return CompareTexts(row1 != nullptr ? row1->text[field] : nullptr, row2 != nullptr ? row2->text[field] : nullptr);
}
