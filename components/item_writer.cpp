/*
 * Stores items in a personal store file through IDispatch calls. kMembers describes each member
 * and the order of its parameters, which is the index each Save method reads. Every call passes
 * through Invoke to DispatchObject, which lands in Call, and Call switches on the member id.
 * CreateStore must come first, because every folder path resolves in store_. Files named by
 * AddAttachment collect in named_; Invoke hands them to itemFiles_ for the next item call only,
 * and Store puts them ahead of that call's own files. EndBatch checkpoints the store, and the
 * destructor closes it through StoreRegistry.
 */
#include "components/item_writer.h"

#include "components/attachment_files.h"
#include "components/class_ids.h"
#include "components/item_content.h"
#include "components/text_convert.h"
#include "writer/msg_items.h"

namespace components {

namespace {
// Every task is stored with this status, whatever the caller passes.
constexpr int32_t kTaskNotStarted = 0;
// Every sticky note gets this colour; SaveNote takes no colour argument.
constexpr int32_t kNoteYellow = 3;

// PidTagReceivedByName, -AddressType, -EmailAddress ([MS-OXOMSG]).
constexpr uint16_t kPidReceivedByName = 0x0040;
constexpr uint16_t kPidReceivedByAddressType = 0x0075;
constexpr uint16_t kPidReceivedByEmailAddress = 0x0076;

constexpr ParamType kText = ParamType::Text;
constexpr ParamType kInteger = ParamType::Integer;

// The position of each parameter is the argument index its Save method reads; for example,
// SaveMail reads BodyType as args.Integer(7) and the body as args.Text(6).
const MemberInfo kMembers[] = {
    {kDispBeginBatch, L"BeginBatch", MemberKind::Method, ResultType::Variant,
     L"Begins a group of calls; EndBatch ends it.", {}},
    {kDispCreateStore, L"CreateStore", MemberKind::Method, ResultType::Text,
     L"Creates a new personal store file under a display name; folder paths begin with two backslashes and that name.",
     {{L"Path", kText}, {L"DisplayName", kText}}},
    {kDispCreateFolder, L"CreateFolder", MemberKind::Method, ResultType::Text,
     L"Makes the folder of a folder path (\\\\Store\\Folder\\Sub) and its missing parents.", {{L"FolderPath", kText}}},
    {kDispSaveMail, L"SaveMail", MemberKind::Method, ResultType::Text,
     L"Stores a mail. BodyType: 0 plain text, 1 HTML, 3 RTF.",
     {{L"FolderPath", kText}, {L"Subject", kText}, {L"Recipients", kText}, {L"HeaderFile", kText}, {L"Date", kText},
      {L"Attachments", kText}, {L"Body", kText}, {L"BodyType", kInteger}, {L"Spare1", kText, true},
      {L"Spare2", kText, true}}},
    {kDispOpenFolder, L"OpenFolder", MemberKind::Method, ResultType::Text,
     L"Opens the folder of a folder path for the items that follow (made when missing).", {{L"FolderPath", kText}}},
    {kDispCloseFolder, L"CloseFolder", MemberKind::Method, ResultType::Text, L"Closes the open folder.", {}},
    {kDispSaveAppointment, L"SaveAppointment", MemberKind::Method, ResultType::Text,
     L"Stores an appointment. BodyType: 0 plain text, 1 HTML, 3 RTF.",
     {{L"FolderPath", kText}, {L"Subject", kText}, {L"Organizer", kText}, {L"Start", kText}, {L"End", kText},
      {L"Spare1", kText, true}, {L"Location", kText}, {L"Spare2", kText, true}, {L"Body", kText},
      {L"BodyType", kInteger}}},
    {kDispEndBatch, L"EndBatch", MemberKind::Method, ResultType::Variant,
     L"Ends a group of calls: the store file holds everything stored so far.", {}},
    {kDispSaveJournal, L"SaveJournal", MemberKind::Method, ResultType::Text,
     L"Stores a journal entry. BodyType: 0 plain text, 1 HTML, 3 RTF.",
     {{L"FolderPath", kText}, {L"Attachment", kText}, {L"Body", kText}, {L"Spare", kText, true}, {L"Subject", kText},
      {L"BodyType", kInteger}}},
    {kDispSaveTask, L"SaveTask", MemberKind::Method, ResultType::Text,
     L"Stores a task. BodyType: 0 plain text, 1 HTML, 3 RTF.",
     {{L"FolderPath", kText}, {L"Date", kText}, {L"Attachment", kText}, {L"Body", kText}, {L"Spare", kText, true},
      {L"Subject", kText}, {L"BodyType", kInteger}}},
    {kDispSaveNote, L"SaveNote", MemberKind::Method, ResultType::Text,
     L"Stores a sticky note. BodyType: 0 plain text, 1 HTML, 3 RTF.",
     {{L"FolderPath", kText}, {L"Body", kText}, {L"Subject", kText}, {L"BodyType", kInteger}}},
    {kDispAddAttachment, L"AddAttachment", MemberKind::Method, ResultType::Text,
     L"Names a file to attach to the next item this writer stores; it comes before that call's own attachment files.",
     {{L"Path", kText}}},
};

// Declaring it first lets kInterfaces take its address before the definition, which in turn points
// to kItemWriterLibrary and kMembers.
extern const InterfaceInfo kItemWriterInterface;
const InterfaceInfo* const kInterfaces[] = {&kItemWriterInterface};
const InterfaceInfo kItemWriterInterface = {
    &kItemWriterLibrary, L"IClass1", {0xc17fd87d, 0x8400, 0x49b7, {0xb1, 0x4e, 0x69, 0x2f, 0x44, 0xb9, 0xae, 0x6e}},
    L"Personal store item writer", kMembers, sizeof kMembers / sizeof kMembers[0]};

// An empty text gives an empty list, so the item is stored without a file rather than with a
// nameless one; for example, SaveTask with an empty attachment path stores a task alone.
std::vector<std::wstring> OnePath(const std::wstring& path) {
    return path.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{path};
}

// Only these five members take the files named by AddAttachment; any other call, AddAttachment
// included, leaves named_ waiting.
bool IsItemCall(DISPID id) {
    return id == kDispSaveMail || id == kDispSaveAppointment || id == kDispSaveJournal || id == kDispSaveTask ||
           id == kDispSaveNote;
}

}  // namespace

const LibraryInfo kItemWriterLibrary = {
    L"Loomcraft", L"loomcraft.Class1",
    {0x0ef64420, 0xe087, 0x41b1, {0xa6, 0xcc, 0x8c, 0x70, 0x12, 0x0c, 0x5f, 0x0c}},
    L"Loomcraft personal store item writer", L"Class1", kClsidItemWriter, kInterfaces,
    sizeof kInterfaces / sizeof kInterfaces[0]};

const InterfaceInfo& ItemWriter::Interface() const { return kItemWriterInterface; }

ItemWriter::~ItemWriter() {
    // The store is finished when its writer goes; a failure here has no
    // caller to go to, and the file keeps its last checkpoint. It is told
    // to a debugger.
    try {
        StoreRegistry::Instance().Close(store_);
    } catch (const std::exception& e) {
        OutputDebugStringA(("Loomcraft: the store could not be finished: " + std::string(e.what()) + "\n").c_str());
    } catch (...) {
        OutputDebugStringA("Loomcraft: the store could not be finished.\n");
    }
}

STDMETHODIMP ItemWriter::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argError) {
    if (!IsItemCall(id)) return DispatchObject::Invoke(id, riid, lcid, flags, params, result, exception, argError);
    // Swapping and then clearing gives the named files to this call alone. After AddAttachment(a)
    // and then SaveNote, the note carries a even though SaveNote has no file parameter; a SaveMail
    // after that gets none.
    itemFiles_.swap(named_);
    named_.clear();
    const HRESULT hr = DispatchObject::Invoke(id, riid, lcid, flags, params, result, exception, argError);
    // The files are cleared whatever hr says, so a failed item's files never pass to the next one.
    itemFiles_.clear();          // their handles close
    return hr;
}

