// Small value types (CPoint, CSize, CRect) and times in the system's zone.
#pragma once
#include <windows.h>

class CSize : public tagSIZE {
public:
    CSize(int x, int y) { cx = x; cy = y; }
};

class CPoint : public tagPOINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
    CPoint(POINT p) { x = p.x; y = p.y; }
};

class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
};

// Calendar times in the system's time zone: the one way the program turns
// instants into wall-clock times. The zone comes from
// GetDynamicTimeZoneInformation and each year's daylight-saving rules from
// GetTimeZoneInformationForYear, both through the seam table (tests script
// them). Unlike the C runtime's local time, this does not depend on the TZ
// variable, so a time reads the same on Windows and under Wine. The
// conversion fails for fields that are not a valid time from 1601 on.
// A UTC time as the zone's wall-clock time (wDayOfWeek set).
bool ZoneTimeOfUtc(const SYSTEMTIME& utc, SYSTEMTIME& local);
// Now as the zone's wall-clock time (the clock read through the seam table);
// false, with the UTC time, where the zone cannot convert it.
bool CurrentZoneTime(SYSTEMTIME& local);
