// The contact renderer: one labelled row per contact field that is present,
// in a fixed order, in the body pane's label list.
#include <memory>

#include "app/ItemRenderers.h"
#include "app/MailItemsBody.h"
#include "app/AppGlobals.h"

namespace {

// One labelled line of the contact view: the label as shown, the ContactDetail field it reads, and
// how line breaks in the stored text are turned into blanks.
struct ContactRow {
    const wchar_t* label;
    // A pointer to member, so the single loop in ShowContactItem can read every field through
    // record->pContact->*row.value.
    StoreText ContactDetail::*value;
    // Lines shown on one line: the postal address and the home street each
    // after a blank, as their labels have none; other addresses as they are.
    enum Lines { kAsStored, kAfterBlank, kJoined } lines;
};

// Labels as shown: some have no blank after the colon, two appear twice.
const ContactRow kContactRows[] = {
    {L"First Name : ", &ContactDetail::txGivenName, ContactRow::kAsStored},
    {L"Sur Name : ", &ContactDetail::txSurname, ContactRow::kAsStored},
    {L"Contact Name : ", &ContactDetail::txFileUnder, ContactRow::kAsStored},
    {L"Email Address : ", &ContactDetail::txEmail1EmailAddress, ContactRow::kAsStored},
    {L"Mobile Phone : ", &ContactDetail::txMobileTelephoneNumber, ContactRow::kAsStored},
    {L"Postal Address :", &ContactDetail::txPostalAddress, ContactRow::kAfterBlank},
    {L"Company Name :", &ContactDetail::txCompanyName, ContactRow::kAsStored},
    {L"Job Title : ", &ContactDetail::txTitle, ContactRow::kAsStored},
    {L"Business Homepage : ", &ContactDetail::txBusinessHomePage, ContactRow::kAsStored},
    {L"Home Address : ", &ContactDetail::txHomeAddress, ContactRow::kJoined},
    {L"Home Country : ", &ContactDetail::txHomeAddressCountry, ContactRow::kAsStored},
    {L"Home Postal Code : ", &ContactDetail::txHomeAddressPostalCode, ContactRow::kAsStored},
    {L"Home State: ", &ContactDetail::txHomeAddressStateOrProvince, ContactRow::kAsStored},
    {L"Home street :", &ContactDetail::txHomeAddressStreet, ContactRow::kAfterBlank},
    {L"Hobbies: ", &ContactDetail::txHobbies, ContactRow::kAsStored},
    {L"Department: ", &ContactDetail::txDepartmentName, ContactRow::kAsStored},
    {L"Account Name: ", &ContactDetail::txAccount, ContactRow::kAsStored},
    {L"Name Prefix: ", &ContactDetail::txDisplayNamePrefix, ContactRow::kAsStored},
    {L"Free Busy Address: ", &ContactDetail::txFreeBusyLocation, ContactRow::kAsStored},
    {L"Org_Id: ", &ContactDetail::txOrganizationalIdNumber, ContactRow::kAsStored},
    {L"Gov_Id: ", &ContactDetail::txGovernmentIdNumber, ContactRow::kAsStored},
    {L"Ttytdd_phone: ", &ContactDetail::txTtyTddPhoneNumber, ContactRow::kAsStored},
    {L"Business Phone: ", &ContactDetail::txBusiness2TelephoneNumber, ContactRow::kAsStored},
    {L"Radio Phone: ", &ContactDetail::txRadioTelephoneNumber, ContactRow::kAsStored},
    {L"Telex: ", &ContactDetail::txTelexNumber, ContactRow::kAsStored},
    {L"Mileage: ", &ContactDetail::txMileage, ContactRow::kAsStored},
    {L"Home_phone: ", &ContactDetail::txHome2TelephoneNumber, ContactRow::kAsStored},
    {L"Car Phone: ", &ContactDetail::txCarTelephoneNumber, ContactRow::kAsStored},
    {L"Business Country: ", &ContactDetail::txCountry, ContactRow::kAsStored},
    {L"Business State: ", &ContactDetail::txStateOrProvince, ContactRow::kAsStored},
    {L"Business City: ", &ContactDetail::txLocality, ContactRow::kAsStored},
    {L"Business Street: ", &ContactDetail::txStreetAddress, ContactRow::kJoined},
    {L"Business Postal Code: ", &ContactDetail::txPostalCode, ContactRow::kAsStored},
    {L"Business Address: ", &ContactDetail::txWorkAddress, ContactRow::kJoined},
    {L"Callback Phone: ", &ContactDetail::txCallbackTelephoneNumber, ContactRow::kAsStored},
    {L"Other Postal Code: ", &ContactDetail::txOtherAddressPostalCode, ContactRow::kAsStored},
    {L"Other Address: ", &ContactDetail::txOtherAddress, ContactRow::kJoined},
    {L"Other Phone: ", &ContactDetail::txOtherTelephoneNumber, ContactRow::kAsStored},
    {L"Other Street: ", &ContactDetail::txOtherAddressStreet, ContactRow::kJoined},
    {L"Other State: ", &ContactDetail::txOtherAddressStateOrProvince, ContactRow::kAsStored},
    {L"Other Country: ", &ContactDetail::txOtherAddressCountry, ContactRow::kAsStored},
    {L"Other City: ", &ContactDetail::txOtherAddressCity, ContactRow::kAsStored},
    {L"Personal Homepage: ", &ContactDetail::txPersonalHomePage, ContactRow::kAsStored},
    {L"Nickname: ", &ContactDetail::txNickname, ContactRow::kAsStored},
    {L"Manager Name: ", &ContactDetail::txManagerName, ContactRow::kAsStored},
    {L"Home City: ", &ContactDetail::txHomeAddressCity, ContactRow::kAsStored},
    {L"Company Main Phone: ", &ContactDetail::txCompanyMainTelephoneNumber, ContactRow::kAsStored},
    {L"Spouse Name: ", &ContactDetail::txSpouseName, ContactRow::kAsStored},
    {L"Profession: ", &ContactDetail::txProfession, ContactRow::kAsStored},
    {L"Assistant Name: ", &ContactDetail::txAssistant, ContactRow::kAsStored},
    {L"Assistant Phone: ", &ContactDetail::txAssistantTelephoneNumber, ContactRow::kAsStored},
    {L"Isdn Phone: ", &ContactDetail::txIsdnNumber, ContactRow::kAsStored},
    {L"Pager Phone: ", &ContactDetail::txPagerTelephoneNumber, ContactRow::kAsStored},
    {L"Office Loc: ", &ContactDetail::txOfficeLocation, ContactRow::kAsStored},
    {L"Language: ", &ContactDetail::txLanguage, ContactRow::kAsStored},
    {L"Home Fax: ", &ContactDetail::txHomeFaxNumber, ContactRow::kAsStored},
    {L"Business Fax: ", &ContactDetail::txBusinessFaxNumber, ContactRow::kAsStored},
    {L"Business Phone: ", &ContactDetail::txBusinessTelephoneNumber, ContactRow::kAsStored},
    {L"Home Phone: ", &ContactDetail::txHomeTelephoneNumber, ContactRow::kAsStored},
    {L"Middle Name: ", &ContactDetail::txMiddleName, ContactRow::kAsStored},
    {L"Customer_Id: ", &ContactDetail::txCustomerId, ContactRow::kAsStored},
    {L"suffix: ", &ContactDetail::txGeneration, ContactRow::kAsStored},
    {L"Work Address Street: ", &ContactDetail::txWorkAddressStreet, ContactRow::kJoined},
    {L"Work Address Street: ", &ContactDetail::txWorkAddressCity, ContactRow::kAsStored},
    {L"Work Address Country: ", &ContactDetail::txWorkAddressCountry, ContactRow::kAsStored},
    {L"Work Address Postal Code: ", &ContactDetail::txWorkAddressPostalCode, ContactRow::kAsStored},
    {L"Work Address Post Office: ", &ContactDetail::txWorkAddressPostOfficeBox, ContactRow::kAsStored},
    {L"Work Address State: ", &ContactDetail::txWorkAddressState, ContactRow::kAsStored},
};

// Each line of the text after a blank: "A\r\nB" gives " A B". A lone line
// feed or carriage return breaks a line too: the list shows a line break as
// a box.
CString FlattenLines(const CString& text) {
    // The leading blank separates the text from labels that end in a bare colon; kJoined rows take
    // it off again with Mid(1).
    CString out = L" ";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            // A CR LF pair is one break: the LF is skipped, so "A\r\nB" gives one blank, not two.
            // The bounds test keeps a final CR from reading past the end.
            if (c == L'\r' && i + 1 < text.GetLength() && text[i + 1] == L'\n') ++i;
            // Every break gives one blank, so "A\n\nB" becomes " A  B" with two blanks in the
            // middle.
            out += L' ';
        } else {
            out += c;
        }
    }
    // An empty text comes back as the single blank " ".
    return out;
}

}  // namespace

