// Item times as the item list and the item view show them, and as the list
// sorts them: a short English display text ("Wed 3/7/2012 09:05 AM") and a
// sortable key ("2012-03-07 09:05:00"). A stored time is a UTC instant; it
// is shown as the wall-clock time of that instant in the machine's own time
// zone.
#pragma once
#include "framework/framework.h"

// Day name (0 or 7 Sun ... 6 Sat, anything else none), " M/D/YYYY",
// " HH:MM" on the 24-hour clock and " AM" below hour 12, else " PM".
CString FormatListDateText(int nDayOfWeek, int nDay, int nMonth, int nYear, int nHour, int nMinute);

// The display text and the sort key of a stored UTC time, and the instant
// shown (seconds since 1970 UTC, earlier times negative): the list sorts
// its date columns on that instant, which orders as time does also where
// the wall-clock keys repeat an hour (the end of daylight saving).
void MakeListTimeTexts(const FILETIME& ftStored, CString& strDisplay, CString& strSortKey,
                       __time64_t* pShownInstant = nullptr);

// The two steps of that conversion, for callers that look at the stored
// fields in between:
// the stored time's UTC calendar fields, a year past 9999 replaced by the
// current year of the zone's clock (all zero when the time has no calendar
// fields);
SYSTEMTIME StoredListTimeFields(const FILETIME& ftStored);
// those fields as shown: the same instant as the wall-clock time of the
// system's time zone, milliseconds from 991 carried into the next second
// (wDayOfWeek set, wMilliseconds 0). A year before 1900 is read as
// 1970-01-01 00:00:00 UTC; fields that make no time come back as stored.
SYSTEMTIME ShownListTimeFields(const SYSTEMTIME& stored);

// The current year of the system's time zone (the clock read through the
// seam table); 0 where it cannot be had. Stored years beyond 9999 are shown
// and saved as this year.
int CurrentLocalYear();
