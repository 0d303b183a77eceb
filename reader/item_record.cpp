/*
 * Releases item records and their detail structures, all of which are freed with std::free, and
 * keeps the list of damaged block ids each record carries. Records and attachment nodes come from
 * calloc, so every pointer of a fresh one is null. Each release routine nulls the pointers it
 * frees, walks linked lists by saving the next node first, and frees the owning struct last. Texts
 * and binaries go through FreeStoreText and FreeStoreBinary, and plain blocks such as times and
 * entry ids go through FreeAndClear.
 */
#include "reader/item_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "reader/ndb_block.h"

namespace {

// Frees a pointer of any type and nulls it through the reference, so a later release of the same
// field frees null and does nothing.
template <typename T>
void FreeAndClear(T*& p) {
    std::free(p);
    p = nullptr;
}

// Texts and binaries go through their own helpers, while the times and the sent-mail entry id are
// plain blocks. The struct itself is freed last.
void FreeMessageDetail(MessageDetail* m) {
    FreeAndClear(m->pftMessageDeliveryTime);
    FreeStoreText(m->txDisplayCc);
    FreeStoreText(m->txDisplayBcc);
    FreeStoreBinary(m->binConversationIndex);
    FreeStoreBinary(m->binValue6F04);
    FreeStoreBinary(m->binValue6F02);
    FreeStoreText(m->txTransportMessageHeaders);
    FreeStoreText(m->txBodyHtml);
    FreeStoreText(m->txInReplyToId);
    FreeStoreText(m->txInternetMessageId);
    FreeStoreText(m->txOriginalDisplayBcc);
    FreeStoreText(m->txOriginalDisplayCc);
    FreeStoreText(m->txOriginalDisplayTo);
    FreeStoreText(m->txReceivedBySearchKey);
    FreeStoreText(m->txReceivedRepresentingName);
    FreeStoreText(m->txReceivedRepresentingSearchKey);
    FreeStoreText(m->txSentRepresentingSearchKey);
    FreeStoreText(m->txSentRepresentingName);
    FreeStoreText(m->txSenderSearchKey);
    FreeStoreText(m->txConversationTopic);
    FreeStoreText(m->txReceivedByAddressType);
    FreeStoreText(m->txReceivedByEmailAddress);
    FreeStoreText(m->txReceivedRepresentingAddressType);
    FreeStoreText(m->txReceivedRepresentingEmailAddress);
    FreeStoreText(m->txReplyRecipientNames);
    FreeStoreText(m->txOriginalMessageId);
    FreeStoreText(m->txRtfSyncBodyTag);
    FreeStoreBinary(m->binRtfCompressed);
    FreeStoreText(m->txSentRepresentingAddressType);
    FreeStoreText(m->txSentRepresentingEmailAddress);
    FreeStoreText(m->txSenderAddressType);
    FreeStoreText(m->txSenderEmailAddress);
    FreeAndClear(m->pftClientSubmitTime);
    FreeAndClear(m->pSentMailEntryId);
    FreeStoreText(m->txDisplayTo);
    FreeStoreText(m->txReportText);
    FreeAndClear(m->pftReportTime);
    FreeStoreText(m->txSupplementaryInfo);
    std::free(m);
}

// Only the entry-id and binary blocks are owned here. Their length fields need no reset, because
// the struct is freed right after.
void FreeStoreRecord(StoreRecord* s) {
    FreeAndClear(s->pIpmSubtreeEntryId);
    FreeAndClear(s->pIpmOutboxEntryId);
    FreeAndClear(s->pIpmWastebasketEntryId);
    FreeAndClear(s->pIpmSentMailEntryId);
    FreeAndClear(s->pViewsEntryId);
    FreeAndClear(s->pCommonViewsEntryId);
    FreeAndClear(s->pFinderEntryId);
    FreeAndClear(s->binValue7C07);
    std::free(s);
}

void FreeAppointmentDetail(AppointmentDetail* a) {
    FreeAndClear(a->pftAppointmentStartWhole);
    FreeAndClear(a->pftAppointmentEndWhole);
    FreeStoreText(a->txLocation);
    FreeAndClear(a->pftReminderSignalTime);
    FreeStoreText(a->txReminderFileParameter);
    FreeStoreText(a->txTimeZoneDescription);
    FreeStoreText(a->txRecurrencePattern);
    FreeStoreBinary(a->binAppointmentRecur);
    FreeAndClear(a->pftClipStart);
    FreeAndClear(a->pftClipEnd);
    std::free(a);
}

void FreeJournalDetail(JournalDetail* j) {
    FreeAndClear(j->pftLogStart);
    FreeAndClear(j->pftLogEnd);
    FreeStoreText(j->txLogType);
    FreeStoreText(j->txLogTypeDesc);
    std::free(j);
}

// Every text of the contact record; the two times and the three plain values
// are released or skipped by FreeContactDetail itself.
StoreText ContactDetail::* const kContactTexts[] = {
    &ContactDetail::txAccount, &ContactDetail::txEmail1EmailAddress,
    &ContactDetail::txEmail1OriginalEntryId, &ContactDetail::txEmail1OriginalDisplayName,
    &ContactDetail::txEmail1AddressType, &ContactDetail::txEmail2EmailAddress,
    &ContactDetail::txEmail2OriginalEntryId, &ContactDetail::txEmail2OriginalDisplayName,
    &ContactDetail::txEmail2AddressType, &ContactDetail::txEmail3EmailAddress,
    &ContactDetail::txEmail3OriginalEntryId, &ContactDetail::txEmail3OriginalDisplayName,
    &ContactDetail::txEmail3AddressType, &ContactDetail::txAssistant,
    &ContactDetail::txAssistantTelephoneNumber, &ContactDetail::txBilling,
    &ContactDetail::txWorkAddress, &ContactDetail::txLocality, &ContactDetail::txCountry,
    &ContactDetail::txBusinessFaxNumber, &ContactDetail::txBusinessHomePage,
    &ContactDetail::txBusinessTelephoneNumber, &ContactDetail::txBusiness2TelephoneNumber,
    &ContactDetail::txPostOfficeBox, &ContactDetail::txPostalCode,
    &ContactDetail::txStateOrProvince, &ContactDetail::txStreetAddress,
    &ContactDetail::txCallbackTelephoneNumber, &ContactDetail::txCarTelephoneNumber,
    &ContactDetail::txCompanyMainTelephoneNumber, &ContactDetail::txCompanyName,
    &ContactDetail::txComputerNetworkName, &ContactDetail::txCustomerId,
    &ContactDetail::txPostalAddress, &ContactDetail::txDepartmentName,
    &ContactDetail::txDisplayNamePrefix, &ContactDetail::txGivenName,
    &ContactDetail::txFlagRequest, &ContactDetail::txFreeBusyLocation,
    &ContactDetail::txFtpSite, &ContactDetail::txFileUnder,
    &ContactDetail::txGovernmentIdNumber, &ContactDetail::txHobbies,
    &ContactDetail::txHomeAddress, &ContactDetail::txHomeAddressCity,
    &ContactDetail::txHomeAddressCountry, &ContactDetail::txHomeFaxNumber,
    &ContactDetail::txHomeTelephoneNumber, &ContactDetail::txHome2TelephoneNumber,
    &ContactDetail::txHomeAddressPostOfficeBox, &ContactDetail::txHomeAddressPostalCode,
    &ContactDetail::txHomeAddressStateOrProvince, &ContactDetail::txHomeAddressStreet,
    &ContactDetail::txInitials, &ContactDetail::txIsdnNumber, &ContactDetail::txTitle,
    &ContactDetail::txKeyword, &ContactDetail::txLanguage, &ContactDetail::txLocation,
    &ContactDetail::txManagerName, &ContactDetail::txMiddleName, &ContactDetail::txMileage,
    &ContactDetail::txMobileTelephoneNumber, &ContactDetail::txNickname,
    &ContactDetail::txOfficeLocation, &ContactDetail::txMessageHandlingSystemCommonName,
    &ContactDetail::txOrganizationalIdNumber, &ContactDetail::txOtherAddress,
    &ContactDetail::txOtherAddressCity, &ContactDetail::txOtherAddressCountry,
    &ContactDetail::txOtherTelephoneNumber, &ContactDetail::txOtherAddressPostOfficeBox,
    &ContactDetail::txOtherAddressPostalCode, &ContactDetail::txOtherAddressStateOrProvince,
    &ContactDetail::txOtherAddressStreet, &ContactDetail::txPagerTelephoneNumber,
    &ContactDetail::txPersonalHomePage, &ContactDetail::txReferredByName,
    &ContactDetail::txPrimaryFaxNumber, &ContactDetail::txPrimaryTelephoneNumber,
    &ContactDetail::txProfession, &ContactDetail::txRadioTelephoneNumber,
    &ContactDetail::txSpouseName, &ContactDetail::txGeneration, &ContactDetail::txSurname,
    &ContactDetail::txTelexNumber, &ContactDetail::txTransmittableDisplayName,
    &ContactDetail::txTtyTddPhoneNumber, &ContactDetail::txWorkAddressStreet,
    &ContactDetail::txWorkAddressCity, &ContactDetail::txWorkAddressState,
    &ContactDetail::txWorkAddressPostalCode, &ContactDetail::txWorkAddressCountry,
    &ContactDetail::txWorkAddressPostOfficeBox,
};

void FreeContactDetail(ContactDetail* c) {
    // Member pointers let one loop release the long list of texts. Any text field added to
    // ContactDetail must also be listed in kContactTexts to be released.
    for (StoreText ContactDetail::*field : kContactTexts) FreeStoreText(c->*field);
    FreeAndClear(c->pftBirthday);
    FreeAndClear(c->pftWeddingAnniversary);
    std::free(c);
}

// Each entry owns its name and value blocks. next is read before the entry is freed, because the
// entry's memory is gone afterwards.
void FreeNamedValues(NamedValue* list) {
    while (list) {
        NamedValue* next = list->pNext;
        std::free(list->szName);
        std::free(list->pValue);
        std::free(list);
        list = next;
    }
}

}  // namespace