void ItemWriter::AddAttachment(const std::wstring& path) {
    // Unlike the Save calls, where an empty path means no file, an empty name here is refused.
    if (path.empty()) throw CallError(E_INVALIDARG, "An attachment file has an empty path.");
    const HeldAttachments file(OnePath(path), false);
    // OnePath gave a one-element list, since the path is not empty, so front() is this file's
    // entry.
    named_.push_back(file.Files().front());
}

void ItemWriter::Store(const FolderRef& folder, const std::string& messageClass, MessageFill fill,
                       const HeldAttachments& ownFiles) {
    // itemFiles_ is copied rather than moved, so it stays whole until Invoke clears it. The named
    // files come first and the call's own files follow.
    std::vector<AttachmentFile> files = itemFiles_;
    files.insert(files.end(), ownFiles.Files().begin(), ownFiles.Files().end());
    folder.store->AddItem(folder.folder, messageClass, std::move(fill), files);
}

void ItemWriter::Call(const MemberInfo& member, WORD, const DispatchArgs& args, VARIANT& result) {
    switch (member.id) {
    case kDispBeginBatch:
        break;
    case kDispEndBatch:
        // BeginBatch does nothing, and EndBatch without a store does nothing either.
        if (store_) store_->Checkpoint();
        break;
    case kDispCreateStore:
        named_.clear();          // named for an item of the store before
        CreateStore(args.Text(0), args.Text(1));
        break;
    case kDispCreateFolder:
        Folder(args.Text(0));
        break;
    case kDispOpenFolder:
        // The same resolution as CreateFolder, so a missing folder is made here too; CloseFolder
        // then just forgets it.
        openFolder_ = Folder(args.Text(0));
        break;
    case kDispCloseFolder:
        openFolder_ = FolderRef{};
        break;
    case kDispSaveMail: SaveMail(args); break;
    case kDispSaveAppointment: SaveAppointment(args); break;
    case kDispSaveJournal: SaveJournal(args); break;
    case kDispSaveTask: SaveTask(args); break;
    case kDispSaveNote: SaveNote(args); break;
    case kDispAddAttachment: AddAttachment(args.Text(0)); break;
    // Reached only by a member listed in kMembers that has no case here.
    default: throw std::logic_error("member without a body");
    }
    // Each member answers with an empty text; a throw above skips this, and the error goes to the
    // caller.
    SetEmptyText(result);
}

