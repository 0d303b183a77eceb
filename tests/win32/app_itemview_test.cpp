// The item view in the real main frame: stores made by the store writer (and
// real samples) are loaded, a row of the item list points at an item, and
// the renderer for the folder's kind runs on a worker thread while this
// thread runs the windows, as the display worker does. The header texts, the
// label list, the body files, the browser's text view and the RTF view are
// read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppGlobals.h"
#include "app/ItemListFill.h"
#include "app/ItemRenderers.h"
#include "app/ItemListView.h"
#include "app/LeftView.h"
#include "app/MailItemsBody.h"
#include "app/MainFrm.h"
#include "app/StoreLoadObserver.h"
#include "app/TarnwellApp.h"
#include "framework/seam_script.h"
#include "reader/item_reader.h"
#include "reader/ltp.h"
#include "reader/ndb.h"
#include "reader/rtf_decompress.h"
#include "reader/store_context.h"
#include "reader/store_load.h"
#include "reader/store_tree_model.h"
#include "res/resource.h"
#include "support/temp_file.h"
#include "writer/store_description.h"

// One application object serves the whole test binary, and the fixture's SetUp runs its
// InitInstance only while no main window exists, so every AppItemView test shares one frame, one
// item pane and one item list. A test loads a store, calls Point to aim row 0 of the item list at
// the n-th child of a folder and to set the folder kind, and then calls RunDisplay, which runs a
// renderer on a worker thread while the test thread pumps messages. The test then reads back pane
// texts, label rows, body files and control rectangles. Globals such as g_pFolderItems,
// g_nFolderKind, g_bDisplayBusy and g_nHotItem carry over from one test to the next, so each test
// sets them before it displays anything, in the order Load, Point, RunDisplay.
CTarnwellApp theTestApp;

namespace {

using Clock = std::chrono::steady_clock;

// Allocates one extra wide character because GetWindowTextW writes its terminator inside the given
// count, then trims to the reported length; a window with no text yields an empty string.
std::wstring Text(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(window, &text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Reads a child of the item pane by its dialog control ID, such as IDC_SUBJECT_VALUE.
std::wstring PaneText(int id) { return Text(GetDlgItem(g_pMailItemsBody->GetSafeHwnd(), id)); }

// Drains the queue without blocking; messages sent from another thread to windows of this thread
// are also delivered while PeekMessageW runs.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the renderer on a worker, as the display worker does, with bodies
// wanted; this thread serves the windows meanwhile.
void RunDisplay(const std::function<void()>& renderer, bool displayBusy = true) {
    // The loop wakes every 5 ms at most, or sooner on any input, so that messages the renderer
    // sends to the pane's windows are served while the worker runs.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The flag is raised on the worker itself, and it is lowered before done is set, so it is
        // already false when the wait loop ends.
        g_bDisplayBusy = displayBusy;
        renderer();
        g_bDisplayBusy = false;
        done = true;
    });
    while (!done) {
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    // Delivers anything the worker posted just before it finished.
    Pump();
}

// Collects column 0 of every row of the pane's value list, the list that holds the "Label : value"
// rows of calendar, contact and journal items.
std::vector<std::wstring> LabelRows() {
    CListCtrl& list = g_pMailItemsBody->GetValueList();
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).GetString());
    return rows;
}

std::wstring RichEditText() {
    HWND edit = g_pMailItemsBody->GetRichEdit().GetSafeHwnd();
    // Code page 1200 asks for the length in UTF-16 units.
    GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
    const LRESULT n = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    // The buffer size in GETTEXTEX is in bytes, hence the sizeof(wchar_t) factor; the one extra
    // unit leaves room for the terminator.
    GETTEXTEX get = {static_cast<DWORD>((n + 1) * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]));
    // Trims at the first null, so a shorter text than the reported length leaves no trailing
    // zeros.
    text.resize(wcslen(text.c_str()));
    return text;
}

HWND Browser() { return g_pMailItemsBody->GetBrowser().GetSafeHwnd(); }

