/*
 * Fills the item list for the folder picked in the tree, on a worker thread, and maps a listed row
 * back to its item node. StartItemListFill looks up the tree item's node id in g_listFolders,
 * stores it in g_nSelFolderId and starts ItemListThreadProc with a ticket from g_itemListGate. The
 * worker finds the node with a depth-first walk, and FillItemList reads the folder record for its
 * count. It then walks the children until one decides the folder kind, and hands that child to the
 * matching filler of the view. That fill sets g_nFolderKind and g_pFolderItems, which
 * FindRowItemNode later uses to turn a row's Index cell back into a node, so a row lookup is only
 * valid against the fill that made the rows. Checkpoint calls between steps let a Stop end the
 * fill; items that cannot be read are counted in g_nUnreadListItems and reported in the caption.
 */
#include "app/ItemListFill.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "app/AppGlobals.h"
#include "app/FolderListCount.h"
#include "app/ItemListView.h"
#include "app/LeftView.h"
#include "app/ListRowRecords.h"
#include "app/WorkerGate.h"
#include "reader/item_reader.h"
#include "reader/ndb.h"
#include "reader/store_context.h"
#include "reader/store_load.h"

// Written by StartItemListFill on the user-interface thread and read by the worker, hence atomic.
std::atomic<uint32_t> g_nSelFolderId{0};
std::atomic<int> g_nContactRows{0};
std::atomic<int> g_nUnreadListItems{0};

namespace {

// Message flags of the associated items that a folder never lists.
constexpr int32_t kHiddenItemFlags = 0x49;

// Allocated by StartItemListFill; once the thread starts, the worker owns it, and the starter
// deletes it only when the thread could not be started. The ticket is the one Begin returned, and
// the worker passes it to Enter.
struct ItemListJob {
    CLeftView* view;
    unsigned ticket;
};

// strcmp needs a non-null szClass; FolderKindOfChild tests for null before any call.
bool ClassIs(const ItemRecord& r, const char* text) { return std::strcmp(r.szClass, text) == 0; }

void SetCaption(const CString& text) {
    if (g_pItemListView == nullptr) return;
    CTransparentStatic& caption = g_pItemListView->GetFolderCaption();
    caption.SetWindowText(L"");
    caption.SetWindowText(text);
}

// For example "Inbox" and 12 give "Inbox (12)".
CString LabelWithCount(const CString& label, int count) {
    CString text;
    text.Format(L"%s (%d)", label.GetString(), count);
    return text;
}

// Null when there is no progress bar, so the callers need no test of their own.
HWND ProgressBar() { return g_pProgressBar != nullptr ? g_pProgressBar->GetSafeHwnd() : nullptr; }

}  // namespace

bool IsNoteFolder(const ItemRecord* folderRecord) {
    return folderRecord != nullptr && folderRecord->szClass != nullptr &&
           std::strcmp(folderRecord->szClass, "IPF.Note") == 0;
}

int FolderKindOfChild(const ItemRecord& r, bool noteFolder) {
    // Sub-folders (they carry folder counts), classless children and hidden items return 0, so the
    // walk in FillItemList moves on to the next child.
    if (r.pFolderCounts != nullptr || r.szClass == nullptr || r.nMessageFlags == kHiddenItemFlags) return 0;
    // In an "IPF.Note" folder the class tests are skipped, so any child with a message sub-record
    // makes the folder a mail folder, whatever its class.
    if (!noteFolder) {
        if (ClassIs(r, "IPM.Task")) return kFolderKindTask;
        if (ClassIs(r, "IPM.StickyNote") || ClassIs(r, "IPF.StickyNote")) return kFolderKindStickyNote;
        // A journal sub-record decides "journal" even when the class is not "IPM.Activity".
        if (r.pJournal != nullptr || ClassIs(r, "IPM.Activity")) return kFolderKindJournal;
        if (ClassIs(r, "IPM.Configuration.Calendar") || ClassIs(r, "IPM.Appointment") ||
            ClassIs(r, "IPF.Appointment"))
            return kFolderKindCalendar;
        if (ClassIs(r, "IPM.Contact") || ClassIs(r, "IPM.Configuration.ContactPrefs")) return kFolderKindContact;
    }
    // The fallback for every class not matched above: mail if there is a message part, else
    // nothing.
    return r.pMessage != nullptr ? kFolderKindMail : 0;
}

