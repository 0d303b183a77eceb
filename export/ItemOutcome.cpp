/*
 * Turns what the reader could not read of a record into this outcome's notes.
 */
#include "export/ItemOutcome.h"

const wchar_t kReasonDamagedPart[] = L"Parts of items cannot be read from the store being saved.";

void ItemOutcome::AddWhatTheRecordLacks(const ItemRecord& record) {
    int unreadable = 0;
    for (const AttachmentNode* a = record.pAttachments; a != nullptr; a = a->pNext)
        if (a->bUnreadable) {
            Attachment(0, kReasonDamagedPart);
            ++unreadable;
        }
    // The record's lost parts include its unreadable attachments.
    for (int i = unreadable; i < record.nPartsLost; ++i) Part(0, kReasonDamagedPart);
    if (record.nBlocksDamaged > 0) damaged = true;
}