// The browser's rectangle in the pane's client coordinates.
RECT PaneRect(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // A count of two converts both corners of the screen rectangle into the pane's client
    // coordinates; this works for any control, not only the browser.
    MapWindowPoints(nullptr, g_pMailItemsBody->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A zero width and height count as collapsed; a hidden control of nonzero size does not, which is
// why the tests check visibility on their own.
bool IsCollapsed(HWND control) {
    const RECT r = PaneRect(control);
    return r.right == r.left && r.bottom == r.top;
}

std::vector<uint8_t> ReadFile(const std::wstring& path) {
    // Each wide character is narrowed on its own, so only paths whose characters fit in a char
    // survive unchanged.
    return testing_support::ReadWholeFile(std::string(path.begin(), path.end()));
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = L"";
    // GetTempPathW ends the path with a backslash, so callers append file names directly; on
    // failure the result stays empty.
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

// With TARNWELL_SHOTS naming a folder: leaves "<name>.ready" there and
// keeps the windows running until a screen grabber outside removes it.
void Screenshot(const char* name) {
    const char* dir = std::getenv("TARNWELL_SHOTS");
    // Returns at once when the variable is unset or empty, so normal runs never wait.
    if (!dir || !*dir) return;
    const std::string marker = std::string(dir) + "\\" + name + ".ready";
    if (FILE* f = std::fopen(marker.c_str(), "wb")) std::fclose(f);
    // The wait ends after 20 seconds even if the marker is still there; pumping keeps the frame
    // painting meanwhile.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
        Pump();
        Sleep(20);
    }
}

// The kind a folder's first listable item gives it, from the class tests in
// order; all comparisons exact. In a folder of class "IPF.Note" only the
// last test (a message part: mail) can choose.
struct KindTest {
    // Unused slots stay null from aggregate initialization, and both readers of the table skip
    // them.
    const char* classes[3];
    // When set, a record with a journal part matches this test whatever its class.
    bool journalPart;
    int kind;
};
// Order matters because the first match wins: a record of class IPM.Task that also has a journal
// part is a task, not a journal.
const KindTest kKindTests[] = {
    {{"IPM.Task"}, false, kFolderKindTask},
    {{"IPM.StickyNote", "IPF.StickyNote"}, false, kFolderKindStickyNote},
    {{"IPM.Activity"}, true, kFolderKindJournal},
    {{"IPM.Configuration.Calendar", "IPM.Appointment", "IPF.Appointment"}, false, kFolderKindCalendar},
    {{"IPM.Contact", "IPM.Configuration.ContactPrefs"}, false, kFolderKindContact},
};

// Gives the kind the sample test compares with FolderKindOfChild row by row. Sub-folders (folder
// counts set), records without a class and records whose message flags are exactly 0x49 give 0.
// Example: class "IPM.Contact" outside a note folder passes the first four tests and matches the
// fifth, giving kFolderKindContact.
int ExpectedFolderKind(const ItemRecord& r, bool noteFolder) {
    if (r.pFolderCounts != nullptr || r.szClass == nullptr || r.nMessageFlags == 0x49) return 0;
    for (const KindTest& test : kKindTests) {
        // In a note folder no class test runs at all.
        if (noteFolder) break;
        if (test.journalPart && r.pJournal != nullptr) return test.kind;
        for (const char* cls : test.classes)
            if (cls != nullptr && std::string(cls) == r.szClass) return test.kind;
    }
    // Reached when no test matched: any record with a message part lists as mail, for example
    // "IPM.Note" or a class with different case.
    return r.pMessage != nullptr ? kFolderKindMail : 0;
}

}  // namespace

// The program's frame, made once by InitInstance (its store dialog closed
// with Cancel); each test loads its own store and points a list row at it.
class AppItemView : public ::testing::Test {
protected:
    // Takes the temp folder and, on the first SetUp only, the action that cancels the start-up
    // dialog.
    SeamScript script;
    // Holds the written store so its path stays valid while the store is read; each Load replaces
    // it.
    std::unique_ptr<testing_support::TempFile> store;
    // Receives the reader's callbacks during LoadPath; its messages must stay empty for a load to
    // pass, and FromHandle maps tree handles back to their entries.
    FolderTreeModel tree;
    std::wstring installFolder;

    void SetUp() override {
        script.tempPath = TempFolder();
        theTestApp.m_hInstance = GetModuleHandleW(nullptr);
        // Only the first test builds the frame; later tests reuse it and the globals it set.
        if (theTestApp.m_pMainWnd == nullptr) {
            // Start-up's modal store dialog is closed at once.
            script.modalActions.push_back([](HWND dialog) {
                // The click is posted, so it waits in the queue for the dialog's own message loop
                // instead of running inside the callback.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_CANCEL_BUTTON, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_CANCEL_BUTTON)));
            });
            ASSERT_TRUE(theTestApp.InitInstance());
        }
        ASSERT_NE(g_pMailItemsBody, nullptr);
        ASSERT_NE(g_pItemList, nullptr);
        // The process ID in the name keeps the body files of parallel runs of the binary apart.
        installFolder = TempFolder() + L"tarnwell-itemview-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(installFolder.c_str(), nullptr);
        g_strInstallFolder = installFolder.c_str();
        // The global string and the reader's setting both name the folder; the RTF body file path
        // is built from it, as the start-up test shows.
        SetInstallFolder(installFolder);
        // A stale RTF body from an earlier test would otherwise be read back by tests that expect
        // none, such as the missing-file test.
        DeleteFileW((installFolder + L"\\QM_Rtf_Body.rtf").c_str());
        // Clears whatever item the previous test left in the shared pane.
        g_pMailItemsBody->ClearItem();
    }

    void TearDown() override {
        // A failed load may leave the reader in a state where the reset throws; the exception is
        // swallowed so the observer and the folder are still restored.
        try {
            ResetReader();
        } catch (...) {
        }
        // Needed because a failed assertion in LoadPath returns before its own restoring line.
        SetReaderObserver(&g_storeLoadObserver);
        DeleteFileW((installFolder + L"\\QM_Rtf_Body.rtf").c_str());
        // RemoveDirectoryW removes only an empty folder, so any file left behind keeps it.
        RemoveDirectoryW(installFolder.c_str());
    }

    // Writes the described store (unicode, no encoding unless it says) and loads it.
    void Load(const std::string& description) {
        const std::vector<uint8_t> bytes = writer::StoreFromDescription(description);
        store = std::make_unique<testing_support::TempFile>(bytes, ".pst");
        LoadPath(store->wpath());
    }

    void LoadPath(const std::wstring& path) {
        // The old store is reset before the fixture's tree becomes the observer, so the tree hears
        // only the new store's callbacks.
        ResetReader();
        SetReaderObserver(&tree);
        OstRepair host(path);
        // The analysis runs here on the test thread and has finished on return; FirstItemOf then
        // reads g_listFolders and g_storeFile.
        AnalysisThreadProc(&host);
        // Any message the loader reported to the observer fails the load.
        ASSERT_TRUE(tree.messages.empty());
        SetReaderObserver(&g_storeLoadObserver);
    }

    // The first child of the folder whose name holds the given text.
    NodeEntry* FirstItemOf(const wchar_t* folderName) {
        for (const folder& f : g_listFolders) {
            // Matching is by substring of the tree text, so the first folder whose text holds the
            // name wins; no match, or a missing node, gives null.
            if (FolderTreeModel::FromHandle(f.hItem)->text.find(folderName) == std::wstring::npos) continue;
            NodeEntry* node = FindNode(&g_storeFile, f.nNodeId);
            return node ? node->pFirstChild : nullptr;
        }
        return nullptr;
    }

    // Row 0 of the item list: the given cells, the rest empty.
    void SetRow(const std::vector<std::pair<int, std::wstring>>& cells) {
        CListCtrl& list = *g_pItemList;
        list.DeleteAllItems();
        // DeleteColumn returns false once no column is left, which ends the loop.
        while (list.DeleteColumn(0)) {
        }
        // Eight fresh columns, so cells can be set in columns 0 to 7.
        for (int c = 0; c < 8; ++c) list.InsertColumn(c, L"c", LVCFMT_LEFT, 60);
        list.InsertItem(0, L"");
        for (const auto& cell : cells) list.SetItemText(0, cell.first, cell.second.c_str());
    }

    // Points the row's Index at the index-th item of the folder and sets the kind.
    void Point(const wchar_t* folderName, int kind, int indexColumn, int index,
               std::vector<std::pair<int, std::wstring>> cells = {}) {
        // The index is 1-based from this first child: in kMailStore, 1 is "Html mail" and 5 is
        // "Bare", while 0 and 6 select nothing.
        g_pFolderItems = FirstItemOf(folderName);
        // The global is atomic, hence load(); a failed assertion here returns from Point only.
        ASSERT_NE(g_pFolderItems.load(), nullptr);
        g_nFolderKind = kind;
        // The index cell is set last, so it wins over a cell given for the same column.
        cells.push_back({indexColumn, std::to_wstring(index)});
        SetRow(cells);
    }

    // Grows (or shrinks) the pane by the given amounts: a real resize, so that
    // the pane lays its controls out again.
    static void ResizePane(int dx, int dy) {
        HWND pane = g_pMailItemsBody->GetSafeHwnd();
        RECT r;
        GetWindowRect(pane, &r);
        // SWP_NOMOVE keeps the position and SWP_NOZORDER the stacking order; only the size
        // changes, so WM_SIZE reaches the pane.
        SetWindowPos(pane, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy, SWP_NOMOVE | SWP_NOZORDER);
    }

    // The browser's text view; the control may report its error after the
    // call returned, so a missing view is waited for a moment.
    std::wstring FallbackText(bool wait = true) {
        // Up to 100 tries of 5 ms, about half a second, with pumping so that the control's late
        // error can arrive.
        for (int i = 0; wait && i < 100 && !AfxOccGetFallbackView(Browser()); ++i) {
            Pump();
            Sleep(5);
        }
        HWND view = AfxOccGetFallbackView(Browser());
        // No view gives an empty string, for example when wait is false and the error is still
        // queued.
        return view ? Text(view) : std::wstring();
    }
};

// Five Inbox messages, indexed 1 to 5 by Point: HTML with an attachment, RTF, plain text, HTML
// plus RTF, and one with no body.
const char kMailStore[] = R"(variant unicode
folder Inbox IPF.Note
message Inbox IPM.Note
subject Html mail
sender Bob <bob@example.com>
html <html><head><title>t</title><style>p{color:red}</style></head><body><p>Hi &amp; welcome</p><p>Second&nbsp;line</p></body></html>
attach report.txt Report
message Inbox IPM.Note
subject Rtf mail
rtf {\rtf1\ansi\deff0 {\fonttbl{\f0 Arial;}}\f0 Rich text body\par}
message Inbox IPM.Note
subject Plain mail
body ab\ncd
message Inbox IPM.Note
subject Both
html <p>Only the markup</p>
rtf {\rtf1\ansi Not shown\par}
message Inbox IPM.Note
subject Bare
)";

