/*
 * Provides the test client's window procedure and the PmTest fixture around it. The procedure logs
 * every message into the global client state. Before its own handling it lets a test's onOther
 * take the message, and it calls onTimer on WM_TIMER. Owner-drawn items are recorded in draws and
 * painted with a fixed layout. SetUp resets that state and registers the class; loadMain opens the
 * main dialog and waits for the focus.
 */
#include "pm_fixture.h"

ClientState client;

MRESULT testClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    client.seen.record(hwnd, msg, mp1, mp2);
    // onOther sees each message first. Any result but (MRESULT)-1 is returned as is; -1 falls
    // through to the default handling below.
    if (client.onOther) {
        MRESULT r = client.onOther(hwnd, msg, mp1, mp2);
        if (r != reinterpret_cast<MRESULT>(-1)) return r;
    }
    switch (msg) {
        case WM_INITDLG:
            client.createParam = PVOIDFROMMP(mp2);
            return MRFROMLONG(FALSE);
        case WM_TIMER:
            if (client.onTimer) client.onTimer(hwnd, LONGFROMMP(mp1));
            return 0;
        case WM_MEASUREITEM:
            ++client.measureCalls;
            // Each WM_MEASUREITEM is counted and answered with the height the test set, 16 unless
            // changed.
            return MRFROMLONG(client.itemHeight);
        case WM_DRAWITEM: {
            auto* oi = static_cast<POWNERITEM>(PVOIDFROMMP(mp2));
            LONG fore = GpiQueryColor(oi->hps), back = GpiQueryBackColor(oi->hps);
            client.draws.push_back(DrawCall{oi->idItem, oi->hItem, oi->rclItem, fore, back, oi->fsState});
            WinFillRect(oi->hps, &oi->rclItem, back);
            if (client.drawBitmap && client.bitmap) {
                // The bitmap is placed 2 pixels in and (itemHeight - 9) / 2 up from the bottom, so
                // with itemHeight 16 that is 3 pixels.
                POINTL pt{oi->rclItem.xLeft + 2, oi->rclItem.yBottom + (client.itemHeight - 9) / 2};
                WinDrawBitmap(oi->hps, client.bitmap, nullptr, &pt, CLR_DARKGREEN, back, DBM_NORMAL);
            }
            RECTL text = oi->rclItem;
            text.xLeft += 14;
            char buf[32];
            std::snprintf(buf, sizeof buf, "item %ld", static_cast<long>(oi->idItem));
            WinDrawText(oi->hps, -1, buf, &text, fore, back, DT_LEFT | DT_VCENTER);
            // fsState and fsStateOld are set equal, so the procedure reports no state change of
            // its own for the item.
            oi->fsState = oi->fsStateOld = FALSE;
            return MRFROMLONG(TRUE);
        }
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void PmTest::SetUp() {
    WindowTest::SetUp();
    // The client state is reset before the class is registered, so no record or callback from an
    // earlier test reaches this one.
    client = ClientState{};
    ASSERT_TRUE(WinRegisterClass(hab, "PmTestClient", testClientProc, CS_SIZEREDRAW, 0));
}

void PmTest::TearDown() {
    WindowTest::TearDown();
    // The callbacks are cleared after the base TearDown, so they stay in place while it runs.
    client.onTimer = nullptr;
    client.onOther = nullptr;
}

HWND PmTest::loadMain(PVOID param) {
    frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, param);
    clientHwnd = WinWindowFromID(frame, FID_CLIENT);
    // A frame on the screen gets the keyboard focus from the desktop, after
    // WinLoadDlg: its first control is told then (LN_SETFOCUS). The tests
    // start once it has come.
    if (WinIsWindowVisible(frame)) {
        // Waits up to 30 s for the focus to reach the list. A frame that is not shown skips the
        // wait.
        EXPECT_TRUE(os2RunLoopUntil(
            [this] { return WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(clientHwnd, ID_LIST); }, 30000))
            << "the main window did not get the focus";
    }
    return frame;
}
