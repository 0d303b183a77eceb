// One checked folder into the new personal store: its items found, its path
// from the folder tree, the folder chain in the item writer, the folder
// opened, and every item of the folder read, routed by its class, handed to
// its exporter and its outcome counted once, with counters, bars and the
// free-space step every 150 items; then the folder closed. The item writer's
// batch is ended (a checkpoint: the new store on disk holds everything so
// far) as CheckpointDue says; a batch end that fails stops the save, and the
// items it held are counted lost (and nothing of them besides).
#include "app/AppGlobals.h"
#include "app/FolderListCount.h"
#include "app/LeftView.h"
#include "app/Prompts.h"
#include "export/AttachmentFiles.h"
#include "export/CheckpointRule.h"
#include "export/ContactExport.h"
#include "export/DestinationChecks.h"
#include "export/ExportState.h"
#include "export/ExportText.h"
#include "export/ItemExporters.h"
#include "export/LoomcraftDriver.h"
#include "export/MailExport.h"
#include "export/OstSaving.h"
#include "export/SaveLosses.h"
#include "reader/item_reader.h"
#include "reader/store_load.h"

#include <commctrl.h>

#include <vector>

namespace {

const int kFreeSpaceStep = 150;
// The counters reach the dialog at most this often; a repaint per item
// would cost more than saving the item.
const DWORD kShowCountersEveryMs = 100;
// The save stops when the destination disk has this many free bytes or fewer.
const ULONGLONG kMinimumFreeBytes = 314572800ULL;   // 300 MiB
const wchar_t kPersonalFolders[] = L"Personal Folders";

HWND FolderTree() { return g_pLeftView != nullptr ? g_pLeftView->GetTreeCtrl().GetSafeHwnd() : nullptr; }

CString TreeItemText(HWND tree, HTREEITEM item) {
    wchar_t text[1024] = L"";
    TVITEMW tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = text;
    tvi.cchTextMax = 1024;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    return CString(text);
}

// The folder tree's item of a folder, or NULL.
HTREEITEM TreeItemOfFolder(uint32_t folderId) {
    for (const folder& f : g_listFolders)
        if (f.nNodeId == folderId) return static_cast<HTREEITEM>(f.hItem);
    return nullptr;
}

// A node read into a record; a file error counts as an unreadable node.
ItemRecord* ReadNode(NodeEntry* node) {
    try {
        return ReadItemRecord(g_storeFile, node);
    } catch (...) {
        return nullptr;
    }
}

// The folder's path below "Personal Folders": the names after it, each with
// its "\". The search starts behind the store path (the root item's text),
// so that a store kept in a folder named "Personal Folders" cuts nothing.
CString RelativeFolderPath(const CString& fullPath) {
    int start = 0;
    if (!g_strOstPath.IsEmpty() && fullPath.Left(g_strOstPath.GetLength()) == g_strOstPath)
        start = g_strOstPath.GetLength();
    const int found = fullPath.Find(kPersonalFolders, start);
    if (found < 0) return fullPath;
    return fullPath.Mid(found + 17);
}

// The item writer's state in this save: items handed over since its last
// good checkpoint, and whether a batch end has failed (the store then takes
// nothing more).
int g_pendingItems = 0;
// What the items handed over since the last checkpoint were stored without:
// told once the checkpoint holds them (an item lost with its batch counts
// as one item, and nothing of it besides).
std::vector<ItemOutcome> g_pendingLacks;
int g_checkpointedItems = 0;
DWORD g_lastCheckpoint = 0;
DWORD g_lastCheckpointCost = 0;   // how long the last batch end took
bool g_writerFailed = false;
bool g_destinationFull = false;   // the last failure's destination was full
// Why the save stopped before its end, for the items it did not reach: a
// system error code, else a text.
DWORD g_stopError = 0;
CString g_stopText;
const wchar_t kUnreadableItem[] = L"An item cannot be read from the store being saved.";
const wchar_t kUnsentContact[] = L"Contacts marked as unsent (message flags 9) are not saved.";
const wchar_t kMissingItem[] = L"Items a folder lists cannot be found in the store being saved.";
const wchar_t kStoppedByUser[] = L"The save was stopped before it reached them.";
const wchar_t kShortOfSpace[] = L"There is not enough free disk space at the destination.";
const wchar_t kFolderNotMade[] = L"The item writer cannot make their folder in the new store.";

void StopBecause(DWORD error, const CString& text) {
    g_stopError = error;
    g_stopText = text;
}

// Node type of a search folder in the low 5 bits of its node id ([MS-PST] 2.2.2.1).
const uint64_t kSearchFolderNodeType = 0x03;

// Items the folder's record counts but the node tree does not hold: a store
// cut short, or a damaged node tree, lost them. A search folder counts the
// items it finds in other folders, which those folders count.
int MissingItems(const FolderCounts* counts, const NodeEntry* folderNode) {
    if (counts == nullptr || (folderNode->nodeId & 0x1F) == kSearchFolderNodeType) return 0;
    const int listed = counts->nContentCount;
    const int held = CountMessageNodes(folderNode);
    return listed > held ? listed - held : 0;
}

// A node of the folder that is an item (not a sub-folder or an associated item).
bool IsMessageNode(const NodeEntry* node) { return (node->nodeId & 0x1F) == kNormalMessageNodeType; }

// The items from this node of a folder's child chain to its end.
int ItemsFrom(const NodeEntry* child) {
    int count = 0;
    for (; child != nullptr; child = child->pNextSibling)
        if (IsMessageNode(child)) ++count;
    return count;
}

bool EnoughFreeSpaceAt(const CString& folder) {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    // Only a failing query counts as enough space: the item writer then
    // reports a full disk its own way.
    if (!g_Seams.GetDiskFreeSpaceEx(folder, &available, &total, &free)) return true;
    return free.QuadPart > kMinimumFreeBytes;
}

// Why the item writer failed, as far as the destination tells: a full disk,
// the folder's own error, else the component's text. It becomes the reason
// of the save's stop. True for a full disk.
bool NoteWriterFailureReason(const CString& componentText) {
    const DWORD error = FolderWriteError(g_strDestDir);
    const bool full = !EnoughFreeSpaceAt(g_strDestDir) || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    if (full) StopBecause(ERROR_DISK_FULL, CString());
    else if (error != 0) StopBecause(error, CString());
    else StopBecause(0, componentText);
    g_destinationFull = full;
    return full;
}

// Ends the item writer's batch: a checkpoint. On failure the items it held
// are counted lost and the store takes nothing more.
bool EndBatchChecked() {
    if (g_writerFailed) return false;
    try {
        const DWORD start = GetTickCount();
        g_itemWriter.EndBatch();
        g_checkpointedItems += g_pendingItems;
        g_pendingItems = 0;
        for (const ItemOutcome& stored : g_pendingLacks) g_saveLosses.Count(stored);
        g_pendingLacks.clear();
        g_lastCheckpoint = GetTickCount();
        g_lastCheckpointCost = g_lastCheckpoint - start;
        return true;
    } catch (...) {
        const CString text = CurrentFailureText();
        g_writerFailed = true;
        NoteWriterFailureReason(text);
        g_saveLosses.Items(g_pendingItems, g_stopError, g_stopText);
        g_pendingItems = 0;
        g_pendingLacks.clear();
        return false;
    }
}

bool BeginBatchChecked() {
    if (g_writerFailed) return false;
    try {
        g_itemWriter.BeginBatch();
        return true;
    } catch (...) {
        g_writerFailed = true;
        NoteWriterFailureReason(CurrentFailureText());
        return false;
    }
}

// The item handed to the exporter of its route; what became of it.
ItemOutcome ExportItem(ItemRoute route, ItemRecord* record) {
    ItemOutcome outcome = ItemOutcome::LeftOut();
    try {
        switch (route) {
        case ItemRoute::Task: outcome = ExportTaskItem(record); break;
        case ItemRoute::StickyNote: outcome = ExportStickyNoteItem(record); break;
        case ItemRoute::Journal: outcome = ExportJournalItem(record); break;
        case ItemRoute::Appointment: outcome = ExportAppointmentItem(record); break;
        case ItemRoute::Contact: outcome = ExportContactItem(record); break;
        case ItemRoute::Mail: outcome = ExportMailItem(record, CString(g_strPstFolderPath)); break;
        case ItemRoute::CountOnly:
            // A contact marked as unsent is left out, and told of.
            if (record->nKind == kItemKindContact) outcome = ItemOutcome::Lost(0, kUnsentContact);
            break;
        default: break;
        }
    } catch (...) {
        outcome = ItemOutcome::Lost(0, kReasonNotReady);
    }
    ReleaseAttachmentFiles();   // the item writer has read them
    return outcome;
}

// The route of a child of the folder: an item of the folder's hidden part
// without a delivery time (a view or rule setting, not a mail) is counted,
// not stored.
ItemRoute RouteOfChild(const ItemRecord& record, const NodeEntry* child) {
    const ItemRoute route = RouteForItem(record);
    if (route == ItemRoute::Mail && !IsMessageNode(child) && record.pMessage->pftMessageDeliveryTime == nullptr)
        return ItemRoute::CountOnly;
    return route;
}

// Frees a record read for one item when the item's step ends.
struct RecordOwner {
    ItemRecord* record;
    ~RecordOwner() { FreeItemRecord(record); }
};

void CloseFolderQuietly() {
    try {
        g_itemWriter.CloseFolder();
    } catch (...) {
    }
}

}  // namespace