TEST_F(AppItemView, HtmlMailWritesItsBytesAndShowsThemAsTextInTheBrowser) {
    Load(kMailStore);
    // 45 characters is the From limit and 26 is one past the To limit of 25, as the checks below
    // expect.
    const std::wstring from45(45, L'f'), to26(26, L't');
    Point(L"Inbox", kFolderKindMail, 6, 1, {{2, from45}, {3, to26}, {4, L"Html mail"}});
    RunDisplay([] { ShowMailItem(0); });

    EXPECT_EQ(PaneText(IDC_FROM_VALUE), from45);                      // 45: whole
    EXPECT_EQ(PaneText(IDC_TO_VALUE), std::wstring(25, L't') + L"..."); // 26: cut at 25
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"Html mail");
    // Each attachment name is shown after four spaces.
    EXPECT_EQ(PaneText(IDC_ATTACHMENT_VALUE), L"    report.txt");
    EXPECT_EQ(g_nFolderKind, kFolderKindMail);

    // The HTML body goes to the temp folder, while the RTF body of the next test goes to the
    // install folder.
    const std::wstring path = TempFolder() + L"QM_Html_Body.html";
    EXPECT_EQ(std::wstring(g_pMailItemsBody->GetBodyPath().GetString()), path);
    const auto bytes = ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "<html><head><title>t</title><style>p{color:red}</style></head><body><p>Hi &amp; welcome</p>"
              "<p>Second&nbsp;line</p></body></html>");
    // Wine has no HTML engine: the control reports the error and the site
    // shows the file as text, over the whole body area.
    EXPECT_EQ(FallbackText(), L"Hi & welcome\r\n\r\nSecond line");
    EXPECT_TRUE(IsWindowVisible(Browser()));
    EXPECT_FALSE(IsCollapsed(Browser()));
    // The value list is hidden for mail, so the browser has the body area to itself.
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetValueList().GetSafeHwnd()));
    Screenshot("mail-html");
}

