// What the tests of the installation, the uninstallation, the removal
// script and the readme viewer share: the procedures run in the installer's
// own (offscreen) log window, dialog 2, on a temporary home: C:\ is the home
// folder, the distribution folder C:\media\dist is the current directory,
// and the message boxes are answered by the responder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Install.h"
#include "InstallLog.h"
#include "InstallOptions.h"
#include "InstallerFixture.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2pmtest.h"
#include "os2prf.h"
#include "os2win.h"
#include "os2wps.h"
#include "ovtest.h"
#include "ovtest_removalscript.h"

namespace fs = std::filesystem;

// Sent by the responder to the log window, so that the log window looks at
// the readme viewer once it runs.
inline constexpr ULONG UM_PROBE = WM_USER + 500;

using ovtest::readFile;
using ovtest::writeFile;

// The distribution's data file: the three installation lists, a separate
// "[Files]" list that leaves the installer itself to the removal script, and
// the keys.
inline const std::string distributionData =
    "[Orvendel]\r\n"
    "Orvendel.exe\r\n"
    "Install.exe\r\n"
    "Install.dat\r\n"
    "OVFolder.ico\r\n"
    "OVFolder_A.ico\r\n"
    "[Doc]\r\n"
    "doc\\Orvendel.html\r\n"
    "doc\\Guide.txt\r\n"
    "[OVNotify]\r\n"
    "OVNotify.exe\r\n"
    "[Files]\r\n"
    "Orvendel.exe\r\n"
    "OVFolder.ico\r\n"
    "OVFolder_A.ico\r\n"
    "doc\\Orvendel.html\r\n"
    "doc\\Guide.txt\r\n"
    "OVNotify.exe\r\n"
    "[WPInstall]\r\n"
    "Orvendel=Orvendel.exe\r\n"
    "Install=Install.exe\r\n"
    "Doc=Orvendel.html\r\n"
    "OVNotify=OVNotify.exe\r\n";

inline const char* const distributionFiles[] = {"Orvendel.exe",      "Install.exe",   "OVFolder.ico", "OVFolder_A.ico",
                                                "doc/Orvendel.html", "doc/Guide.txt", "OVNotify.exe"};

// The log of a complete installation into C:\Orvendel; directoryLine and
// docLine are the two directory lines, which differ when it exists.
inline std::vector<std::string> completeInstallLog(
    const std::string& directoryLine = "Created directory C:\\Orvendel .",
    const std::string& docLine = "Created directory C:\\Orvendel\\doc .") {
    std::vector<std::string> log = {
        "Starting Orvendel installation...",
        "",
        directoryLine,
        "",
        "Installing Orvendel:",
        "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
        "Copied Install.exe to C:\\Orvendel\\Install.exe .",
        "Copied Install.dat to C:\\Orvendel\\Install.dat .",
        "Copied OVFolder.ico to C:\\Orvendel\\OVFolder.ico .",
        "Copied OVFolder_A.ico to C:\\Orvendel\\OVFolder_A.ico .",
        "",
        "Installing Orvendel documentation:",
        docLine,
        "Copied doc\\Orvendel.html to C:\\Orvendel\\doc\\Orvendel.html .",
        "Copied doc\\Guide.txt to C:\\Orvendel\\doc\\Guide.txt .",
        "",
        "Installing Orvendel Birthday Notification:",
        "Copied OVNotify.exe to C:\\Orvendel\\OVNotify.exe .",
        "",
    };
    log.insert(log.end(), objectLines.begin(), objectLines.end());
    log.insert(log.end(), {
                              "Writing Orvendel profile entry in OS2.INI .",
                              "Orvendel profile successfully written.",
                              "",
                              "Installation complete.",
                          });
    return log;
}

inline std::string profileString(PCSZ app, PCSZ key) {
    char value[256] = "";
    PrfQueryProfileString(HINI_USERPROFILE, app, key, "", value, sizeof value);
    return value;
}

// The stand-in main window's client (class "Install") keeps the private
// messages it receives.
inline std::vector<ULONG> clientMessages;

inline MRESULT recordingMainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_STARTSCRIPT) {
        clientMessages.push_back(msg);
        return 0;
    }
    if (msg == WM_INITDLG) return 0;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the log window saw of the readme viewer while it ran.
struct ReadmeSeen {
    bool found = false;
    HWND owner = 0;
    std::string title;
    std::string text;
    LONG cursor = -1;
};
inline ReadmeSeen readmeSeen;
inline int probesLeft = 0;

// The log window's test procedure: the default one, plus the probe that
// reads the open readme viewer and presses its ~Close button.
inline MRESULT probingLogWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_PROBE) {
        HWND viewer = os2ActiveModalDialog();
        HWND mle = viewer ? WinWindowFromID(viewer, IDM_README) : 0;
        if (mle == 0) {
            if (--probesLeft > 0) WinPostMsg(hwnd, UM_PROBE, MPVOID, MPVOID);
            return 0;
        }
        readmeSeen.found = true;
        readmeSeen.owner = WinQueryWindow(viewer, QW_OWNER);
        readmeSeen.title = windowText(viewer);
        readmeSeen.text = windowText(mle);
        readmeSeen.cursor = LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPVOID, MPVOID));
        os2ClickButton(WinWindowFromID(viewer, IDB_README_CLOSE));
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct Box {
    ULONG id;
    std::string text;
    std::string title;
    ULONG style;
    HWND parent;
    HWND owner;
};