CString COstSaving::BuildFolderPath(uint32_t folderId) {
    HTREEITEM item = TreeItemOfFolder(folderId);
    HWND tree = FolderTree();
    if (item == nullptr || tree == nullptr) return CString();
    CString path = L"\\" + TreeItemText(tree, item);
    for (HTREEITEM parent = TreeView_GetParent(tree, item); parent != nullptr;
         parent = TreeView_GetParent(tree, parent))
        path = L"\\" + TreeItemText(tree, parent) + path;
    return path.Mid(1) + L"\\";
}

void COstSaving::CreatePstFolderChain(const CString& relativePath) {
    const CString base = g_strPstRootPath + L"\\";
    for (int slash = relativePath.Find(L'\\'); slash >= 0; slash = relativePath.Find(L'\\', slash + 1)) {
        const CString prefix = relativePath.Left(slash);
        g_strPstFolderPath = base + prefix;
        // The store has its own deleted-items folder.
        if (prefix.CompareNoCase(L"Deleted Items") == 0) continue;
        if (!BeginBatchChecked()) return;
        try {
            ComText path(g_strPstFolderPath);
            g_itemWriter.CreateFolder(path.Ref());
        } catch (...) {
            // The folder is made when it is opened.
        }
        if (!EndBatchChecked()) return;
    }
}

