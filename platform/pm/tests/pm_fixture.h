// A test client window class that records the messages it gets, and the
// fixture of the window-system tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os2gpi.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest_pm.h"
#include "testdlg.h"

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
    ovtest::MessageLog seen;  // every message but the painting ones
    std::vector<DrawCall> draws;
    PVOID createParam = nullptr;
    int measureCalls = 0;
    LONG itemHeight = 16;
    bool drawBitmap = true;
    HBITMAP bitmap = 0;
    std::function<void(HWND, ULONG)> onTimer;
    std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> onOther;  // may return (MRESULT)-1 for "not handled"
};

extern ClientState client;
MRESULT testClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The window-system tests: a home and the window system of their own
// (ovtest::WindowTest), the test client registered.
class PmTest : public ovtest::WindowTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the main test window (frame with client) and gives the frame.
    HWND loadMain(PVOID param = nullptr);
    HWND frame = 0;
    HWND clientHwnd = 0;
};
