#include "export/ExportDate.h"

#include <cstdint>

#include "app/ListDates.h"
#include "framework/seams.h"

namespace {

const int64_t kExportShiftSeconds = 19800;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
// The calendar conversion's range in seconds after 1601-01-01 UTC:
// 1970-01-01 00:00:00 to 3000-12-31 23:59:59.
const int64_t kFirstConvertibleSecond = 11644473600LL;
const int64_t kLastConvertibleSecond = 11644473600LL + 32535215999LL;

// The stored (UTC) calendar fields as seconds after 1601; a year before 1900
// is 1970-01-01 00:00:00. Fields out of range or outside the conversion's
// range raise ExportDateError.
int64_t StoredSeconds(const SYSTEMTIME& fields) {
    if (fields.wYear < 1900) return kFirstConvertibleSecond;
    if (fields.wMonth < 1 || fields.wMonth > 12 || fields.wDay < 1 || fields.wDay > 31 || fields.wHour > 23 ||
        fields.wMinute > 59 || fields.wSecond > 59)
        throw ExportDateError();
    SYSTEMTIME whole = fields;
    whole.wMilliseconds = 0;
    FILETIME ft;
    if (!SystemTimeToFileTime(&whole, &ft)) throw ExportDateError();   // a day past its month's end
    const int64_t seconds =
        static_cast<int64_t>(((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / kTicksPerSecond);
    if (seconds < kFirstConvertibleSecond || seconds > kLastConvertibleSecond) throw ExportDateError();
    return seconds;
}

}  // namespace

CString FormatExportDateText(int month, int day, int year, int hour, int minute) {
    CString text;
    text.Format(L"%d/%d/%d %02d:%02d%s", month, day, year, hour, minute, hour < 12 ? L" AM" : L" PM");
    return text;
}

bool ExportDateFields(const FILETIME& stored, SYSTEMTIME& fields, int& carriedSecond) {
    if (!FileTimeToSystemTime(&stored, &fields)) return false;
    if (fields.wYear > 9999) fields.wYear = static_cast<WORD>(CurrentLocalYear());
    carriedSecond = fields.wMilliseconds + 4 >= 995 ? 1 : 0;
    return true;
}

CString ExportDateTextOfFields(const SYSTEMTIME& stored, int carriedSecond) {
    // The item writer reads the text back as the time 5 h 30 min before it,
    // whatever the machine's zone: the stored UTC time is written shifted by
    // exactly that, so the saved store keeps it to the minute. No zone takes
    // part (one would move times near its daylight-saving changes by an hour).
    const uint64_t ticks = uint64_t(StoredSeconds(stored) + kExportShiftSeconds + carriedSecond) * kTicksPerSecond;
    const FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME shifted = stored;
    if (!FileTimeToSystemTime(&ft, &shifted)) shifted = stored;
    return FormatExportDateText(shifted.wMonth, shifted.wDay, shifted.wYear, shifted.wHour, shifted.wMinute);
}

CString CurrentLocalDateText() {
    SYSTEMTIME now = {};
    if (!CurrentZoneTime(now)) return CString();
    return FormatExportDateText(now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute);
}

CString ExportDateText(const FILETIME& stored) {
    SYSTEMTIME fields = {};
    int carriedSecond = 0;
    if (!ExportDateFields(stored, fields, carriedSecond)) return CString();
    return ExportDateTextOfFields(fields, carriedSecond);
}