TEST_F(AppItemView, RtfMailIsDecodedIntoTheBodyFileAndStreamedIntoTheRichEdit) {
    Load(kMailStore);
    Point(L"Inbox", kFolderKindMail, 6, 2, {{4, L"Rtf mail"}});
    RunDisplay([] { ShowMailItem(0); });
    // An RTF-only mail changes the global kind to kFolderKindMailRtf, so the renderer writes the
    // kind back.
    EXPECT_EQ(g_nFolderKind, kFolderKindMailRtf);
    const auto rtf = ReadFile(installFolder + L"\\QM_Rtf_Body.rtf");
    // The file holds the RTF exactly as the description gave it, byte for byte.
    EXPECT_EQ(std::string(rtf.begin(), rtf.end()), "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0 Rich text body\\par}");
    EXPECT_TRUE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));
    // Only the start of the text is checked; whatever the edit adds after the body is not.
    EXPECT_EQ(RichEditText().find(L"Rich text body"), 0u);
    EXPECT_TRUE(IsCollapsed(Browser()));
    EXPECT_EQ(PaneText(IDC_ATTACHMENT_VALUE), L"");
    Screenshot("mail-rtf");

    // A resize lays the rich edit over the whole body area again.
    ResizePane(-30, -20);
    const RECT edit = PaneRect(g_pMailItemsBody->GetRichEdit().GetSafeHwnd());
    // After the resize the edit starts at the body area's left edge, its width is right minus 10
    // and its height is bottom minus 70; a right of 600, for example, gives a width of 590.
    EXPECT_EQ(edit.left, g_rcBodyView.left);
    EXPECT_EQ(edit.right - edit.left, g_rcBodyView.right - 10);
    EXPECT_EQ(edit.bottom - edit.top, g_rcBodyView.bottom - 70);
    EXPECT_TRUE(IsCollapsed(Browser()));
    // Restores the pane size, since later tests share the frame.
    ResizePane(30, 20);
}

TEST_F(AppItemView, MailWithHtmlAndRtfShowsOnlyTheHtmlAndAnIndexPastTheFolderShowsNothing) {
    Load(kMailStore);
    // Message 4 has both HTML and RTF; the kind stays plain mail and the rich edit stays hidden.
    Point(L"Inbox", kFolderKindMail, 6, 4);
    RunDisplay([] { ShowMailItem(0); });
    EXPECT_EQ(g_nFolderKind, kFolderKindMail);
    EXPECT_EQ(FallbackText(), L"Only the markup");
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));

    // No body at all: nothing is shown; past the last child: nothing read.
    for (int index : {5, 6, 0}) {
        // Each round starts from an empty pane, so no earlier body carries over.
        g_pMailItemsBody->ClearItem();
        Point(L"Inbox", kFolderKindMail, 6, index, {{4, L"S"}});
        RunDisplay([] { ShowMailItem(0); });
        EXPECT_EQ(g_nFolderKind, kFolderKindMail);
        EXPECT_TRUE(IsCollapsed(Browser())) << index;
        EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"S");
    }
}

TEST_F(AppItemView, CutRulesAtTheirLimits) {
    // 45 characters stay whole, 46 become 45 plus "...", and an empty text stays empty.
    EXPECT_EQ(std::wstring(CutText(CString(L'x', 45), 45).GetString()), std::wstring(45, L'x'));
    EXPECT_EQ(std::wstring(CutText(CString(L'x', 46), 45).GetString()), std::wstring(45, L'x') + L"...");
    EXPECT_EQ(std::wstring(CutText(L"", 25).GetString()), L"");
    // The attachment line: long names first, short names otherwise, rows
    // without a name skipped, the whole line cut at 100.
    Load(R"(variant ansi
folder Inbox IPF.Note
message Inbox IPM.Note
subject Attachments
attach a-long-name-of-the-first-attachment.txt one
attach b.txt two
to Ann <ann@example.com>
message Inbox IPM.Note
subject Many
attach aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt 1
attach bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.txt 2
attach c.txt 3
)");
    // The names in the order of the record's list.
    auto listOrder = [](long index) {
        // FreeItemRecord frees the record at scope end; unique_ptr never passes a null record to
        // it.
        std::unique_ptr<ItemRecord, void (*)(ItemRecord*)> r(ReadRowItem(index), FreeItemRecord);
        std::wstring line;
        for (const AttachmentNode* a = r ? r->pAttachments : nullptr; a; a = a->pNext) {
            // Joins the long names with the same four-space prefix the pane uses; an attachment
            // without a long name adds nothing.
            if (a->txAttachLongFilename.pData) line += L"    " + std::wstring(StoreTextToCString(a->txAttachLongFilename).GetString());
        }
        return line;
    };
    Point(L"Inbox", kFolderKindMail, 6, 1);
    RunDisplay([] { ShowMailItem(0); });
    const std::wstring two = listOrder(1);
    // Compared by length, so the check holds whichever order the record lists the two names in.
    EXPECT_EQ(two.size(), std::wstring(L"    a-long-name-of-the-first-attachment.txt    b.txt").size());
    EXPECT_EQ(PaneText(IDC_ATTACHMENT_VALUE), two);
    Point(L"Inbox", kFolderKindMail, 6, 2);
    RunDisplay([] { ShowMailItem(0); });
    const std::wstring three = listOrder(2);
    // The three names must pass 100 characters together, so the pane shows the first 100 followed
    // by "...".
    ASSERT_GT(three.size(), 100u);
    EXPECT_EQ(PaneText(IDC_ATTACHMENT_VALUE), three.substr(0, 100) + L"...");
}

// Three appointments: one with start, end, location, sender, recipient and HTML body; one whose
// start lies in 1601; one with only an RTF body.
const char kCalendarStore[] = R"(variant unicode
folder Calendar IPF.Appointment
message Calendar IPM.Appointment
subject Meeting
named appointment 0x820D 0040 2012-12-15T20:00:00
named appointment 0x820E 0040 2012-12-15T21:15:00
named appointment 0x8208 001F Room 1
sender Bob <bob@example.com>
to Ann <ann@example.com>
html <p>Agenda</p>
message Calendar IPM.Appointment
subject Old
named appointment 0x820D 0040 1601-01-01T00:00:00
named appointment 0x820E 0040 2020-01-02T11:00:00
message Calendar IPM.Appointment
subject Rich
rtf {\rtf1\ansi Calendar rich\par}
)";

