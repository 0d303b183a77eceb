/*
 * Routes each reader item record to an exporter by its class string and builds the texts that one
 * item writer call takes for it. Each exporter gathers the subject, the body (through ItemBody's
 * fallback order) and its times, then writes the attachments to files listed in g_attachPaths. It
 * names the files the call cannot carry through NameAttachmentsForNextItem before making that
 * call. g_attachPaths is shared state: it is cleared for each item and must be named before the
 * writer call that takes those files. A throw from the writer call gives a Refused outcome with
 * the component's text, and any earlier throw gives Lost with kReasonNotReady.
 */
#include "export/ItemExporters.h"

#include <cstdlib>
#include <cstring>

#include "export/AttachmentFiles.h"
#include "export/ExportDate.h"
#include "export/ExportState.h"
#include "export/ExportText.h"
#include "export/LoomcraftDriver.h"
#include "export/SaveLosses.h"
#include "export/SaveWorker.h"
#include "reader/rtf_decompress.h"

namespace {

// The comparison is exact and case-sensitive, and cls must not be null; RouteForItem rules out a
// null class before any comparison.
bool ClassIs(const char* cls, const char* name) { return std::strcmp(cls, name) == 0; }

// The RTF body file as the body, when the item has compressed RTF; true then,
// also when the file is missing (no body at all).
bool TakeRtfBody(const MessageDetail* message, ExportedBody& body) {
    // False only when the item has no compressed RTF, so that the caller goes on to the other body
    // forms.
    if (message == nullptr || message->binRtfCompressed.cb == 0) return false;
    uint32_t length = 0;
    // The returned buffer is owned here and released with std::free; length carries the byte count
    // used for widening.
    char* rtf = reinterpret_cast<char*>(ReadFileAndDelete(CString(RtfBodyFilePath().c_str()), &length));
    if (rtf != nullptr) {
        // The whole file: pictures inside an RTF body hold zero bytes.
        body.text = WidenAnsiBytes(rtf, length);
        body.present = true;
        body.type = kBodyRtf;
        std::free(rtf);
    }
    // True even without the file: body.present stays false, and ItemBody returns an empty body
    // without trying HTML or plain text.
    return true;
}

bool TakeHtmlBody(const MessageDetail* message, ExportedBody& body) {
    if (message == nullptr || !HasText(message->txBodyHtml)) return false;
    // The HTML is widened up to its first zero byte, unlike the RTF body, which is widened by its
    // length.
    body.text = WidenAnsi(reinterpret_cast<const char*>(message->txBodyHtml.pData));
    body.present = true;
    body.type = kBodyHtml;
    return true;
}

}  // namespace

// With HtmlFirst the order is HTML, RTF, plain; with RtfFirst it is RTF, HTML, plain.
ExportedBody ItemBody(const ItemRecord& record, BodyOrder order) {
    ExportedBody body;
    const MessageDetail* message = record.pMessage;
    if (order == BodyOrder::HtmlFirst && TakeHtmlBody(message, body)) return body;
    if (TakeRtfBody(message, body)) return body;
    if (order == BodyOrder::RtfFirst && TakeHtmlBody(message, body)) return body;
    // Plain text keeps the default type 0 (kBodyPlain).
    if (HasText(record.txBody)) {
        body.text = WidenStoreText(record.txBody);
        body.present = true;
    }
    return body;
}

CString ItemSubject(const ItemRecord& record) {
    if (HasText(record.txSubject)) return WidenStoreText(record.txSubject);
    if (record.pMessage != nullptr && HasText(record.pMessage->txConversationTopic))
        return WidenStoreText(record.pMessage->txConversationTopic);
    return CString();
}

// seen is only ever set here and never cleared, so one flag passed for both start and end tells
// whether either time had fields.
CString AppointmentTimeText(const ItemFileTime* stored, bool& seen) {
    if (stored == nullptr) return CString();
    SYSTEMTIME fields = {};
    int carried = 0;
    if (!ExportDateFields(*stored, fields, carried)) return CString();
    seen = true;
    // A year such as 1975 still sets seen but gives an empty text, so the caller keeps it empty
    // instead of using today's date.
    if (fields.wYear < 1980 || fields.wYear > 2099 || fields.wMonth < 1 || fields.wMonth > 12 || fields.wDay < 1 ||
        fields.wDay > 31)
        return CString();
    return ExportDateTextOfFields(fields, carried);
}

