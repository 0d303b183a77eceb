/*
 * Starts the application: InitInstance ends the process when another instance's main window
 * exists, sets the folder and registry texts, shows the splash dialog, and initialises common
 * controls, OLE and rich edit. It then builds the single-document frame and view from the command
 * line and shows the main window maximized. The store dialog runs modally before InitInstance
 * returns. ExitInstance closes the store file before the framework's own exit.
 */
#include "app/TarnwellApp.h"

#include <commctrl.h>

#include "app/AppGlobals.h"
#include "app/BrowseOstFile.h"
#include "app/LeftView.h"
#include "app/MainFrm.h"
#include "app/Prompts.h"
#include "app/Registry.h"
#include "app/SplashDlg.h"
#include "app/StoreLoadObserver.h"
#include "app/TarnwellDoc.h"
#include "reader/rtf_decompress.h"
#include "reader/store_context.h"

BEGIN_MESSAGE_MAP(CTarnwellApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, &CTarnwellApp::OnAppAbout)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

namespace {
// The caption of the second instance's message (two leading blanks).
const wchar_t kSecondInstanceTitle[] = L"  Quillmere for MS Exchange OST - MS Outlook PST";
}  // namespace

void EnsureSingleInstance() {
    // The search takes any top-level window titled kMainTitle; finding none means this is the
    // first instance, and start-up goes on.
    HWND running = FindWindowW(nullptr, kMainTitle);
    if (running == nullptr) return;
    SetFocus(running);
    // Another starting instance may already be showing the message.
    if (FindWindowW(nullptr, kSecondInstanceTitle) == nullptr) {
        AppMessageBox(nullptr, L"Another instance of program is already running", kSecondInstanceTitle,
                      MB_SYSTEMMODAL | MB_ICONINFORMATION);
    }
    // ExitProcess ends the process at once, so neither ExitInstance nor CloseStoreAtExit runs for
    // the second instance.
    ExitProcess(0);
}

void InitStartupTexts() {
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    // When GetWindowsDirectoryW fails, the buffer stays empty and the path starts with the
    // backslash.
    g_strImageFolder = CString(windows) + L"\\Quillmere for OST to PST";
    wcscpy_s(g_szRegKey, L"QMKEYOST_PST");
    wcscpy_s(g_szCaption, kMainTitle);
    wcscpy_s(g_szMainTitle, kMainTitle);
    g_strInstallFolder = ReadRegistryString(HKEY_CLASSES_ROOT, g_szRegKey, L"FilePath");
    // The reader writes the RTF body file where the item view and the
    // exporters read it.
    SetInstallFolder(std::wstring(g_strInstallFolder.GetString()));
}

BOOL InitPlatform() {
    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED, MB_OK);
        return FALSE;
    }
    AfxEnableControlContainer();
    AfxInitRichEdit();
    // The observer is set here, before the store dialog at the end of InitInstance can open a
    // store.
    SetReaderObserver(&g_storeLoadObserver);
    return TRUE;
}

BOOL CTarnwellApp::InitInstance() {
    EnsureSingleInstance();
    InitStartupTexts();
    CSplashDlg splash;
    splash.DoModal();
    INITCOMMONCONTROLSEX controls = {8, 0xFF};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    if (!InitPlatform()) return FALSE;

    SetRegistryKey(L"Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    auto* docTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTarnwellDoc),
                                               RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CLeftView));
    if (docTemplate == nullptr) return FALSE;
    AddDocTemplate(docTemplate);

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    if (!ProcessShellCommand(commandLine)) return FALSE;

    // The title must be g_szMainTitle, which holds kMainTitle, because that is the window a later
    // instance looks for in EnsureSingleInstance.
    m_pMainWnd->SetWindowText(g_szMainTitle);
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();

    CBrowseOstFile storeDialog;
    // The dialog's result is ignored, and InitInstance returns TRUE either way, so the message
    // loop starts.
    storeDialog.DoModal();
    return TRUE;
}

void CloseStoreAtExit() {
    try {
        if (g_storeFile.file.IsOpen()) g_storeFile.file.Close();
    } catch (...) {
        // Nothing is left to do with the file; the program ends either way.
    }
}

int CTarnwellApp::ExitInstance() {
    CloseStoreAtExit();
    return CWinApp::ExitInstance();
}

void CTarnwellApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}
