// A test client window class that records the messages it gets, and helpers
// shared by the window-system tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os2gpi.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "testdlg.h"

struct Seen {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

struct DrawCall {
    LONG idItem;
    ULONG_PTR hItem;
    RECTL rcl;
    LONG color;
    LONG backColor;
    ULONG fsState;
};

// What the test client does and saw.
struct ClientState {
    std::vector<Seen> seen;
    std::vector<DrawCall> draws;
    PVOID createParam = nullptr;
    int measureCalls = 0;
    LONG itemHeight = 16;
    bool drawBitmap = true;
    HBITMAP bitmap = 0;
    std::function<void(HWND, ULONG)> onTimer;
    std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> onOther;  // may return (MRESULT)-1 for "not handled"

    int count(ULONG msg) const {
        int n = 0;
        for (const Seen& s : seen)
            n += s.msg == msg;
        return n;
    }
    std::vector<Seen> only(ULONG msg) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.msg == msg) out.push_back(s);
        return out;
    }
};

extern ClientState client;
MRESULT testClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Loads the main test window (frame with client) and gives the frame.
// Destroys every top-level frame and leaves no WM_QUIT or other message
// behind for the next test.
inline void destroyAllFrames() {
    for (HWND f : os2TopLevelFrames())
        WinDestroyWindow(f);
    os2RunLoopFor(1);
    QMSG q;
    while (os2QuitPosted())
        WinGetMsg(1, &q, 0, 0, 0);
}

class PmTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    HWND loadMain(PVOID param = nullptr);
    HWND frame = 0;
    HWND clientHwnd = 0;
};