namespace {

// The item's attachment files, all written (g_attachPaths); what could not
// be written is noted in the outcome.
void WriteAttachmentFiles(ItemRecord* record, ItemOutcome& outcome) {
    // Cleared even when the item has no attachments, so that the files of the previous item are
    // not taken again.
    g_attachPaths.clear();
    if (record->pAttachments != nullptr) SaveAttachmentsToTempFiles(record, outcome);
}

// The item writer takes the files named before an item call first, then the
// call's own: every file but the last is named, the last goes with the call.
CString NameAllButTheLastAttachment(ItemOutcome& outcome) {
    // With files A, B and C, A and B are named ahead and C is returned for the call's own
    // attachment argument; with none, the text is empty.
    if (g_attachPaths.empty()) return CString();
    const std::vector<CString> named(g_attachPaths.begin(), g_attachPaths.end() - 1);
    NameAttachmentsForNextItem(named, outcome);
    return g_attachPaths.back();
}

}  // namespace

CString DateTextOrNone(const FILETIME& stored, ItemOutcome& outcome) {
    try {
        return ExportDateText(stored);
    } catch (const ExportDateError&) {
        outcome.Part(0, L"A time that the item writer's date text cannot hold (a year from 1900 to 1969, or after "
                        L"3000) is left out.");
        return CString();
    }
}

ItemRoute RouteForItem(const ItemRecord& record) {
    // These checks come first: a record with folder counts, no class, or flags 0x49 is skipped
    // before its class is looked at, and this also keeps ClassIs from seeing a null class.
    if (record.pFolderCounts != nullptr || record.szClass == nullptr || record.nMessageFlags == 0x49)
        return ItemRoute::Skip;
    const char* cls = record.szClass;
    if (ClassIs(cls, "IPM.Task")) return ItemRoute::Task;
    if (ClassIs(cls, "IPM.StickyNote") || ClassIs(cls, "IPF.StickyNote")) return ItemRoute::StickyNote;
    // A journal sub-record routes to Journal whatever the class, but only after the task and
    // sticky note classes are ruled out.
    if (record.pJournal != nullptr || ClassIs(cls, "IPM.Activity")) return ItemRoute::Journal;
    if (ClassIs(cls, "IPM.Configuration.Calendar") || ClassIs(cls, "IPM.Appointment") ||
        ClassIs(cls, "IPF.Appointment"))
        return record.nKind == kItemKindAppointment ? ItemRoute::Appointment : ItemRoute::CountOnly;
    if (ClassIs(cls, "IPM.Contact") || ClassIs(cls, "IPM.Configuration.ContactPrefs"))
        return record.nMessageFlags == 9 ? ItemRoute::CountOnly : ItemRoute::Contact;
    // Any other class is a mail only when it has a message sub-record.
    return record.pMessage != nullptr ? ItemRoute::Mail : ItemRoute::NotCounted;
}

ItemOutcome ExportAppointmentItem(ItemRecord* record) {
    try {
        ItemOutcome outcome;
        const MessageDetail* message = record->pMessage;
        CString organizer;
        if (message != nullptr) {
            organizer = WidenStoreText(message->txSentRepresentingName);
            const CString address = WidenStoreText(message->txSentRepresentingEmailAddress);
            if (HasText(message->txSentRepresentingEmailAddress) && address.Find(L'@') >= 0)
                organizer += L"<" + address + L">";
        }
        const CString subject = ItemSubject(*record);

        CString start, end;
        bool timeSeen = false;
        const AppointmentDetail* appointment = record->pAppointment;
        if (appointment != nullptr) {
            start = AppointmentTimeText(appointment->pftAppointmentStartWhole, timeSeen);
            end = AppointmentTimeText(appointment->pftAppointmentEndWhole, timeSeen);
        }
        const bool hasLocation = appointment != nullptr && HasText(appointment->txLocation);
        const CString location = hasLocation ? WidenStoreText(appointment->txLocation) : CString();
        // Only when neither time had fields do both become the current local date; a time out of
        // range stays empty.
        if (!timeSeen) start = end = CurrentLocalDateText();

        const ExportedBody body = ItemBody(*record, BodyOrder::RtfFirst);
        WriteAttachmentFiles(record, outcome);
        // locationText and bodyText are null BSTRs when absent, and spare fills both spare
        // arguments.
        ComText folder(g_strPstFolderPath), subjectText(subject), organizerText(organizer), startText(start),
            endText(end), spare(L""), locationText(hasLocation ? location.GetString() : nullptr),
            bodyText(body.text, body.present);
        short bodyType = body.type;
        // The call carries no file: every one is named before it.
        NameAttachmentsForNextItem(g_attachPaths, outcome);
        try {
            g_itemWriter.SaveAppointment(folder.Ref(), subjectText.Ref(), organizerText.Ref(), startText.Ref(),
                                         endText.Ref(), spare.Ref(), locationText.Ref(), spare.Ref(),
                                         bodyText.Ref(), &bodyType);
        } catch (...) {
            // The notes already gathered in outcome are dropped; only the component's refusal is
            // reported.
            return ItemOutcome::Refused(CurrentFailureText());
        }
        return outcome;
    } catch (...) {
        return ItemOutcome::Lost(0, kReasonNotReady);
    }
}