ItemRecordPtr ReadListRecord(NodeEntry* node) {
    try {
        // Only StoreFileException is handled here; any other exception reaches the worker's
        // catch-all.
        return ItemRecordPtr(ReadItemRecord(g_storeFile, node));
    } catch (const StoreFileException&) {
        // Only the folder's items count, as the folder's count does.
        if (node != nullptr && (node->nodeId & 0x1F) == kNormalMessageNodeType) ++g_nUnreadListItems;
        // Callers treat null as "skip this child".
        return nullptr;
    }
}

CString UnreadItemsNote(int unread) {
    CString note;
    if (unread == 1) note = L", 1 item could not be read";
    else if (unread > 1) note.Format(L", %d items could not be read", unread);
    return note;
}

// Positions are counted from 1: index 1 returns first and index 3 follows pNextSibling twice. An
// index below 1, or one past the end of the chain, gives null.
NodeEntry* NodeAtListIndex(NodeEntry* first, long index) {
    if (index < 1) return nullptr;
    NodeEntry* node = first;
    for (long i = 1; node != nullptr && i < index; ++i) node = node->pNextSibling;
    return node;
}

NodeEntry* FindRowItemNode(int nRow) {
    if (g_pItemList == nullptr || nRow < 0) return nullptr;
    // The Index column's position depends on the folder kind, so g_nFolderKind must still be the
    // kind of the fill that made the rows.
    const CString index = g_pItemList->GetItemText(nRow, ListIndexColumn(g_nFolderKind));
    // wcstol gives 0 for an empty or non-numeric cell, and NodeAtListIndex turns that into null.
    return NodeAtListIndex(g_pFolderItems, wcstol(index.GetString(), nullptr, 10));
}

void CLeftView::StartItemListFill(HTREEITEM item) {
    // Only one fill runs at a time: a click while a worker is in the slot is ignored.
    if (g_pItemListThread != nullptr) return;
    uint32_t id = 0;
    // A tree item not found in g_listFolders leaves id 0.
    for (const folder& f : g_listFolders) {
        if (static_cast<HTREEITEM>(f.hItem) == item) {
            id = f.nNodeId;
            break;
        }
    }
    g_nSelFolderId = id;
    // The gate is entered for this run before the thread exists; if the start fails, End undoes
    // Begin so the gate is not left held.
    auto* job = new ItemListJob{this, g_itemListGate.Begin()};
    if (StartWorkerThread(ItemListThreadProc, job, g_pItemListThread) == nullptr) {
        delete job;
        g_itemListGate.End();
    }
}

UINT ItemListThreadProc(LPVOID pParam) {
    // Taking ownership at once frees the job on every exit path, including the catch blocks below.
    std::unique_ptr<ItemListJob> job(static_cast<ItemListJob*>(pParam));
    g_itemListGate.Enter(job->ticket);
    try {
        // FindFolderNode sets the flag only on a match, so it is cleared before each search.
        job->view->m_bFolderFound = FALSE;
        NodeEntry* node = job->view->FindFolderNode(g_nSelFolderId, g_pRootFolderNode);
        // A folder that is not found still goes through FillItemList with null, which clears the
        // rows and hides the progress bar.
        job->view->FillItemList(node);
    } catch (const WorkerEnded&) {
        // Stopped by the user between two rows; the frame has freed the slot.
    } catch (...) {
        // A failure outside the reads (which pass unreadable items over).
        ::ShowWindow(ProgressBar(), SW_HIDE);
    }
    // Only this run's slot: after a Stop the slot may already hold a newer fill.
    // The frame's commands and status text follow when the worker has ended
    // (the framework wakes the user-interface thread then).
    CWinThread* self = AfxGetThread();
    g_pItemListThread.compare_exchange_strong(self, nullptr);
    // Pairs with the Enter above; it runs after the slot has been released.
    g_itemListGate.Leave();
    return 1;
}

// A pre-order walk of the first-child and next-sibling tree that returns the first node whose id
// matches. An explicit stack of pending siblings stands in for recursion, so a deep folder tree
// cannot overflow the call stack.
NodeEntry* CLeftView::FindFolderNode(uint32_t nNodeId, NodeEntry* pFirst) {
    // Folder ids are 32-bit values; the tree's ids are the same values widened.
    const uint64_t wanted = nNodeId;
    std::vector<NodeEntry*> laterSiblings;
    for (NodeEntry* node = pFirst; node != nullptr || !laterSiblings.empty();) {
        // When a sibling chain ends, the walk resumes at the sibling saved most recently, which
        // belongs to the deepest unfinished level.
        if (node == nullptr) {
            node = laterSiblings.back();
            laterSiblings.pop_back();
            continue;
        }
        if (node->nodeId == wanted) {
            m_bFolderFound = TRUE;
            return node;
        }
        if (node->pFirstChild != nullptr) {
            // The next sibling is saved before the walk descends, so it is visited after the whole
            // subtree under this node.
            if (node->pNextSibling != nullptr) laterSiblings.push_back(node->pNextSibling);
            node = node->pFirstChild;
        } else {
            node = node->pNextSibling;
        }
    }
    return nullptr;
}

