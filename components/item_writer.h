// The item writer "loomcraft.Class1": creates a new personal store and
// stores folders and items in it, one call per operation, by dispatch id or
// by name. A writer reaches only the store it created.
#pragma once
#include <memory>

#include "components/attachment_files.h"
#include "components/dispatch_object.h"
#include "components/open_store.h"

namespace components {

enum ItemWriterDispid : DISPID {
    kDispBeginBatch = 0x6003002A,
    kDispCreateStore = 0x6003002B,
    kDispCreateFolder = 0x6003002C,
    kDispSaveMail = 0x6003002D,
    kDispOpenFolder = 0x6003002E,
    kDispCloseFolder = 0x6003002F,
    kDispSaveAppointment = 0x60030031,
    kDispEndBatch = 0x60030035,
    kDispSaveJournal = 0x60030039,
    kDispSaveTask = 0x6003003A,
    kDispSaveNote = 0x6003003B,
    kDispAddAttachment = 0x6003003C,
};

extern const LibraryInfo kItemWriterLibrary;

class ItemWriter : public DispatchObject {
public:
    ItemWriter() = default;

    // An item call takes the files named for it before it runs, so that
    // they never reach a later item, whether its item is stored or not.
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

protected:
    ~ItemWriter() override;
    void Call(const MemberInfo& member, WORD kind, const DispatchArgs& args, VARIANT& result) override;
    const InterfaceInfo& Interface() const override;

private:
    void CreateStore(const std::wstring& path, const std::wstring& displayName);
    // The folder a path names in this writer's own store.
    FolderRef Folder(const std::wstring& folderPath) const;
    void SaveMail(const DispatchArgs& args);
    void SaveAppointment(const DispatchArgs& args);
    void SaveJournal(const DispatchArgs& args);
    void SaveTask(const DispatchArgs& args);
    void SaveNote(const DispatchArgs& args);
    // A file, opened now, for the next item this writer stores.
    void AddAttachment(const std::wstring& path);
    // Stores an item now: the files named before its call, then its own.
    void Store(const FolderRef& folder, const std::string& messageClass, MessageFill fill,
               const HeldAttachments& ownFiles);

    std::shared_ptr<OpenStore> store_;       // the store of the last CreateStore
    FolderRef openFolder_;
    // Files named by AddAttachment, open, waiting for the next item call,
    // and the ones the item call running now has taken.
    std::vector<AttachmentFile> named_;
    std::vector<AttachmentFile> itemFiles_;
};

}  // namespace components