bool COstSaving::EnoughFreeSpace() { return EnoughFreeSpaceAt(g_strDestDir); }

void COstSaving::ItemsHandedOver(int& checkpointed, int& afterCheckpoint) {
    checkpointed = g_checkpointedItems;
    afterCheckpoint = g_pendingItems;
}

void COstSaving::BeginWriterState() {
    g_pendingItems = 0;
    g_pendingLacks.clear();
    g_checkpointedItems = 0;
    g_lastCheckpoint = GetTickCount();
    g_lastCheckpointCost = 0;
    g_writerFailed = false;
    g_destinationFull = false;
    StopBecause(0, CString());
}

void COstSaving::NoteUserStop() { StopBecause(0, kStoppedByUser); }

void COstSaving::CountFolderNotReached(const NodeEntry* folderNode) {
    if (folderNode != nullptr) g_saveLosses.Items(ItemsFrom(folderNode->pFirstChild), g_stopError, g_stopText);
}

int COstSaving::StopForWriterFailure(bool destinationFull, const NodeEntry* notHandedOver) {
    g_saveLosses.Items(ItemsFrom(notHandedOver), g_stopError, g_stopText);
    if (destinationFull)
        AppMessageBox(GetSafeHwnd(), L"There is not enough free disk space. Please select another path for saving.",
                      g_szCaption, MB_SYSTEMMODAL | MB_ICONHAND);
    DeleteAttachmentFiles();
    return 2;
}

// One folder's save in progress.
struct COstSaving::FolderRun {
    NodeEntry* node = nullptr;
    CString name;              // as the dialog shows it
    bool top = false;          // the store's top folder ("Personal Folders")
    int missing = 0;           // items its record lists that the store does not hold
    CString path;              // the folder in the new store
    int count = 0;             // the folder's list count: it scales the bar
    CString countText, counterText;
    int storedInFolder = 0;    // items handed to the item writer in this folder
    // Counters waiting to be shown: the latest text and bar positions.
    CString shownCount;
    int shownFolderPos = -1, shownTotalPos = -1;
    bool pending = false;
    DWORD lastShown = 0;
};

