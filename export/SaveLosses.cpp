/*
 * Collects what a save could not carry into the new store and turns it into the closing message.
 * Every loss is counted twice: once in a total and once under a Cause that is keyed by its reason
 * text. Count sorts one item's outcome into items, attachments, other parts and damaged items. The
 * counters reach their Cause through Of, which finds or appends it. Summary reads the totals and
 * causes at the end, and SystemErrorText and CurrentFailureText supply reason texts.
 */
#include "export/SaveLosses.h"

#include <cwctype>
#include <stdexcept>
#include <string>
#include <vector>

SaveLosses g_saveLosses;

namespace {

// The count and its noun: 1 takes `one`, and any other count, 0 included, takes `many`, as in "3
// items".
CString Counted(int n, const wchar_t* one, const wchar_t* many) {
    CString text;
    text.Format(L"%d %s", n, n == 1 ? one : many);
    return text;
}

}  // namespace

const wchar_t kReasonUnknown[] = L"The cause is not known.";
const wchar_t kReasonStoreDamaged[] = L"The store being saved is damaged here.";
const wchar_t kReasonNotReady[] = L"An item could not be made ready for the item writer.";
const wchar_t kReasonStoreCutShort[] =
    L"The store being saved is cut short: what its missing end held cannot be read or counted.";

// A non-zero error wins over the text and is kept as the last system error. Causes match by text,
// so two codes with the same system text share one Cause. The returned reference points into the
// vector and is only valid until the next append.
SaveLosses::Cause& SaveLosses::Of(DWORD error, const CString& text) {
    if (error != 0) systemError = error;
    CString reason = error != 0 ? SystemErrorText(error) : text;
    if (reason.IsEmpty()) reason = kReasonUnknown;
    for (Cause& cause : causes)
        if (cause.reason == reason) return cause;
    causes.push_back(Cause{reason});
    return causes.back();
}

void SaveLosses::Count(const ItemOutcome& outcome) {
    if (outcome.IsLost()) {
        // Refused is a count on top of the item count and has no Cause of its own.
        if (outcome.refused) ++refused;
        Item(outcome.lost.error, outcome.lost.text);
        return;
    }
    // An outcome that is neither lost nor stored adds nothing.
    if (!outcome.IsStored()) return;
    for (const LossReason& reason : outcome.attachments) Attachment(reason.error, reason.text);
    for (const LossReason& reason : outcome.parts) Part(reason.error, reason.text);
    if (outcome.damaged) Damaged(kReasonStoreDamaged);
}

namespace {

// Joins the non-zero counts with commas and a last "and". For example, 2, 0, 3 gives "2 items and
// 3 other parts of items", and all zeros give an empty text.
CString CountsText(int items, int attachments, int parts) {
    std::vector<CString> counts;
    if (items > 0) counts.push_back(Counted(items, L"item", L"items"));
    if (attachments > 0) counts.push_back(Counted(attachments, L"attachment", L"attachments"));
    if (parts > 0) counts.push_back(Counted(parts, L"other part of an item", L"other parts of items"));
    CString text;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i > 0) text += i + 1 == counts.size() ? L" and " : L", ";
        text += counts[i];
    }
    return text;
}

}  // namespace

CString SaveLosses::Summary() const {
    CString text;
    if (items + attachments + parts > 0) {
        text = CountsText(items, attachments, parts);
        // The verb follows the grand total, so a single loss of any kind reads "was".
        text += items + attachments + parts == 1 ? L" was not saved." : L" were not saved.";
    }
    if (damaged > 0) {
        if (!text.IsEmpty()) text += L"\r\n";
        text += Counted(damaged, L"item was", L"items were") + L" saved with damaged parts.";
    }
    std::vector<const Cause*> shown;
    for (const Cause& cause : causes)
        if (cause.items + cause.attachments + cause.parts + cause.damaged > 0) shown.push_back(&cause);
    const CString cutShort = storeCutShort ? CString(L"\r\n") + kReasonStoreCutShort : CString();
    // With no cause to show, only the cut-short line is left, minus its leading CR LF; without
    // that line the result is empty.
    if (shown.empty()) return cutShort.Mid(2);
    if (shown.size() == 1) return text + L"\r\nReason: " + shown[0]->reason + cutShort;
    // Each reason gets its own line with its own counts, such as "1 item, 2 items saved with
    // damaged parts: reason".
    for (const Cause* cause : shown) {
        CString what = CountsText(cause->items, cause->attachments, cause->parts);
        if (cause->damaged > 0) {
            if (!what.IsEmpty()) what += L", ";
            what += Counted(cause->damaged, L"item saved with damaged parts", L"items saved with damaged parts");
        }
        text += L"\r\n" + what + L": " + cause->reason;
    }
    return text + cutShort;
}

CString SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // The system allocated the buffer, so LocalFree releases it; trailing spaces and the line end
    // are trimmed next.
    std::wstring line = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    while (!line.empty() && iswspace(line.back())) line.pop_back();
    CString text(line);
    // An automation failure without a text of its own is an HRESULT: shown
    // as the code its documentation lists.
    if (text.IsEmpty()) text.Format((error & 0x80000000u) != 0 ? L"Error 0x%08lX." : L"System error %lu.", error);
    return text;
}

CString CurrentFailureText() {
    try {
        // Rethrows the exception in flight, so this must only run inside a catch block. Unknown
        // types give an empty text.
        throw;
    } catch (const COleDispatchException& e) {
        return e.m_strDescription;
    } catch (const COleException& e) {
        return e.m_sc != S_OK ? SystemErrorText(static_cast<DWORD>(e.m_sc)) : CString();
    } catch (const std::exception& e) {
        return CString(e.what());
    } catch (...) {
        return CString();
    }
}