void ItemWriter::CreateStore(const std::wstring& path, const std::wstring& displayName) {
    // A refused store leaves the writer's own as it was; a made one takes
    // its place, and the old one is finished (its failure is this call's).
    std::shared_ptr<OpenStore> made = StoreRegistry::Instance().Create(path, displayName, store_);
    // The open folder belongs to the old store and must not be used with the new one.
    openFolder_ = FolderRef{};
    std::shared_ptr<OpenStore> old = std::move(store_);
    // store_ is replaced before the old store closes, so when that Close throws, the writer
    // already holds the new store.
    store_ = std::move(made);
    StoreRegistry::Instance().Close(old);
}

// One resolution serves CreateFolder, OpenFolder and the folder argument of every Save call.
FolderRef ItemWriter::Folder(const std::wstring& folderPath) const { return ResolveFolderIn(store_, folderPath, true); }

// folder; subject; recipients; header file; date text; attachment list;
// body; body type; two empty texts.
void ItemWriter::SaveMail(const DispatchArgs& args) {
    // Every argument is read and converted before Store, and the lambda captures the results by
    // value, so it holds nothing of args.
    const FolderRef folder = Folder(args.Text(0));
    const std::u16string subject = U16(args.Text(1));
    const MailRecipients to = ParseMailRecipients(args.Text(2));
    const Address sender = ReadHeaderSender(args.Text(3));
    const uint64_t time = FileTimeFromExportDate(args.Text(4));
    const std::wstring body = args.Text(6);
    const int bodyType = CheckedBodyType(args.Integer(7));
    const HeldAttachments files(SplitPathList(args.Text(5)), true);
    Store(folder, "IPM.Note", [=](writer::Message& m) {
        m.SetSubject(subject);
        SetSender(m, sender);
        for (const Address& r : to.recipients) m.AddRecipient(U16(r.name), U16(r.email), 1);
        // The received-by name also goes in as the address, with SMTP as its type.
        if (!to.receivedBy.empty()) {
            m.SetString(kPidReceivedByName, U16(to.receivedBy));
            m.SetString(kPidReceivedByAddressType, u"SMTP");
            m.SetString(kPidReceivedByEmailAddress, U16(to.receivedBy));
        }
        SetDeliveryTime(m, time);
        SetBody(m, bodyType, body);
        m.SetRead(true);
    }, files);
}