// Finding the items: the folder's own record gives its name and count. A
// folder whose record the damage keeps from being read still has its items
// saved, under the name the tree shows for it ("Folder <id>"), with the node
// tree for its count.
COstSaving::FolderRun COstSaving::FindFolderItems(uint32_t folderId, NodeEntry* folderNode) {
    FolderRun run;
    run.node = folderNode;
    ItemRecord* record = ReadNode(folderNode);
    const bool recordRead = record != nullptr && record->pFolderCounts != nullptr;
    const FolderCounts stored = recordRead ? *record->pFolderCounts : FolderCounts{};
    const FolderCounts* counts = recordRead ? &stored : nullptr;
    run.name = recordRead ? WidenStoreText(record->txDisplayName) : TreeItemText(FolderTree(), TreeItemOfFolder(folderId));
    FreeItemRecord(record);
    run.top = g_pRootFolderNode != nullptr && folderNode->pFirstChild == g_pRootFolderNode;
    run.missing = MissingItems(counts, folderNode);
    // A folder whose stored count is 0 still has its items saved: the node
    // tree decides what is read, the count (the list's own) scales the bar.
    run.count = FolderListCount(counts, folderNode);
    return run;
}

// The folder chain in the new store. The store's top folder keeps its own
// items in the new store's top folder. False when the item writer failed.
bool COstSaving::CreateFolderInNewStore(uint32_t folderId, FolderRun& run) {
    if (run.top)
        g_strPstFolderPath = g_strPstRootPath;
    else
        CreatePstFolderChain(RelativeFolderPath(BuildFolderPath(folderId)));
    run.path = g_strPstFolderPath;
    return !g_writerFailed;
}

// Opens the folder for its items: 0 when open, else SaveFolder's result. A
// folder the item writer cannot open has its items counted lost, and the
// save goes on with the next folder.
int COstSaving::OpenFolderForItems(FolderRun& run) {
    g_nFolderItemCount = run.count;
    run.countText.Format(L"%d", run.count);
    g_nSavedInFolder = 0;
    SetItemText(IDC_FOLDER_VALUE, run.name);
    SetBarRange(IDC_PROGRESS_FOLDER, run.count);
    run.lastShown = GetTickCount() - kShowCountersEveryMs;

    if (!BeginBatchChecked()) return StopForWriterFailure(g_destinationFull, run.node->pFirstChild);
    try {
        ComText path(run.path);
        g_itemWriter.OpenFolder(path.Ref());
        return 0;
    } catch (...) {
        const CString text = CurrentFailureText();
        g_saveLosses.Items(ItemsFrom(run.node->pFirstChild), 0, text.IsEmpty() ? CString(kFolderNotMade) : text);
        g_saveLosses.Items(run.missing, 0, kMissingItem);
        if (!EndBatchChecked()) return StopForWriterFailure(g_destinationFull, nullptr);
        return 1;
    }
}

void COstSaving::ShowCounters(FolderRun& run, const CString& text, int folderPos, int totalPos) {
    run.shownCount = text;
    if (folderPos >= 0) run.shownFolderPos = folderPos;
    if (totalPos >= 0) run.shownTotalPos = totalPos;
    run.pending = true;
    if (GetTickCount() - run.lastShown >= kShowCountersEveryMs) FlushCounters(run);
}

void COstSaving::FlushCounters(FolderRun& run) {
    if (!run.pending) return;
    if (run.shownFolderPos >= 0) SetBarPos(IDC_PROGRESS_FOLDER, run.shownFolderPos);
    if (run.shownTotalPos >= 0) SetBarPos(IDC_PROGRESS_TOTAL, run.shownTotalPos);
    SetItemText(IDC_COUNT_VALUE, run.shownCount);
    run.pending = false;
    run.lastShown = GetTickCount();
}

// The free-space step before an item: false when the disk is short of space
// and the save has stopped (the item and the rest of the folder counted).
// The item writer's folder is closed and opened again at each step. A
// failure there loses nothing by itself: every item names its folder, and
// an item the item writer refuses is counted.
bool COstSaving::FreeSpaceStep(FolderRun& run, const NodeEntry* child) {
    if (!EnoughFreeSpace()) {
        FlushCounters(run);
        CloseFolderQuietly();
        AppMessageBox(GetSafeHwnd(), L"There is not enough free disk space. Please select another path for saving.",
                      g_szCaption, MB_SYSTEMMODAL | MB_ICONHAND);
        StopBecause(0, kShortOfSpace);
        g_saveLosses.Items(ItemsFrom(child), g_stopError, g_stopText);
        EndBatchChecked();
        DeleteAttachmentFiles();
        return false;
    }
    try {
        g_itemWriter.CloseFolder();
        ComText path(run.path);
        g_itemWriter.OpenFolder(path.Ref());
    } catch (...) {
    }
    return true;
}

