#include "framework/fwtypes.h"
#include <cstring>
#include <cwchar>

#include "framework/seams.h"

namespace {

// The zone's rules for one year: the year's own where the system keeps
// rules per year under the zone's key, else the zone's current ones.
bool ZoneRulesOfYear(WORD year, TIME_ZONE_INFORMATION& rules) {
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    if (!g_Seams.GetDynamicTimeZoneInformation || g_Seams.GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return false;
    if (zone.TimeZoneKeyName[0] != L'\0' && !zone.DynamicDaylightTimeDisabled &&
        g_Seams.GetTimeZoneInformationForYear(year, &zone, &rules))
        return true;
    rules = TIME_ZONE_INFORMATION{};
    rules.Bias = zone.Bias;
    wcsncpy(rules.StandardName, zone.StandardName, 31);
    rules.StandardDate = zone.StandardDate;
    rules.StandardBias = zone.StandardBias;
    wcsncpy(rules.DaylightName, zone.DaylightName, 31);
    rules.DaylightDate = zone.DaylightDate;
    rules.DaylightBias = zone.DaylightBias;
    return true;
}

// The day of the week, from the fields (which the conversions do not all set).
bool WithDayOfWeek(SYSTEMTIME& fields) {
    FILETIME ft;
    return ::SystemTimeToFileTime(&fields, &ft) && ::FileTimeToSystemTime(&ft, &fields);
}

}  // namespace

bool ZoneTimeOfUtc(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    TIME_ZONE_INFORMATION rules;
    SYSTEMTIME in = utc;
    return WithDayOfWeek(in) && ZoneRulesOfYear(utc.wYear, rules) &&
           ::SystemTimeToTzSpecificLocalTime(&rules, &in, &local) && WithDayOfWeek(local);
}

bool CurrentZoneTime(SYSTEMTIME& local) {
    SYSTEMTIME utc = {};
    g_Seams.GetSystemTime(&utc);
    if (ZoneTimeOfUtc(utc, local)) return true;
    local = utc;
    return false;
}