TEST_F(AppItemView, CalendarItemShowsItsLabelledRowsAndBodyBesideThem) {
    Load(kCalendarStore);
    Point(L"Calendar", kFolderKindCalendar, 5, 1, {{2, L"Meeting"}, {3, L"Room 1"}});
    RunDisplay([] { ShowAppointmentItem(0); });
    const std::vector<std::wstring> rows = {L"Subject : Meeting", L"Location : Room 1",
                                            L"Start Time : Sat 12/15/2012 20:00 PM",
                                            L"End Time : Sat 12/15/2012 21:15 PM"};
    EXPECT_EQ(LabelRows(), rows);
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"Meeting");
    // From and To show the display name only, without the address in angle brackets.
    EXPECT_EQ(PaneText(IDC_FROM_VALUE), L"Bob");
    EXPECT_EQ(PaneText(IDC_TO_VALUE), L"Ann");
    // In this test body kind 1 goes with an HTML body, 4 with no body and 2 with an RTF body.
    EXPECT_EQ(g_nBodyKind, 1);
    EXPECT_EQ(FallbackText(), L"Agenda");
    // The browser keeps its place right of the list.
    EXPECT_EQ(PaneRect(Browser()).left, g_rcBodyRichEdit.left);
    EXPECT_TRUE(IsWindowVisible(g_pMailItemsBody->GetValueList().GetSafeHwnd()));
    Screenshot("calendar");

    // A start in 1601 has no row; no body collapses the browser.
    Point(L"Calendar", kFolderKindCalendar, 5, 2, {{2, L"Old"}});
    RunDisplay([] { ShowAppointmentItem(0); });
    // The start in 1601 yields no Start Time row, which leaves two rows.
    const std::vector<std::wstring> old = {L"Subject : Old", L"End Time : Thu 1/2/2020 11:00 AM"};
    EXPECT_EQ(LabelRows(), old);
    EXPECT_EQ(g_nBodyKind, 4);
    EXPECT_TRUE(IsCollapsed(Browser()));

    // An RTF body goes to the rich edit right of the list.
    Point(L"Calendar", kFolderKindCalendar, 5, 3, {{2, L"Rich"}});
    RunDisplay([] { ShowAppointmentItem(0); });
    EXPECT_EQ(g_nBodyKind, 2);
    EXPECT_TRUE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));
    // The rich edit takes the browser's place right of the value list.
    EXPECT_EQ(PaneRect(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()).left, g_rcBodyRichEdit.left);
    EXPECT_EQ(RichEditText().find(L"Calendar rich"), 0u);
}

TEST_F(AppItemView, AClearedPaneStaysEmptyWhenItIsLaidOutAgain) {
    // A new store clears the pane; a later layout (View > Toolbar, a moved
    // split bar) must not bring the earlier item's body back.
    Load(kMailStore);
    Point(L"Inbox", kFolderKindMail, 6, 1, {{4, L"Html mail"}});
    RunDisplay([] { ShowMailItem(0); });
    ASSERT_FALSE(IsCollapsed(Browser()));
    // Uses the app's own clearing path, not the pane's ClearItem that SetUp calls.
    ClearItemView();
    // The resize lays the pane out again, and that layout must not restore the cleared body.
    ResizePane(-30, -20);
    EXPECT_TRUE(IsCollapsed(Browser()));
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"");

    Load(kCalendarStore);
    Point(L"Calendar", kFolderKindCalendar, 5, 1, {{2, L"Meeting"}});
    RunDisplay([] { ShowAppointmentItem(0); });
    ASSERT_FALSE(IsCollapsed(Browser()));
    ClearItemView();
    ResizePane(30, 20);
    EXPECT_TRUE(IsCollapsed(Browser()));
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetValueList().GetSafeHwnd()));

    // A row without a body after one with a body: nothing comes back either.
    Load(kMailStore);
    Point(L"Inbox", kFolderKindMail, 6, 1);
    RunDisplay([] { ShowMailItem(0); });
    ClearItemView();
    Point(L"Inbox", kFolderKindMail, 6, 5);
    RunDisplay([] { ShowMailItem(0); });
    ResizePane(-30, -20);
    EXPECT_TRUE(IsCollapsed(Browser()));
    ResizePane(30, 20);
}

TEST_F(AppItemView, PlainMailIsWrittenAsUtf16AndShownAsText) {
    Load(kMailStore);
    Point(L"Inbox", kFolderKindMail, 6, 3);
    RunDisplay([] { ShowMailItem(0); });
    EXPECT_EQ(g_nFolderKind, kFolderKindMailPlain);
    const auto bytes = ReadFile(TempFolder() + L"QM_Plain_Body.txt");
    // UTF-16LE with no byte order mark, and the description's \n written as CR LF.
    const std::vector<uint8_t> expected = {'a', 0, 'b', 0, '\r', 0, '\n', 0, 'c', 0, 'd', 0};
    EXPECT_EQ(bytes, expected);
    // The text view shows the same two lines the file holds.
    EXPECT_EQ(FallbackText(), L"ab\r\ncd");
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));
}

