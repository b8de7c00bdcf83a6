// What the installer's tests share: the stand-in for the log window
// (LogWindow.rc), the texts of windows, list items and the log, and the log
// lines of making the desktop objects.
#pragma once

#include <string>
#include <vector>

#include "InstallSetup.h"
#include "os2win.h"

// The test resources' stand-in for the log window: a dialog holding the log
// list box IDL_LOG.
#define LOG_WINDOW_DIALOG 901

inline std::string windowText(HWND hwnd) {
    std::vector<char> text(8192);
    WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data());
    return text.data();
}

inline std::string itemText(HWND list, LONG index) {
    char text[256] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
    return text;
}

// The lines of a log window's list box.
inline std::vector<std::string> logLines(HWND logWindow) {
    HWND list = WinWindowFromID(logWindow, IDL_LOG);
    std::vector<std::string> lines;
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < count; ++i)
        lines.push_back(itemText(list, i));
    return lines;
}

// The log lines of making the five desktop objects, and the blank line
// after them.
inline const std::vector<std::string> objectLines = {
    "Creating Workplace Shell desktop objects:",
    "Created Orvendel folder on desktop.",
    "Created Orvendel program object.",
    "Created Orvendel Install program object.",
    "Created Orvendel Documentation (WebExplorer) object.",
    "Created Orvendel Birthday Notification program object.",
    "",
};

// The log lines of removing the five desktop objects.
inline const std::vector<std::string> objectRemovalLines = {
    "Removing Workplace Shell desktop objects:",
    "Orvendel program object removed.",
    "Orvendel Installation program object removed.",
    "Orvendel User's Guide object removed.",
    "Orvendel Birthday Notification program object removed.",
    "Orvendel folder removed.",
};

// The log lines of removing desktop objects that are not there.
inline const std::vector<std::string> objectsNotFound = {
    "Removing Workplace Shell desktop objects:",
    "Unable to locate Orvendel program object.",
    "Unable to locate Orvendel Installation program object.",
    "Unable to locate Orvendel User's Guide object.",
    "Unable to locate Orvendel Birthday Notification program object.",
    "Unable to locate Orvendel folder.",
};
