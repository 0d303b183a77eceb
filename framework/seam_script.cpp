/*
 * Replaces every entry of the global seam table except CreateDispatch and SpawnWait with lambdas
 * that log each call into the public record vectors and take answers from the public queues in
 * order. The constructor copies the table before touching it, and the destructor writes that copy
 * back, so g_Seams stops holding lambdas that refer to this script. Each lambda holds m_lock while
 * it reads or changes the script's state. The modal-dialog hook is the one exception: it releases
 * the lock before it runs a queued action.
 */
#include "framework/seam_script.h"
#include <cwchar>

namespace {
std::wstring Text(LPCWSTR p) { return p ? std::wstring(p) : std::wstring(); }

// The filter as one readable line: its zero separators become '|'.
std::wstring FilterText(LPCWSTR p) {
    std::wstring s;
    if (!p) return s;
    while (*p) {
        size_t n = wcslen(p);
        s.append(p, n);
        s += L'|';
        p += n + 1;
    }
    return s;
}

// The mask keeps only the button group, so icon or default-button bits do not change the pick:
// MB_YESNO | MB_ICONQUESTION still gives IDNO.
int FallbackAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}
}  // namespace

// m_saved is copied in the initialiser, before any entry below is replaced, so it holds the table
// as it was before this script.
SeamScript::SeamScript() : m_saved(g_Seams) {
    g_Seams.MessageBox = [this](HWND h, LPCWSTR text, LPCWSTR caption, UINT type) {
        std::lock_guard<std::mutex> guard(m_lock);
        messageBoxes.push_back({h, Text(text), Text(caption), type});
        // The call is logged before the queue is checked, so a test sees every box shown, whether
        // it was scripted or answered by the fallback.
        if (messageBoxAnswers.empty()) return FallbackAnswer(type);
        int answer = messageBoxAnswers.front();
        messageBoxAnswers.pop_front();
        return answer;
    };
    auto fileDialog = [this](OPENFILENAMEW* ofn, bool save) -> BOOL {
        std::lock_guard<std::mutex> guard(m_lock);
        fileDialogs.push_back({ofn->hwndOwner, FilterText(ofn->lpstrFilter), ofn->Flags, save});
        if (fileDialogAnswers.empty()) return FALSE;
        std::wstring path = fileDialogAnswers.front();
        fileDialogAnswers.pop_front();
        // The queued answer is already consumed here even when it cannot be used. An empty path
        // (cancel), a missing buffer, or a buffer too small for the path plus its terminator all
        // return FALSE, as a cancelled dialog would.
        if (path.empty() || !ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) return FALSE;
        wcscpy(ofn->lpstrFile, path.c_str());
        size_t slash = path.find_last_of(L"\\/");
        // The offsets follow what the real dialog fills in. For C:\out\a.txt the last slash is at
        // 6, so nFileOffset is 7, and the dot at 8 gives nFileExtension 9. A dot only inside a
        // folder name, as in C:\a.b\c, leaves the extension at 0.
        ofn->nFileOffset = (WORD)(slash == std::wstring::npos ? 0 : slash + 1);
        size_t dot = path.rfind(L'.');
        ofn->nFileExtension = (WORD)(dot == std::wstring::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
        // The title is the part past nFileOffset, and it is copied only when nMaxFileTitle leaves
        // room for it and its terminator.
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > path.size() - ofn->nFileOffset)
            wcscpy(ofn->lpstrFileTitle, path.c_str() + ofn->nFileOffset);
        return TRUE;
    };
    // Both file dialogs share one lambda, and so one answer queue and one record list. The save
    // flag in each record tells them apart.
    g_Seams.GetOpenFileName = [fileDialog](OPENFILENAMEW* ofn) { return fileDialog(ofn, false); };
    g_Seams.GetSaveFileName = [fileDialog](OPENFILENAMEW* ofn) { return fileDialog(ofn, true); };
    g_Seams.BrowseForFolder = [this](BROWSEINFOW* bi) -> PIDLIST_ABSOLUTE {
        std::lock_guard<std::mutex> guard(m_lock);
        folderBrowses.push_back({bi->hwndOwner, Text(bi->lpszTitle), bi->ulFlags});
        if (folderAnswers.empty()) return nullptr;
        // The chosen folder is kept for the GetPathFromIDList call that follows. An empty entry
        // cancels the dialog with a null result.
        m_lastFolder = folderAnswers.front();
        folderAnswers.pop_front();
        if (m_lastFolder.empty()) return nullptr;
        // An empty item list (the desktop), allocated as the caller frees it;
        // GetPathFromIDList below gives the scripted path for it.
        auto* pidl = static_cast<PIDLIST_ABSOLUTE>(::CoTaskMemAlloc(sizeof(USHORT)));
        if (pidl) pidl->mkid.cb = 0;
        return pidl;
    };
    g_Seams.GetPathFromIDList = [this](PCIDLIST_ABSOLUTE, LPWSTR path) -> BOOL {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!path) return FALSE;
        // The item list passed in is ignored: the path is the last scripted folder, cut to
        // MAX_PATH - 1 characters and terminated. An empty folder reports failure.
        wcsncpy(path, m_lastFolder.c_str(), MAX_PATH - 1);
        path[MAX_PATH - 1] = L'\0';
        return !m_lastFolder.empty();
    };
    g_Seams.ShellExecute = [this](HWND h, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT show) {
        std::lock_guard<std::mutex> guard(m_lock);
        shellOpens.push_back({h, Text(verb), Text(file), Text(params), Text(dir), show});
        return (HINSTANCE)(INT_PTR)42;   // above 32: success
    };
    g_Seams.GetSystemTime = [this](SYSTEMTIME* st) {
        std::lock_guard<std::mutex> guard(m_lock);
        // clockReads lets a test check how many times the program read the clock.
        ++clockReads;
        *st = localTime;
    };
    g_Seams.GetDynamicTimeZoneInformation = [this](DYNAMIC_TIME_ZONE_INFORMATION* zone) -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        *zone = timeZone;
        return TIME_ZONE_ID_UNKNOWN;   // the callers read the rules, not which part of the year it is
    };
    g_Seams.GetTimeZoneInformationForYear = [this](USHORT year, PDYNAMIC_TIME_ZONE_INFORMATION,
                                                   LPTIME_ZONE_INFORMATION rules) -> BOOL {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = rulesOfYear.find(year);
        // Only years put into rulesOfYear succeed; for any other year the rules are left untouched
        // and FALSE is returned.
        if (found == rulesOfYear.end()) return FALSE;
        *rules = found->second;
        return TRUE;
    };
    g_Seams.GetTempPath = [this](DWORD n, LPWSTR buf) -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        // Like the real call, a buffer that cannot hold the path and its terminator gets back the
        // size it needs, terminator included. Success returns the length without it: the default
        // path has 16 characters, so n must be at least 17.
        if (tempPath.size() + 1 > n || !buf) return (DWORD)tempPath.size() + 1;
        wcscpy(buf, tempPath.c_str());
        return (DWORD)tempPath.size();
    };
    g_Seams.GetDiskFreeSpaceEx = [this](LPCWSTR dir, PULARGE_INTEGER avail, PULARGE_INTEGER total, PULARGE_INTEGER free) -> BOOL {
        std::lock_guard<std::mutex> guard(m_lock);
        diskSpaceQueries.push_back(Text(dir));
        if (avail) avail->QuadPart = freeBytes;
        // The total is reported as twice freeBytes, so the disk looks half full; the default 10
        // GiB free gives 20 GiB total.
        if (total) total->QuadPart = freeBytes * 2;
        if (free) free->QuadPart = freeBytes;
        return TRUE;
    };
    g_Seams.ModalDialogStarted = [this](HWND hDlg) {
        // The caption is read before the lock is taken, and it is recorded even when no action is
        // queued.
        wchar_t caption[256] = {};
        ::GetWindowTextW(hDlg, caption, 256);
        std::function<void(HWND)> action;
        {
            // The lock covers only the record and the pop. The action may call seams such as
            // MessageBox that take m_lock again, and std::mutex is not recursive.
            std::lock_guard<std::mutex> guard(m_lock);
            modalDialogs.push_back(caption);
            if (modalActions.empty()) return;   // driven some other way
            action = modalActions.front();
            modalActions.pop_front();
        }
        action(hDlg);   // outside the lock: it may ask for message boxes
    };
}

// Restoring the saved table removes from g_Seams every lambda that captured this script.
SeamScript::~SeamScript() { g_Seams = m_saved; }