// folder; subject; organizer; start; end; empty; location; empty; body; body type.
void ItemWriter::SaveAppointment(const DispatchArgs& args) {
    const FolderRef folder = Folder(args.Text(0));
    const std::u16string subject = U16(args.Text(1));
    const Address organizer = ParseAddressText(args.Text(2));
    uint64_t start = FileTimeFromExportDate(args.Text(3));
    uint64_t end = FileTimeFromExportDate(args.Text(4));
    // When one time text gives 0, it takes the other; with start 0 and end E, both become E, and
    // when both give 0, both stay 0.
    if (!start) start = end;
    if (!end) end = start;
    const std::u16string location = U16(args.Text(6));
    const std::wstring body = args.Text(8);
    const int bodyType = CheckedBodyType(args.Integer(9));
    Store(folder, "IPM.Appointment", [=](writer::Message& m) {
        m.SetSubject(subject);
        SetSender(m, organizer);
        // Without any time, no appointment times are written, and only a non-empty location goes
        // to its named property.
        if (start) writer::SetAppointment(m, start, end, location);
        else if (!location.empty()) m.SetString(m.Named(writer::kPsetidAppointment, 0x8208), location);
        SetBody(m, bodyType, body);
        m.SetRead(true);
    }, HeldAttachments());
}

// folder; attachment path; body; empty; subject; body type.
void ItemWriter::SaveJournal(const DispatchArgs& args) {
    const FolderRef folder = Folder(args.Text(0));
    const std::wstring body = args.Text(2);
    const std::u16string subject = U16(args.Text(4));
    const int bodyType = CheckedBodyType(args.Integer(5));
    const HeldAttachments files(OnePath(args.Text(1)), false);
    // The calls carry no start: the entry begins when it is stored, as one
    // made by hand does. Readers that list journal entries by their times
    // (readpst) pass over an entry that has none.
    const uint64_t start = writer::FileTimeNow();
    Store(folder, "IPM.Activity", [=](writer::Message& m) {
        m.SetSubject(subject);
        m.SetTime(m.Named(writer::kPsetidLog, 0x8706), start);          // LogStart
        m.SetTime(m.Named(writer::kPsetidLog, 0x8708), start);          // LogEnd
        SetBody(m, bodyType, body);
        m.SetRead(true);
    }, files);
}

// folder; date text; attachment path; body; empty; subject; body type.
void ItemWriter::SaveTask(const DispatchArgs& args) {
    const FolderRef folder = Folder(args.Text(0));
    const uint64_t time = FileTimeFromExportDate(args.Text(1));
    const std::wstring body = args.Text(3);
    const std::u16string subject = U16(args.Text(5));
    const int bodyType = CheckedBodyType(args.Integer(6));
    // An empty attachment path stores the task without a file, through OnePath.
    const HeldAttachments files(OnePath(args.Text(2)), false);
    Store(folder, "IPM.Task", [=](writer::Message& m) {
        m.SetSubject(subject);
        SetDeliveryTime(m, time);
        // Every task gets kTaskNotStarted, whatever its date.
        writer::SetTask(m, kTaskNotStarted, false);
        SetBody(m, bodyType, body);
        m.SetRead(true);
    }, files);
}

// folder; body; subject; body type.
void ItemWriter::SaveNote(const DispatchArgs& args) {
    const FolderRef folder = Folder(args.Text(0));
    const std::wstring body = args.Text(1);
    const std::u16string subject = U16(args.Text(2));
    const int bodyType = CheckedBodyType(args.Integer(3));
    // Notes take no file argument; only files named through AddAttachment are attached.
    Store(folder, "IPM.StickyNote", [=](writer::Message& m) {
        m.SetSubject(subject);
        writer::SetNoteColor(m, kNoteYellow);
        SetBody(m, bodyType, body);
        m.SetRead(true);
    }, HeldAttachments());
}

}  // namespace components