TEST_F(AppItemView, ContactRowsComeInTheirOrderWithTheDoubledLabels) {
    Load(R"(variant unicode
folder Contacts IPF.Contact
message Contacts IPM.Contact
subject Ann Smith
prop 0x3A06001F Ann
prop 0x3A11001F Smith
prop 0x3A15001F 1 Main St\nSpringfield
named address 0x801A 001F 2 Home Rd\nTown
prop 0x3A63001F 3 Other Way\nCity
prop 0x3A1B001F 555-2
prop 0x3A29001F Elm Street
prop 0x3A08001F 555-1
named address 0x8045 001F Work street
named address 0x8046 001F Work city
named address 0x8083 001F ann@example.com
message Contacts IPM.Contact
subject Bo
prop 0x3A06001F Bo
prop 0x3A11001F Lee
)");
    Point(L"Contacts", kFolderKindContact, 6, 1);
    // A header text set before the display must survive it.
    SetWindowTextW(GetDlgItem(g_pMailItemsBody->GetSafeHwnd(), IDC_SUBJECT_VALUE), L"kept");
    RunDisplay([] { ShowContactItem(0); });
    // Rows follow the renderer's fixed order, not the description's; multi-line addresses are
    // joined by a space, and two pairs of rows share a label (Business Phone and Work Address
    // Street).
    const std::vector<std::wstring> rows = {
        L"First Name : Ann",          L"Sur Name : Smith",          L"Email Address : ann@example.com",
        L"Postal Address : 1 Main St Springfield", L"Home Address : 2 Home Rd Town", L"Business Phone: 555-2",
        L"Business Street: Elm Street", L"Other Street: 3 Other Way City", L"Business Phone: 555-1",     L"Work Address Street: Work street", L"Work Address Street: Work city"};
    EXPECT_EQ(LabelRows(), rows);
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"kept");   // no header text is touched
    EXPECT_TRUE(IsCollapsed(Browser()));
    Screenshot("contact");

    // A resize while a contact is shown moves nothing.
    const RECT before = PaneRect(g_pMailItemsBody->GetValueList().GetSafeHwnd());
    RECT pane;
    GetClientRect(g_pMailItemsBody->GetSafeHwnd(), &pane);
    // The window is sized from the client size minus 40 by 20; the value list's right and bottom
    // edges must not move.
    SetWindowPos(g_pMailItemsBody->GetSafeHwnd(), nullptr, 0, 0, pane.right - 40, pane.bottom - 20,
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT after = PaneRect(g_pMailItemsBody->GetValueList().GetSafeHwnd());
    EXPECT_EQ(before.right, after.right);
    EXPECT_EQ(before.bottom, after.bottom);

    Point(L"Contacts", kFolderKindContact, 6, 2);
    RunDisplay([] { ShowContactItem(0); });
    // Bo has only a given name and a surname, so only two rows appear.
    const std::vector<std::wstring> two = {L"First Name : Bo", L"Sur Name : Lee"};
    EXPECT_EQ(LabelRows(), two);
}

TEST_F(AppItemView, TaskNoteAndJournalItems) {
    Load(R"(variant unicode
folder Tasks IPF.Task
folder Notes IPF.StickyNote
folder Journal IPF.Journal
message Tasks IPM.Task
subject Do things
sender Bob <bob@example.com>
to Ann <ann@example.com>
html <p>Task page</p>
rtf {\rtf1\ansi Not shown\par}
attach list.txt items
message Notes IPM.StickyNote
subject A note
body A note\nline two
message Notes IPM.StickyNote
subject Rich note
rtf {\rtf1\ansi Rich note body\par}
message Journal IPM.Activity
subject Phone call
prop 0x0070001F Call topic
named log 0x8700 001F Phone call
named log 0x8706 0040 2020-01-03T09:00:00
named log 0x8708 0040 2020-01-03T09:30:00
rtf {\rtf1\ansi Journal notes\par}
message Journal IPM.Activity
subject No type
prop 0x0070001F Second topic
)");
    // Each through the display worker's choice of renderer for the kind.
    g_nHotItem = 0;
    // A task with an HTML and an RTF body shows only the HTML.
    Point(L"Tasks", kFolderKindTask, 4, 1);
    RunDisplay([] { ShowItem(g_pItemListView); });
    EXPECT_EQ(PaneText(IDC_FROM_VALUE), L"Bob");
    EXPECT_EQ(PaneText(IDC_TO_VALUE), L"Ann");
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"Do things");
    EXPECT_EQ(PaneText(IDC_ATTACHMENT_VALUE), L"    list.txt");
    EXPECT_EQ(FallbackText(), L"Task page");
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));

    Point(L"Notes", kFolderKindStickyNote, 4, 1, {{2, L"A note"}});
    RunDisplay([] { ShowItem(g_pItemListView); });
    // Body kind 0 goes with the sticky note's plain body.
    EXPECT_EQ(g_nBodyKind, 0);
    EXPECT_EQ(FallbackText(), L"A note\r\nline two");
    EXPECT_FALSE(IsWindowVisible(g_pMailItemsBody->GetValueList().GetSafeHwnd()));
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"A note");

    g_pMailItemsBody->ClearItem();
    Point(L"Notes", kFolderKindStickyNote, 4, 2, {{2, L"Rich note"}});
    RunDisplay([] { ShowNoteItem(0); });
    // Body kind 3 goes with a note's RTF body.
    EXPECT_EQ(g_nBodyKind, 3);
    EXPECT_EQ(RichEditText().find(L"Rich note body"), 0u);

    Point(L"Journal", kFolderKindJournal, 5, 1);
    RunDisplay([] { ShowItem(g_pItemListView); });
    const std::vector<std::wstring> rows = {L"Entry Type : Phone call", L"Journal Subject : Call topic",
                                            L"Start Time : Fri 1/3/2020 09:00 AM", L"End Time : Fri 1/3/2020 09:30 AM"};
    EXPECT_EQ(LabelRows(), rows);
    // The header subject comes from the journal's topic property, not from the message subject.
    EXPECT_EQ(PaneText(IDC_SUBJECT_VALUE), L"Call topic");
    EXPECT_EQ(RichEditText().find(L"Journal notes"), 0u);
    EXPECT_EQ(PaneRect(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()).left, g_rcBodyRichEdit.left);
    // A resize while a journal item is shown keeps the browser at zero size.
    SendMessageW(g_pMailItemsBody->GetSafeHwnd(), WM_SIZE, 0, MAKELPARAM(600, 300));
    EXPECT_TRUE(IsCollapsed(Browser()));

    Point(L"Journal", kFolderKindJournal, 5, 2);
    RunDisplay([] { ShowJournalItem(0); });
    // No entry type and no times: only the subject row remains.
    const std::vector<std::wstring> second = {L"Journal Subject : Second topic"};
    EXPECT_EQ(LabelRows(), second);
}

