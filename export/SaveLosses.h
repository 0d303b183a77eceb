// What a save could not carry into the new store: items and attachments not
// saved, items saved with damaged parts, each counted under its reason, for
// the save's closing message.
#pragma once
#include "framework/framework.h"

#include <vector>

#include "export/ItemOutcome.h"

struct SaveLosses {
    int items = 0;
    int attachments = 0;
    int parts = 0;     // other parts of stored items (a sender)
    int refused = 0;   // of the items: those the components refused
    int damaged = 0;   // items saved, but with blocks whose check sum does not match
    // The store being saved is cut short: what its missing end held can be
    // neither read nor counted, and is told of on a line of its own.
    bool storeCutShort = false;
    // The last system error code given as a reason.
    DWORD systemError = 0;

    // The counts of one reason.
    struct Cause {
        CString reason;
        int items = 0, attachments = 0, parts = 0, damaged = 0;
    };
    std::vector<Cause> causes;   // in the order their first loss came

    void Clear() { *this = SaveLosses(); }
    bool Any() const { return items > 0 || attachments > 0 || parts > 0 || damaged > 0 || storeCutShort; }
    // One item's outcome: a lost item counts as one item and nothing of it
    // besides; a stored one counts what it was stored without.
    void Count(const ItemOutcome& outcome);
    // `count` items lost for the reason: a system error code, else the text.
    void Items(int count, DWORD error, const CString& text) {
        if (count <= 0) return;
        items += count;
        Of(error, text).items += count;
    }
    void Item(DWORD error, const CString& text) { Items(1, error, text); }
    void Attachment(DWORD error, const CString& text = CString()) {
        ++attachments;
        ++Of(error, text).attachments;
    }
    void Part(DWORD error, const CString& text = CString()) {
        ++parts;
        ++Of(error, text).parts;
    }
    void Damaged(const CString& text) {
        ++damaged;
        ++Of(0, text).damaged;
    }
    // "2 items, 1 attachment and 3 other parts of items were not saved.",
    // the items saved with damaged parts, then the reasons: "Reason: ..."
    // when there is one, else one line per reason with what it counts; then
    // the line of a store cut short.
    CString Summary() const;

private:
    Cause& Of(DWORD error, const CString& text);
};

// The losses of the save in progress (the saving worker alone writes them).
extern SaveLosses g_saveLosses;

// The system's text for an error code, without its line end.
CString SystemErrorText(DWORD error);

// The text of the automation failure being handled (inside a catch block):
// the component's description, or empty.
CString CurrentFailureText();

// Reasons the save gives for what it could not carry.
extern const wchar_t kReasonUnknown[];
extern const wchar_t kReasonStoreDamaged[];
extern const wchar_t kReasonNotReady[];
extern const wchar_t kReasonStoreCutShort[];