// Shows the contact of list row nRow as one labelled line per stored field, in table order.
// Nothing happens when the body pane does not exist.
void ShowContactItem(int nRow) {
    CMailItemsBody* pane = g_pMailItemsBody;
    if (pane == nullptr) return;
    CListCtrl& list = pane->GetValueList();
    list.ShowWindow(SW_SHOW);
    list.DeleteAllItems();
    // The browser is collapsed at its corner, so the label list placed next can use the whole body
    // area.
    CollapseAt(pane->GetBrowser(), g_rcBodyBrowser.left, g_rcBodyBrowser.top);
    PlaceFullBody(list);
    // Column 6 is the contact list's Index cell: columns 0 and 1 hold images and 2 to 5 the four
    // contact texts, and ListFolderItems puts Index at 2 + 4.
    const long index = ReadRowNumber(nRow, 6);
    // Leaves one wide column, so each line is a single "label + value" text.
    ResetLabelList(list);

    // The deleter frees the record on every return. ReadRowItem gives null when the index leads to
    // no node or the read fails, and in the failed case it has already shown the unreadable-item
    // notice.
    std::unique_ptr<ItemRecord, void (*)(ItemRecord*)> record(ReadRowItem(index), FreeItemRecord);
    // Without a contact part, the view stays as a cleared list.
    if (!record || !record->pContact) return;
    // AddLabelRow advances position, so absent fields leave no gaps between lines.
    int position = 0;
    for (const ContactRow& row : kContactRows) {
        const StoreText& value = record->pContact->*row.value;
        // A field is shown when it is stored, even when its text converts to empty: then only its
        // label appears.
        if (!value.pData) continue;
        CString text = StoreTextToCString(value);
        // The label supplies no blank, so FlattenLines does: "Postal Address :" with "1 High
        // St\r\nTown" gives "Postal Address : 1 High St Town".
        if (row.lines == ContactRow::kAfterBlank) text = FlattenLines(text);
        // The label already ends in a blank, so the leading one is dropped: "A\r\nB" becomes "A
        // B".
        if (row.lines == ContactRow::kJoined) text = FlattenLines(text).Mid(1);
        // The wide label plus a CString gives a CString, so the line is built in one expression.
        AddLabelRow(list, position, row.label + text);
    }
}