TEST_F(AppItemView, MissingRtfFileLeavesTheRichEditAsItWasButShowsIt) {
    g_pMailItemsBody->GetRichEdit().SetWindowText(L"earlier");
    // No store is loaded and SetUp deleted the RTF file, so ShowRtfBody finds no file: the edit
    // keeps "earlier", is shown anyway, and the body path still names the missing file.
    g_nFolderKind = kFolderKindMailRtf;
    RunDisplay([] { ShowRtfBody(g_pMailItemsBody); });
    EXPECT_TRUE(IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd()));
    EXPECT_EQ(RichEditText(), L"earlier");
    EXPECT_EQ(std::wstring(g_pMailItemsBody->GetBodyPath().GetString()), installFolder + L"\\QM_Rtf_Body.rtf");
}

TEST_F(AppItemView, HtmlBodyFileIsWrittenInPiecesToItsExactLength) {
    std::string html(10000, 'x');
    // 10000 bytes cycling from a to z, so any piece written twice or out of place changes the
    // content.
    for (size_t i = 0; i < html.size(); ++i) html[i] = static_cast<char>('a' + i % 26);
    g_nFolderKind = kFolderKindMail;
    RunDisplay([&] { ShowHtmlBody(g_pMailItemsBody, html.data(), html.size()); });
    const auto bytes = ReadFile(TempFolder() + L"QM_Html_Body.html");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), html);
    // A shorter body truncates the file.
    RunDisplay([] { ShowHtmlBody(g_pMailItemsBody, "<b>x</b>", 8); });
    // Writing 8 bytes over the 10000-byte file must leave exactly 8 bytes, so the file is
    // truncated rather than overwritten in place.
    EXPECT_EQ(ReadFile(TempFolder() + L"QM_Html_Body.html").size(), 8u);
    EXPECT_EQ(FallbackText(), L"x");
}

TEST_F(AppItemView, RowsClickedOneAfterAnotherKeepOneBrowserAndOneTextView) {
    Load(kMailStore);
    HWND browser = Browser();
    // The browser is an OLE control site, and its control exists before any row is shown.
    ASSERT_TRUE(AfxOccIsSite(browser));
    EXPECT_NE(AfxOccGetControl(browser), nullptr);   // the control itself, created
    // USER objects are counted before 30 rounds; windows made anew in each round would push the
    // count past the allowance of 4.
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    for (int round = 0; round < 30; ++round) {
        g_nFolderKind = kFolderKindMail;
        g_pMailItemsBody->ClearItem();
        // round % 3 cycles through rows 1, 2 and 3 (HTML, RTF and plain), so the body view
        // switches each time.
        Point(L"Inbox", kFolderKindMail, 6, 1 + round % 3);
        RunDisplay([] { ShowMailItem(0); });
    }
    EXPECT_EQ(Browser(), browser);
    int children = 0;
    for (HWND child = GetWindow(browser, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
    EXPECT_LE(children, 2);   // the control's window and the text view
    const DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    EXPECT_LE(userAfter, userBefore + 4);
}

TEST_F(AppItemView, ReadingMovesTheStatusBarProgressWhileTheDisplayRuns) {
    Load(kMailStore);
    ASSERT_NE(g_pProgressBar, nullptr);
    HWND bar = g_pProgressBar->GetSafeHwnd();
    // The bar is reset to 0 so that any movement comes from this display.
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    Point(L"Inbox", kFolderKindMail, 6, 1);
    RunDisplay([] { ShowMailItem(0); });
    const LRESULT shown = SendMessageW(bar, PBM_GETPOS, 0, 0);
    EXPECT_GT(shown, 0);
    // Outside the display worker the bar stays where it is.
    RunDisplay([] { ShowMailItem(0); }, /*displayBusy=*/false);
    // With the flag lowered, the same display leaves the bar at the value read above.
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), shown);
}

TEST(AppFolderKind, EveryClassTestChoosesItsKindExactlyAndANoteFolderListsMail) {
    MessageDetail message = {};
    JournalDetail journal = {};
    FolderCounts counts = {};
    // Every record built here has a message part, so any class that no class test catches falls
    // back to mail.
    auto kindOf = [&](const char* cls, bool noteFolder = false, int32_t flags = 0) {
        ItemRecord r = {};
        r.szClass = const_cast<char*>(cls);
        r.pMessage = &message;
        r.nMessageFlags = flags;
        return FolderKindOfChild(r, noteFolder);
    };
    for (const KindTest& test : kKindTests) {
        for (const char* cls : test.classes) {
            if (cls == nullptr) continue;
            SCOPED_TRACE(cls);
            EXPECT_EQ(kindOf(cls), test.kind);
            // In a note folder every class lists as mail.
            EXPECT_EQ(kindOf(cls, true), kFolderKindMail);
            // A trailing space or lower case breaks the exact match, so the record falls back to
            // mail.
            EXPECT_EQ(kindOf((std::string(cls) + " ").c_str()), kFolderKindMail);
            std::string lower(cls);
            for (char& c : lower) c = static_cast<char>(tolower(c));
            EXPECT_EQ(kindOf(lower.c_str()), kFolderKindMail);
            // Message flags of exactly 0x49 rule the record out whatever its class.
            EXPECT_EQ(kindOf(cls, false, 0x49), 0);
        }
    }
    ItemRecord r = {};
    r.szClass = const_cast<char*>("IPM.Note");
    r.pJournal = &journal;
    EXPECT_EQ(FolderKindOfChild(r, false), kFolderKindJournal);   // a journal part, whatever the class
    EXPECT_EQ(FolderKindOfChild(r, true), 0);                      // nor mail without a message part
    r.pMessage = &message;
    r.pFolderCounts = &counts;
    EXPECT_EQ(FolderKindOfChild(r, false), 0);                     // a sub-folder
    r.pFolderCounts = nullptr;
    r.szClass = nullptr;
    // No class gives 0, even with a message part.
    EXPECT_EQ(FolderKindOfChild(r, false), 0);
}