ItemOutcome ExportTaskItem(ItemRecord* record) {
    try {
        ItemOutcome outcome;
        const ExportedBody body = ItemBody(*record, BodyOrder::RtfFirst);
        const CString subject = ItemSubject(*record);
        WriteAttachmentFiles(record, outcome);
        const bool dated = record->pMessage != nullptr && record->pMessage->pftMessageDeliveryTime != nullptr;
        const CString date = dated ? DateTextOrNone(*record->pMessage->pftMessageDeliveryTime, outcome) : CString();
        // No delivery time gives a null date BSTR, while an unrepresentable time gives an empty
        // one plus a part note. The body goes through the CString constructor, so an absent body
        // is an empty text rather than null.
        ComText folder(g_strPstFolderPath), dateText(dated ? date.GetString() : nullptr), bodyText(body.text),
            spare(L""), subjectText(subject);
        short bodyType = body.type;
        // Built before the call, so the other files are already named when SaveTask runs.
        ComText attachmentText(NameAllButTheLastAttachment(outcome));
        try {
            g_itemWriter.SaveTask(folder.Ref(), dateText.Ref(), attachmentText.Ref(), bodyText.Ref(), spare.Ref(),
                                  subjectText.Ref(), &bodyType);
        } catch (...) {
            return ItemOutcome::Refused(CurrentFailureText());
        }
        return outcome;
    } catch (...) {
        return ItemOutcome::Lost(0, kReasonNotReady);
    }
}

ItemOutcome ExportJournalItem(ItemRecord* record) {
    try {
        ItemOutcome outcome;
        const ExportedBody body = ItemBody(*record, BodyOrder::RtfFirst);
        const CString subject = ItemSubject(*record);
        WriteAttachmentFiles(record, outcome);
        ComText folder(g_strPstFolderPath), bodyText(body.text), spare(L""), subjectText(subject);
        short bodyType = body.type;
        ComText attachmentText(NameAllButTheLastAttachment(outcome));
        try {
            g_itemWriter.SaveJournal(folder.Ref(), attachmentText.Ref(), bodyText.Ref(), spare.Ref(),
                                     subjectText.Ref(), &bodyType);
        } catch (...) {
            return ItemOutcome::Refused(CurrentFailureText());
        }
        return outcome;
    } catch (...) {
        return ItemOutcome::Lost(0, kReasonNotReady);
    }
}

ItemOutcome ExportStickyNoteItem(ItemRecord* record) {
    try {
        ItemOutcome outcome;
        const CString subject = ItemSubject(*record);
        const ExportedBody body = ItemBody(*record, BodyOrder::RtfFirst);
        WriteAttachmentFiles(record, outcome);
        ComText folder(g_strPstFolderPath), bodyText(body.text), subjectText(subject);
        short bodyType = body.type;
        // The call carries no file: every one is named before it.
        NameAttachmentsForNextItem(g_attachPaths, outcome);
        try {
            g_itemWriter.SaveNote(folder.Ref(), bodyText.Ref(), subjectText.Ref(), &bodyType);
        } catch (...) {
            return ItemOutcome::Refused(CurrentFailureText());
        }
        return outcome;
    } catch (...) {
        return ItemOutcome::Lost(0, kReasonNotReady);
    }
}
