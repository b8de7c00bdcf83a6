// The readme viewer, on the installer's own dialog 3 (see ProcedureFixture.h).
#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <sstream>

#include "ProcedureFixture.h"
#include "ReadmeViewer.h"

namespace {

using ovtest::readFile;
using ovtest::writeFile;

using ReadmeViewer = ProcedureTest;

// Writes a 138-character line with CRLF endings and no final line end, then checks the viewer's
// text, cursor, title and button, and finally the text shown when the file is missing.
TEST_F(ReadmeViewer, ReadmeViewerShowsTheFileWithLongLinesJoined) {
    std::string longLine;
    for (int i = 0; i < 23; ++i)
        longLine += "word" + std::to_string(i % 10) + " ";  // 138 characters
    writeFile(dist + "/Readme.txt", longLine + "\r\nsecond line\r\n\r\nlast line without end");
    HWND viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    HWND mle = WinWindowFromID(viewer, IDM_README);
    // Each CRLF must come back as a single "\n", the long line must stay one line, and the last
    // line gets no line end because none was written.
    EXPECT_EQ(windowText(mle), longLine + "\nsecond line\n\nlast line without end");
    // The selection query must give 0, so the field opens at the start of the text.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPVOID, MPVOID)), 0);
    EXPECT_EQ(windowText(viewer), "Orvendel Installation");
    char button[32] = "";
    WinQueryDlgItemText(viewer, IDB_README_CLOSE, sizeof button, button);
    EXPECT_STREQ(button, "~Close");
    WinDestroyWindow(viewer);

    // A missing file is named in the field.
    fs::remove(dist + "/Readme.txt");
    // The same dialog is loaded again with the file removed.
    viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    EXPECT_EQ(windowText(WinWindowFromID(viewer, IDM_README)), "(Unable to open Readme.txt .)");
    WinDestroyWindow(viewer);
}

// The distribution's readme keeps to 70 columns, and the viewer shows them
// whole at its own font: nothing to scroll sideways.
TEST_F(ReadmeViewer, ReadmeViewerShowsTheReadmesSeventyColumnsWhole) {
    std::string readme = readFile(OV_README);
    ASSERT_FALSE(readme.empty());
    std::size_t widest = 0;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        // getline drops only the "\n", so a trailing "\r" is stripped to measure visible
        // characters.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        widest = std::max(widest, line.size());
    }
    EXPECT_EQ(widest, 70u);
    writeFile(dist + "/Readme.txt", readme);

    HWND viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    // The loop runs briefly before the Qt widgets are inspected.
    os2RunLoopFor(50);
    QPlainTextEdit* shown = nullptr;
    // The last visible QPlainTextEdit found is taken as the viewer's field.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* edit = qobject_cast<QPlainTextEdit*>(widget);
        if (edit && edit->isVisible()) shown = edit;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText().toStdString(), readme);
    // A maximum of 0 means no sideways scrolling; on failure, the message compares the viewport
    // width with the width of 70 'M' characters.
    EXPECT_EQ(shown->horizontalScrollBar()->maximum(), 0)
        << "the viewer shows " << shown->viewport()->width() << " of "
        << QFontMetrics(shown->font()).horizontalAdvance(QString(70, u'M')) << " pixels";
    WinDestroyWindow(viewer);
}

}  // namespace