// Only pData is released and nulled, so freeing the same text again frees null and does nothing.
void FreeStoreText(StoreText& text) {
    std::free(text.pData);
    text.pData = nullptr;
}

// cb is zeroed along with the pointer, so a freed binary reads as empty rather than as a length
// with no bytes.
void FreeStoreBinary(StoreBinary& binary) {
    std::free(binary.pData);
    binary.pData = nullptr;
    binary.cb = 0;
}

// calloc zeroes the record, so every pointer starts null and every count at 0, and FreeItemRecord
// can take it at once. The result is null when allocation fails.
ItemRecord* NewItemRecord() {
    return static_cast<ItemRecord*>(std::calloc(1, sizeof(ItemRecord)));
}

AttachmentNode* NewAttachmentNode() {
    return static_cast<AttachmentNode*>(std::calloc(1, sizeof(AttachmentNode)));
}

// Adds ids not yet listed, keeping pDamagedBlockIds and nBlocksDamaged in step while memory lasts.
// For a record holding 5 and 9 that is given 9 and 7: 9 is found and skipped, and 7 grows the
// array to three entries and the count to 3. A null record does nothing.
void AddDamagedBlocks(ItemRecord* record, const uint64_t* ids, size_t count) {
    if (!record) return;
    for (size_t i = 0; i < count; ++i) {
        // With no array there is nothing to search, so kept is 0 and the find runs over an empty
        // range, treating every id as new.
        const size_t kept = record->pDamagedBlockIds ? static_cast<size_t>(record->nBlocksDamaged) : 0;
        if (std::find(record->pDamagedBlockIds, record->pDamagedBlockIds + kept, ids[i]) != record->pDamagedBlockIds + kept)
            continue;
        // At INT32_MAX the count cannot grow, so the remaining ids are dropped and the function
        // returns.
        if (record->nBlocksDamaged == INT32_MAX) return;
        // Without room for the id the block is still counted: a block counted
        // twice tells of damage all the same, one left out would hide it.
        if (record->pDamagedBlockIds || record->nBlocksDamaged == 0) {
            // The array grows only while it holds every counted id, or when the count is 0. After
            // a failed realloc the pointer is null and the count nonzero, so later ids are only
            // counted, neither stored nor checked for duplicates.
            auto* grown = static_cast<uint64_t*>(std::realloc(record->pDamagedBlockIds, (kept + 1) * sizeof(uint64_t)));
            if (grown) {
                grown[kept] = ids[i];
            } else {
                // realloc leaves the old block in place when it fails. It is freed here, and the
                // null stored below marks the array as given up.
                std::free(record->pDamagedBlockIds);
            }
            record->pDamagedBlockIds = grown;
        }
        ++record->nBlocksDamaged;
    }
}

