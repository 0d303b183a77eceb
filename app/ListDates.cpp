/*
 * Turns a stored FILETIME into the list's display text and sort key. StoredListTimeFields takes
 * the time's UTC calendar fields. ShownInstant turns those fields back into ticks, applying the
 * 1900 floor and the millisecond carry. ShownFields then gives the wall-clock fields of the
 * system's zone, which FormatListDateText and the key format write out. MakeListTimeTexts runs the
 * same steps inline so that it can also report the instant.
 */
#include "app/ListDates.h"

#include <cstdint>

namespace {

// Eight names, so both 0 and 7 give Sun.
const wchar_t* const kDayNames[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat", L"Sun"};

// FILETIME ticks are 100 ns; 1970-01-01 is this many seconds after 1601-01-01.
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr __time64_t kUnixEpochSeconds = 11644473600LL;

uint64_t FileTimeTicks(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FileTimeOfTicks(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

int CurrentLocalYear() {
    SYSTEMTIME now = {};
    return CurrentZoneTime(now) ? now.wYear : 0;
}

// The hour stays on the 24-hour clock and only the suffix follows it: hour 14, minute 30 gives
// "14:30 PM", and (3, 7, 3, 2012, 9, 5) gives "Wed 3/7/2012 09:05 AM".
CString FormatListDateText(int nDayOfWeek, int nDay, int nMonth, int nYear, int nHour, int nMinute) {
    CString text = nDayOfWeek >= 0 && nDayOfWeek <= 7 ? kDayNames[nDayOfWeek] : L"";
    text.AppendFormat(L" %d/%d/%d %02d:%02d", nMonth, nDay, nYear, nHour, nMinute);
    text += nHour < 12 ? L" AM" : L" PM";
    return text;
}

SYSTEMTIME StoredListTimeFields(const FILETIME& ftStored) {
    SYSTEMTIME st = {};
    if (!::FileTimeToSystemTime(&ftStored, &st)) st = SYSTEMTIME{};  // year 0: read as the time value 0
    if (st.wYear > 9999) st.wYear = static_cast<WORD>(CurrentLocalYear());
    return st;
}

namespace {

// The instant a stored time is shown as (see ShownListTimeFields); false
// for fields that make no time.
bool ShownInstant(const SYSTEMTIME& stored, uint64_t& ticks) {
    SYSTEMTIME utc = {1970, 1, 4, 1, 0, 0, 0, 0};  // a year before 1900: the time value 0
    if (stored.wYear >= 1900) utc = stored;
    utc.wMilliseconds = 0;
    FILETIME ft;
    if (!::SystemTimeToFileTime(&utc, &ft)) return false;
    // Milliseconds are dropped before the conversion, and 991 or more adds a whole second:
    // 12:00:59.995 becomes 12:01:00.
    ticks = FileTimeTicks(ft) + (stored.wMilliseconds >= 991 ? kTicksPerSecond : 0);
    return true;
}

// The instant's wall-clock fields in the system's zone.
bool ShownFields(uint64_t ticks, SYSTEMTIME& local) {
    const FILETIME ft = FileTimeOfTicks(ticks);
    SYSTEMTIME utc = {};
    if (!::FileTimeToSystemTime(&ft, &utc) || !ZoneTimeOfUtc(utc, local)) return false;
    local.wMilliseconds = 0;
    return true;
}

}  // namespace

SYSTEMTIME ShownListTimeFields(const SYSTEMTIME& stored) {
    SYSTEMTIME shown = stored;
    shown.wMilliseconds = 0;
    uint64_t ticks = 0;
    SYSTEMTIME local = {};
    return ShownInstant(stored, ticks) && ShownFields(ticks, local) ? local : shown;
}

void MakeListTimeTexts(const FILETIME& ftStored, CString& strDisplay, CString& strSortKey,
                       __time64_t* pShownInstant) {
    const SYSTEMTIME stored = StoredListTimeFields(ftStored);
    SYSTEMTIME shown = stored, local = {};
    shown.wMilliseconds = 0;
    uint64_t ticks = 0;
    const bool instant = ShownInstant(stored, ticks);
    if (instant && ShownFields(ticks, local)) shown = local;
    // Seconds since 1970 are the ticks divided by 10,000,000, less the 11644473600 seconds from
    // 1601, so 1970-01-01 00:00:00 UTC gives 0. This is set from the instant even when the zone
    // step failed and the stored fields are shown.
    if (pShownInstant != nullptr)
        *pShownInstant = instant ? static_cast<__time64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds : 0;
    strDisplay = FormatListDateText(shown.wDayOfWeek, shown.wDay, shown.wMonth, shown.wYear, shown.wHour,
                                    shown.wMinute);
    strSortKey.Format(L"%04d-%02d-%02d %02d:%02d:%02d", shown.wYear, shown.wMonth, shown.wDay, shown.wHour,
                      shown.wMinute, shown.wSecond);
}
