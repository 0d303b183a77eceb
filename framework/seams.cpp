/*
 * Fills the global seam table with thin wrappers around the real Win32, shell, COM and CRT calls.
 * The table gets these defaults when it is constructed, and SetDefaults can put them back later.
 * Only the year rules add behaviour of their own: a process-wide cache keyed by zone and year.
 */
#include "framework/seams.h"
#include <shellapi.h>
#include <process.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

// Starts out with the real functions, because the FrameworkSeams constructor calls SetDefaults.
FrameworkSeams g_Seams;

namespace {

// A year's daylight-saving rules cost registry reads (half a millisecond
// each under Wine), and a list converts a time for every row: the rules are
// kept per year for as long as the zone stays the same.
BOOL CachedRulesOfYear(USHORT year, PDYNAMIC_TIME_ZONE_INFORMATION zone, LPTIME_ZONE_INFORMATION rules) {
    static std::mutex lock;
    static DYNAMIC_TIME_ZONE_INFORMATION zoneOfRules = {};
    static std::map<USHORT, std::pair<BOOL, TIME_ZONE_INFORMATION>> rulesOfYear;
    // One static lock makes the cache's compare, clear, lookup and insert a single step for
    // concurrent callers.
    std::lock_guard<std::mutex> guard(lock);
    // The whole zone record is compared byte by byte. Any difference empties the cache, so the
    // rules of one zone are not served for another.
    if (std::memcmp(zone, &zoneOfRules, sizeof zoneOfRules) != 0) {
        zoneOfRules = *zone;
        rulesOfYear.clear();
    }
    auto found = rulesOfYear.find(year);
    if (found == rulesOfYear.end()) {
        TIME_ZONE_INFORMATION read = {};
        // Failures are cached too: the BOOL is stored with the rules, so a year the system cannot
        // answer is asked only once per zone.
        const BOOL ok = ::GetTimeZoneInformationForYear(year, zone, &read);
        found = rulesOfYear.emplace(year, std::make_pair(ok, read)).first;
    }
    *rules = found->second.second;
    return found->second.first;
}

}  // namespace

void FrameworkSeams::SetDefaults() {
    MessageBox = [](HWND h, LPCWSTR text, LPCWSTR caption, UINT type) { return ::MessageBoxW(h, text, caption, type); };
    GetOpenFileName = [](OPENFILENAMEW* ofn) { return ::GetOpenFileNameW(ofn); };
    GetSaveFileName = [](OPENFILENAMEW* ofn) { return ::GetSaveFileNameW(ofn); };
    BrowseForFolder = [](BROWSEINFOW* bi) { return ::SHBrowseForFolderW(bi); };
    GetPathFromIDList = [](PCIDLIST_ABSOLUTE pidl, LPWSTR path) { return ::SHGetPathFromIDListW(pidl, path); };
    ShellExecute = [](HWND h, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT show) {
        return ::ShellExecuteW(h, verb, file, params, dir, show);
    };
    GetSystemTime = [](SYSTEMTIME* st) { ::GetSystemTime(st); };
    GetDynamicTimeZoneInformation = [](DYNAMIC_TIME_ZONE_INFORMATION* zone) {
        return ::GetDynamicTimeZoneInformation(zone);
    };
    GetTimeZoneInformationForYear = CachedRulesOfYear;
    GetTempPath = [](DWORD n, LPWSTR buf) { return ::GetTempPathW(n, buf); };
    GetDiskFreeSpaceEx = [](LPCWSTR dir, PULARGE_INTEGER avail, PULARGE_INTEGER total, PULARGE_INTEGER free) {
        return ::GetDiskFreeSpaceExW(dir, avail, total, free);
    };
    CreateDispatch = [](LPCWSTR progId, IDispatch** out) -> HRESULT {
        *out = nullptr;
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) return hr;
        return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(out));
    };
    SpawnWait = [](LPCWSTR program, const wchar_t* const* argv) -> intptr_t {
        // _P_WAIT blocks until the child ends and returns its exit code, or -1 when it could not
        // be started.
        return _wspawnv(_P_WAIT, program, argv);
    };
    ModalDialogStarted = nullptr;
}