// Each node owns its three texts, its in-memory data and its subnode map, and all of them are
// released before the node itself.
void FreeAttachmentList(AttachmentNode* list) {
    while (list) {
        AttachmentNode* next = list->pNext;
        FreeStoreText(list->txAttachFilename);
        FreeStoreText(list->txAttachLongFilename);
        FreeStoreText(list->txAttachMimeTag);
        FreeAndClear(list->pData);
        FreeSubnodeMap(list->pSubnodes);
        std::free(list);
        list = next;
    }
}

// A null record is accepted. Each detail struct is freed only when present and its pointer is then
// nulled; the attachment list is released as a whole, and the record goes last.
void FreeItemRecord(ItemRecord* r) {
    if (!r) return;
    if (r->pMessage) FreeMessageDetail(r->pMessage);
    r->pMessage = nullptr;
    FreeAndClear(r->pFolderCounts);
    if (r->pContact) FreeContactDetail(r->pContact);
    r->pContact = nullptr;
    FreeAttachmentList(r->pAttachments);
    r->pAttachments = nullptr;
    // pAttachCursor is cleared but not freed, after the attachment list has been released.
    r->pAttachCursor = nullptr;
    if (r->pStore) FreeStoreRecord(r->pStore);
    r->pStore = nullptr;
    if (r->pJournal) FreeJournalDetail(r->pJournal);
    r->pJournal = nullptr;
    if (r->pAppointment) FreeAppointmentDetail(r->pAppointment);
    r->pAppointment = nullptr;
    FreeNamedValues(r->pNamedValues);
    r->pNamedValues = nullptr;
    FreeAndClear(r->szClass);
    FreeAndClear(r->szCharset);
    FreeStoreText(r->txDisplayName);
    FreeStoreText(r->txComment);
    FreeStoreText(r->txBody);
    FreeStoreText(r->txSubject);
    FreeStoreText(r->txVersionName);
    FreeStoreBinary(r->binRecordKey);
    FreeStoreBinary(r->binChangeList);
    FreeAndClear(r->pftCreated);
    FreeAndClear(r->pftModified);
    // The damaged-block id array belongs to the record and goes with it.
    FreeAndClear(r->pDamagedBlockIds);
    std::free(r);
}