class ProcedureTest : public ovtest::HomeTest {
  protected:
    std::string dist, program;
    HWND mainFrame = 0;
    HWND logWindow = 0;
    std::vector<Box> boxes;
    std::map<ULONG, ULONG> answers;

    void SetUp() override {
        HomeTest::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        dist = home + "/media/dist";
        program = home + "/Orvendel";
        setenv("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
        unsetenv("DISPLAY");

        writeFile(dist + "/Install.dat", distributionData);
        for (const char* name : distributionFiles)
            writeFile(dist + "/" + name, std::string("contents of ") + name + "\n");
        fs::permissions(dist + "/Orvendel.exe", fs::perms::owner_all);
        fs::permissions(dist + "/Install.exe", fs::perms::owner_all);
        fs::permissions(dist + "/OVNotify.exe", fs::perms::owner_all);
        ovtest::startIn(dist);

        static HAB hab = WinInitialize(0);
        static HMQ hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, "Install", recordingMainClientProc, CS_SIZEREDRAW, 0));
        mainFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, nullptr);
        ASSERT_NE(mainFrame, 0u);
        logWindow = WinLoadDlg(HWND_DESKTOP, mainFrame, probingLogWindowProc, NULLHANDLE, DLG_LOG, nullptr);
        ASSERT_NE(logWindow, 0u);
        clientMessages.clear();
        readmeSeen = ReadmeSeen();

        answers = {{IDS_CONFIRMINSTALL, MBID_OK},
                   {IDS_CONFIRMUNINSTALL, MBID_YES},
                   {IDS_VIEWREADME, MBID_NO},
                   {IDS_SHUTDOWN, MBID_OK},
                   {IDS_RUNSCRIPT, MBID_OK}};
        os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& r) {
            boxes.push_back(Box{r.idWindow, r.text, r.title, r.style, r.parent, r.owner});
            ULONG answer = answers.count(r.idWindow) ? answers[r.idWindow] : MBID_ERROR;
            if (r.idWindow == IDS_VIEWREADME && answer == MBID_YES) {
                probesLeft = 20;
                WinPostMsg(logWindow, UM_PROBE, MPVOID, MPVOID);
            }
            return answer;
        });
        installOptions = InstallOptions{1, 1, 1, 1, "C:\\Orvendel", 0};
    }

    void TearDown() override {
        os2SetMessageBoxResponder({});
        if (logWindow) WinDestroyWindow(logWindow);
        if (mainFrame) WinDestroyWindow(mainFrame);
        os2RunLoopFor(0);
        HomeTest::TearDown();
    }

    void setDirectory(const std::string& directory) {
        std::snprintf(installOptions.programDirectory, sizeof installOptions.programDirectory, "%s", directory.c_str());
    }

    std::vector<std::string> logLines() { return ::logLines(logWindow); }

    // Runs one procedure in a fresh log and gives its lines.
    std::vector<std::string> run(void (*procedure)(HWND)) {
        WinSendDlgItemMsg(logWindow, IDL_LOG, LM_DELETEALL, MPVOID, MPVOID);
        boxes.clear();
        procedure(logWindow);
        return logLines();
    }

    std::vector<ULONG> boxIds() const {
        std::vector<ULONG> ids;
        for (const Box& b : boxes)
            ids.push_back(b.id);
        return ids;
    }

    std::string script() const { return readFile(home + "/RemoveOV.cmd"); }
};

// The log of an uninstallation of what completeInstallLog installed.
inline std::vector<std::string> uninstallLog() {
    std::vector<std::string> log = {
        "Starting Orvendel uninstall...",
        "",
        "Removing files from directory C:\\Orvendel :",
        "Deleted C:\\Orvendel\\Orvendel.exe .",
        "Deleted C:\\Orvendel\\OVFolder.ico .",
        "Deleted C:\\Orvendel\\OVFolder_A.ico .",
        "Deleted C:\\Orvendel\\doc\\Orvendel.html .",
        "Deleted C:\\Orvendel\\doc\\Guide.txt .",
        "Deleted C:\\Orvendel\\OVNotify.exe .",
        "Deleted C:\\Orvendel\\Install.dat .",
        "Removed directory C:\\Orvendel\\doc .",
        "",
    };
    log.insert(log.end(), objectRemovalLines.begin(), objectRemovalLines.end());
    log.insert(log.end(), {
                              "",
                              "Deleting OS2.INI profiles:",
                              "Deleted OS2.INI Orvendel profile.",
                              "Deleted OS2.INI Orvendel Mailer profile.",
                              "Deleted OS2.INI Orvendel Birthday Notification profile.",
                              "",
                              "Writing \\RemoveOV.cmd :",
                              "\\RemoveOV.cmd successfully written.",
                              "",
                              "Uninstall complete.",
                          });
    return log;
}

inline const std::vector<std::string> uninstallAfterInstall = uninstallLog();

inline const std::string orvendelScript = ovtest::orvendelRemovalScript();