// Counts what became of one item, once. A stored item waits for the next
// checkpoint to have what it lacks told; a lost one counts as one item. True
// when the item was refused on a full destination: the save stops as the
// free-space step stops it, and the item is lost for that reason.
bool COstSaving::CountOutcome(FolderRun& run, ItemOutcome& outcome, const ItemRecord& record) {
    if (outcome.IsStored()) {
        outcome.AddWhatTheRecordLacks(record);
        ++g_pendingItems;
        ++run.storedInFolder;
        if (outcome.Lacks()) g_pendingLacks.push_back(std::move(outcome));
        return false;
    }
    bool full = false;
    if (outcome.refused && NoteWriterFailureReason(outcome.lost.text)) {
        outcome.lost = LossReason{g_stopError, g_stopText};
        full = true;
    }
    g_saveLosses.Count(outcome);
    return full;
}

// One child of the folder: read, routed, exported and counted; false when
// the save has stopped.
bool COstSaving::SaveItem(FolderRun& run, NodeEntry* child) {
    ItemRecord* record = ReadNode(child);
    if (record == nullptr) {
        if (IsMessageNode(child)) g_saveLosses.Item(0, kUnreadableItem);
        return true;
    }
    const RecordOwner owner{record};
    const ItemRoute route = RouteOfChild(*record, child);
    if (route == ItemRoute::Skip) {
        // An item whose class the damage keeps from being read.
        if (IsMessageNode(child) && record->pFolderCounts == nullptr && record->szClass == nullptr)
            g_saveLosses.Item(0, kUnreadableItem);
        return true;
    }
    if (route == ItemRoute::NotCounted) {
        // An item node without any message property: its properties could not be read.
        if (IsMessageNode(child)) g_saveLosses.Item(0, kUnreadableItem);
        ShowCounters(run, run.counterText + L"/" + run.countText, -1, -1);
        return true;
    }
    if (g_nSavedInFolder % kFreeSpaceStep == 0 && !FreeSpaceStep(run, child)) return false;

    ItemOutcome outcome = ExportItem(route, record);
    bool stop = CountOutcome(run, outcome, *record);
    if (!stop && CheckpointDue(g_pendingItems, run.storedInFolder, GetTickCount() - g_lastCheckpoint,
                               g_lastCheckpointCost))
        stop = !EndBatchChecked() || !BeginBatchChecked();

    if (g_nSavedInFolder < g_nFolderItemCount) ++g_nSavedInFolder;
    run.counterText.Format(L"%d", g_nSavedInFolder);
    ++g_nSavedTotal;
    ShowCounters(run, run.counterText + L"/" + run.countText, g_nSavedInFolder, g_nSavedTotal);
    if (!stop) return true;
    FlushCounters(run);
    CloseFolderQuietly();
    EndBatchChecked();
    StopForWriterFailure(g_destinationFull, child->pNextSibling);
    return false;
}

// After the items (all of them, or up to a Stop): the folder closed, with
// what it did not reach and what its record lists but the store lacks.
int COstSaving::CloseFolderAfterItems(FolderRun& run, const NodeEntry* notReached) {
    FlushCounters(run);
    if (g_bSaveAbort) {
        NoteUserStop();
        g_saveLosses.Items(ItemsFrom(notReached), g_stopError, g_stopText);
    } else {
        SetBarPos(IDC_PROGRESS_FOLDER, run.count);
    }
    g_saveLosses.Items(run.missing, 0, kMissingItem);
    CloseFolderQuietly();
    if (!EndBatchChecked()) return StopForWriterFailure(g_destinationFull, nullptr);
    DeleteAttachmentFiles();
    return 1;
}

int COstSaving::SaveFolder(uint32_t folderId, NodeEntry* folderNode) {
    g_bFolderEmpty = FALSE;
    if (g_bSaveAbort) {
        NoteUserStop();
        CountFolderNotReached(folderNode);
        return 1;
    }
    FolderRun run = FindFolderItems(folderId, folderNode);
    if (!CreateFolderInNewStore(folderId, run)) return StopForWriterFailure(g_destinationFull, folderNode->pFirstChild);
    // The top folder is stored only when it holds items of its own.
    if (folderNode->pFirstChild == nullptr || (run.top && ItemsFrom(folderNode->pFirstChild) == 0 && run.missing == 0)) {
        g_saveLosses.Items(run.missing, 0, kMissingItem);
        g_bFolderEmpty = TRUE;
        return 1;
    }
    if (const int result = OpenFolderForItems(run)) return result;

    NodeEntry* child = folderNode->pFirstChild;
    for (; child != nullptr && !g_bSaveAbort; child = child->pNextSibling) {
        g_saveGate.Checkpoint();
        if (g_bSaveAbort) break;
        if (!SaveItem(run, child)) return 2;
    }
    return CloseFolderAfterItems(run, child);
}