// Runs on the worker. Rows and row records are cleared first, then the folder record gives the
// count, then one filler runs. The progress bar and the caption are finished last.
void CLeftView::FillItemList(NodeEntry* pFolderNode) {
    CTarnwellView* view = g_pItemListView;
    if (view == nullptr) return;
    HWND list = view->GetList().GetSafeHwnd();
    g_itemListGate.Checkpoint();  // a fill stopped before it began touches nothing
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    FreeListRowRecords();  // no row refers to them any more
    // Reset before any read, so ReadListRecord counts only this fill's unreadable items.
    g_nContactRows = 0;
    g_nUnreadListItems = 0;
    bool noteFolder = false;

    CTreeCtrl& tree = GetTreeCtrl();
    // The selected tree item's text is used for every caption, and the root "Personal Folders" is
    // told apart by it.
    const CString label = tree.GetItemText(tree.GetSelectedItem());
    int chosenKind = 0;
    CString caption;   // the folder caption as this fill last set it

    if (pFolderNode != nullptr) {
        NodeEntry* firstCandidate = nullptr;
        {
            // Scoped to this block, so the folder record is freed before the children are read.
            ItemRecordPtr folderRecord = ReadListRecord(pFolderNode);
            const FolderCounts* counts = folderRecord ? folderRecord->pFolderCounts : nullptr;
            const int count = FolderListCount(counts, pFolderNode);
            g_itemListGate.Checkpoint();
            // A readable folder with a count of zero gets no columns, the caption "Label (0)" and
            // no walk; the progress bar is never shown.
            if (counts != nullptr && count == 0) {
                DeleteAllListColumns(list);
                ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
                SetCaption(LabelWithCount(label, 0));
                return;
            }
            // When the count is 0 and there are no counts (an unreadable folder record),
            // firstCandidate stays null and no filler runs.
            if (count > 0) {
                ::ShowWindow(ProgressBar(), SW_SHOW);
                // The whole count: a 16-bit range would wrap above 65535 items.
                ::SendMessageW(ProgressBar(), PBM_SETRANGE32, 0, count);
                caption = LabelWithCount(label, count);
                SetCaption(caption);
                noteFolder = IsNoteFolder(folderRecord.get());
                firstCandidate = pFolderNode->pFirstChild;
            }
        }

        for (NodeEntry* child = firstCandidate; child != nullptr; child = child->pNextSibling) {
            g_itemListGate.Checkpoint();
            ItemRecordPtr record = ReadListRecord(child);
            const int kind = record ? FolderKindOfChild(*record, noteFolder) : 0;
            if (kind == 0) continue;
            // Freed before the filler, which reads every child again itself.
            record.reset();
            // The deciding child, not the folder's first child, becomes item 1. Both the filler
            // and the later row lookups count from it, so children before it are never listed.
            g_nFolderKind = kind;
            g_pFolderItems = child;
            chosenKind = kind;
            switch (kind) {
            case kFolderKindTask: view->FillTaskList(label); break;
            case kFolderKindStickyNote: view->FillNoteList(label); break;
            case kFolderKindJournal: view->FillJournalList(label); break;
            case kFolderKindCalendar: view->FillAppointmentList(label); break;
            case kFolderKindContact: view->FillContactList(label); break;
            default: view->FillMailList(child, label); break;
            }
            // Only the first child that decides a kind picks the filler; there is one filler per
            // fill.
            break;
        }
    }

    g_itemListGate.Checkpoint();
    ::SendMessageW(ProgressBar(), PBM_SETPOS, 100, 0);
    ::ShowWindow(ProgressBar(), SW_HIDE);
    // The root gets no columns and a caption with no count.
    if (label == L"Personal Folders") {
        DeleteAllListColumns(list);
        ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        caption = label;
        SetCaption(caption);
    }
    // For contacts, the caption counts the rows actually inserted, since MakeContactRow skips
    // children that are not contacts.
    if (chosenKind == kFolderKindContact) {
        caption = LabelWithCount(label, g_nContactRows);
        SetCaption(caption);
    }
    // Items lost to a file error are told beside the folder's count.
    if (g_nUnreadListItems > 0) SetCaption(caption + UnreadItemsNote(g_nUnreadListItems));
}
