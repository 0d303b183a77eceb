// What became of one item of a folder being saved: stored (and then what of
// it was not carried), lost with its reason, or left out by design. Each
// exporter answers with one; the folder's loop counts it once into the
// save's losses, so that nothing of a lost item is counted again.
#pragma once
#include "framework/framework.h"

#include <vector>

#include "reader/item_record.h"

// Why something was not carried: a system error code, else a text (a
// component's own, or one of the save's reasons).
struct LossReason {
    DWORD error = 0;
    CString text;
};

struct ItemOutcome {
    enum class State { Stored, Lost, LeftOut };
    State state = State::Stored;
    // A lost item: why; `refused` when a component refused its call (the
    // destination may tell a better reason).
    LossReason lost;
    bool refused = false;
    // A stored item: its attachments and other parts not carried, and
    // whether it was read from blocks whose check sum does not match.
    std::vector<LossReason> attachments;
    std::vector<LossReason> parts;
    bool damaged = false;

    static ItemOutcome Stored() { return ItemOutcome(); }
    static ItemOutcome Lost(DWORD error, const CString& text) {
        ItemOutcome outcome;
        outcome.state = State::Lost;
        outcome.lost = LossReason{error, text};
        return outcome;
    }
    // The component refused the item's call, with its own text.
    static ItemOutcome Refused(const CString& componentText) {
        ItemOutcome outcome = Lost(0, componentText);
        outcome.refused = true;
        return outcome;
    }
    // Not stored, and not a loss (a calendar item of another kind).
    static ItemOutcome LeftOut() {
        ItemOutcome outcome;
        outcome.state = State::LeftOut;
        return outcome;
    }

    bool IsStored() const { return state == State::Stored; }
    bool IsLost() const { return state == State::Lost; }
    void Attachment(DWORD error, const CString& text = CString()) { attachments.push_back(LossReason{error, text}); }
    void Part(DWORD error, const CString& text = CString()) { parts.push_back(LossReason{error, text}); }
    // Something of a stored item to tell of.
    bool Lacks() const { return !attachments.empty() || !parts.empty() || damaged; }
    // What the reader could not read of the item's record: each unreadable
    // attachment and each other part left out, and damaged blocks.
    void AddWhatTheRecordLacks(const ItemRecord& record);
};

extern const wchar_t kReasonDamagedPart[];