TEST_F(AppItemView, FirstRowsOfEveryFolderOfEverySampleShowTheirHeaderAndBody) {
    int rows = 0;
    std::map<int, int> kinds;   // folders per kind
    for (const char* name : testing_support::SampleStoreNames()) {
        SCOPED_TRACE(name);
        LoadPath(testing_support::SamplePathW(name));
        for (const folder& f : g_listFolders) {
            NodeEntry* folderNode = FindNode(&g_storeFile, f.nNodeId);
            if (folderNode == nullptr) continue;
            // The folder's kind from its first listable item, by the list's own rules.
            std::unique_ptr<ItemRecord, void (*)(ItemRecord*)> folderRecord(ReadItemRecord(g_storeFile, folderNode),
                                                                            FreeItemRecord);
            // Only an exact class of "IPF.Note" makes a note folder.
            const bool noteFolder = folderRecord && folderRecord->szClass &&
                                    std::string(folderRecord->szClass) == "IPF.Note";
            int kind = 0;
            NodeEntry* first = nullptr;
            // Stops at the first child that gives a kind; first then points at that child, and
            // rows are counted from it.
            for (NodeEntry* n = folderNode->pFirstChild; n && !kind; n = n->pNextSibling) {
                std::unique_ptr<ItemRecord, void (*)(ItemRecord*)> r(ReadItemRecord(g_storeFile, n), FreeItemRecord);
                kind = r ? ExpectedFolderKind(*r, noteFolder) : 0;
                // The app's function must agree with ExpectedFolderKind for every record read
                // until a kind is found.
                if (r) EXPECT_EQ(FolderKindOfChild(*r, noteFolder), kind) << (r->szClass ? r->szClass : "(no class)");
                if (kind) first = n;
            }
            if (!kind) continue;
            ++kinds[kind];
            int index = 1;
            // The first rows of each folder (a display costs some 50 ms under Wine).
            for (NodeEntry* n = first; n && index <= 4; n = n->pNextSibling, ++index) {
                // Set to first, not to the folder's first child, so index 1 is the first listable
                // item.
                g_pFolderItems = first;
                g_nFolderKind = kind;
                // The index goes into the column the list uses for this kind.
                SetRow({{ListIndexColumn(kind), std::to_wstring(index)}});
                g_pMailItemsBody->ClearItem();
                // What the item holds, read as the display worker reads it.
                g_bDisplayBusy = true;
                std::unique_ptr<ItemRecord, void (*)(ItemRecord*)> r(ReadItemRecord(g_storeFile, n), FreeItemRecord);
                g_bDisplayBusy = false;
                // Sub-folders and unreadable children are skipped but still use up an index, and
                // they are not counted as rows shown.
                if (!r || r->pFolderCounts) continue;
                // An HTML body, a compressed RTF body of nonzero size or a plain body counts as a
                // body.
                const bool hasBody = r->pMessage && (r->pMessage->txBodyHtml.pData || r->pMessage->binRtfCompressed.cb ||
                                                     r->txBody.pData);
                g_nHotItem = 0;
                RunDisplay([] { ShowItem(g_pItemListView); });
                ++rows;
                // A body counts as shown when the browser has a size or the rich edit is visible.
                const bool bodyShown = !IsCollapsed(Browser()) ||
                                       IsWindowVisible(g_pMailItemsBody->GetRichEdit().GetSafeHwnd());
                if (kind == kFolderKindMail && hasBody) {
                    EXPECT_TRUE(bodyShown) << "mail row " << index;
                }
                // Only contacts with a given name must show rows.
                if (kind == kFolderKindContact && r->pContact && r->pContact->txGivenName.pData) {
                    EXPECT_FALSE(LabelRows().empty()) << "contact row " << index;
                }
                if (kind == kFolderKindCalendar) {
                    EXPECT_FALSE(LabelRows().empty()) << "calendar row " << index;
                }
            }
        }
    }
    // Writes the count into the test's XML report.
    RecordProperty("rows_shown", rows);
    EXPECT_GT(rows, 60);
    EXPECT_GE(kinds.size(), 3u);   // mail, contacts and calendar at least
}

TEST(AppStartupFolders, TheInstallationFolderReachesTheReader) {
    // The registry value as an installer writes it; the old one comes back after.
    HKEY key = nullptr;
    // Writing under HKEY_CLASSES_ROOT needs the right privileges; without them the creation fails
    // and the test stops here.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"QMKEYOST_PST", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    wchar_t previous[MAX_PATH] = L"";
    DWORD size = sizeof(previous);
    // size is in bytes; on success it holds the stored length, which is reused unchanged to write
    // the old value back.
    const bool hadValue = RegQueryValueExW(key, L"FilePath", nullptr, nullptr, reinterpret_cast<BYTE*>(previous),
                                           &size) == ERROR_SUCCESS;
    const wchar_t folder[] = L"C:\\Program Files\\Quillmere test";
    // sizeof(folder) includes the terminating null, as REG_SZ data should.
    RegSetValueExW(key, L"FilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof(folder));
    // Keeps the reader's current folder so that it can be set back at the end.
    const std::wstring before = GetInstallFolder();

    // Reads the registry value; the three checks require it to reach both g_strInstallFolder and
    // the reader's folder.
    InitStartupTexts();
    EXPECT_EQ(std::wstring(g_strInstallFolder.GetString()), folder);
    EXPECT_EQ(GetInstallFolder(), folder);
    EXPECT_EQ(RtfBodyFilePath(), std::wstring(folder) + L"\\QM_Rtf_Body.rtf");

    if (hadValue) RegSetValueExW(key, L"FilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous), size);
    else RegDeleteValueW(key, L"FilePath");
    RegCloseKey(key);
    // Gives the reader the folder it had before, for tests that run after this one.
    SetInstallFolder(before);
}
