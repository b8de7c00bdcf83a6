// Handles carry their kind (handles.h): each kind's calls take its own
// handles and refuse every other kind's, as PM refuses them, however the
// numbers of the tables would line up.

#include <functional>
#include <set>

#include "handles.h"
#include "pm_fixture.h"

namespace {

using os2pm::HandleKind;
using os2pm::HandleTable;

TEST(HandleTable, HandlesOfTwoKindsNeverMeet) {
    HandleTable<int> spaces(HandleKind::PresentationSpace), bitmaps(HandleKind::Bitmap);
    auto [space, s] = spaces.add(1);
    auto [bitmap, b] = bitmaps.add(2);
    EXPECT_NE(space, bitmap);
    EXPECT_EQ(spaces.find(space), s);
    EXPECT_EQ(bitmaps.find(bitmap), b);
    EXPECT_EQ(spaces.find(bitmap), nullptr);
    EXPECT_EQ(bitmaps.find(space), nullptr);
    EXPECT_FALSE(bitmaps.erase(space));
    EXPECT_NE(spaces.find(space), nullptr);
    // The small constants (HWND_DESKTOP, HWND_TOP, ...) are no handle.
    for (LHANDLE constant : {0u, 1u, 2u, 3u, 4u})
        EXPECT_EQ(spaces.find(constant), nullptr) << constant;
    EXPECT_TRUE(spaces.erase(space));
    EXPECT_EQ(spaces.find(space), nullptr);
}

TEST(HandleTable, ASerialIsNotGivenAgainUntilTheCountStartsOver) {
    HandleTable<int> table(HandleKind::Window, os2pm::handleSerialMask - 1);
    LHANDLE a = table.add(1).first, b = table.add(2).first;
    EXPECT_TRUE(table.erase(a));
    LHANDLE c = table.add(3).first;  // past the last serial: the first again
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(c, os2pm::makeHandle(HandleKind::Window, 1));
    EXPECT_EQ(*table.find(b), 2);
    EXPECT_EQ(*table.find(c), 3);
}

// One handle of each kind the window system hands out, each given to the
// calls of every kind.
TEST_F(PmTest, EachKindsCallsRefuseEveryOtherKindsHandles) {
    loadMain();
    const HPS hps = WinGetPS(clientHwnd);
    const HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, 1000, 8, 9);
    const HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
    ASSERT_NE(hps, NULLHANDLE);
    ASSERT_NE(hbm, NULLHANDLE);
    ASSERT_NE(hptr, NULLHANDLE);
    const std::vector<LHANDLE> handles = {clientHwnd, hps, hbm, hptr, hab, hmq};
    EXPECT_EQ(std::set<LHANDLE>(handles.begin(), handles.end()).size(), handles.size());

    struct Kind {
        const char* name;
        LHANDLE handle;
        std::function<bool(LHANDLE)> takes;  // a call of the kind succeeds with the handle
    };
    // Those whose call ends the object (the bitmap, the queue) come last.
    const Kind kinds[] = {
        {"window", clientHwnd, [&](LHANDLE h) { return WinIsWindow(hab, h) != FALSE; }},
        {"window (its rectangle)", clientHwnd,
         [](LHANDLE h) {
             RECTL r;
             return WinQueryWindowRect(h, &r) != FALSE;
         }},
        {"presentation space", hps, [](LHANDLE h) { return GpiQueryColor(h) != CLR_ERROR; }},
        {"presentation space (bitmaps)", hps,
         [](LHANDLE h) {
             HBITMAP loaded = GpiLoadBitmap(h, NULLHANDLE, 1001, 0, 0);
             return loaded != NULLHANDLE && GpiDeleteBitmap(loaded) != FALSE;
         }},
        {"pointer", hptr, [&](LHANDLE h) { return LONGFROMMR(WinSendMsg(frame, WM_SETICON, MPFROMLONG(h), MPVOID)); }},
        {"anchor block", hab, [](LHANDLE h) { return WinCreateMsgQueue(h, 0) != NULLHANDLE; }},
        {"bitmap", hbm, [](LHANDLE h) { return GpiDeleteBitmap(h) != FALSE; }},
        {"presentation space (release)", hps, [](LHANDLE h) { return WinReleasePS(h) != FALSE; }},
        {"message queue", hmq, [](LHANDLE h) { return WinDestroyMsgQueue(h) != FALSE; }},
    };
    for (const Kind& kind : kinds) {
        for (LHANDLE other : handles) {
            if (other == kind.handle) continue;
            EXPECT_FALSE(kind.takes(other)) << kind.name << " took " << std::hex << other;
        }
    }
    // A refused icon leaves the frame's icon as it was.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)), 0u);
    for (const Kind& kind : kinds)
        EXPECT_TRUE(kind.takes(kind.handle)) << kind.name;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)), hptr);
    // Gone objects' handles are refused too.
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_EQ(GpiQueryColor(hps), CLR_ERROR);
    EXPECT_FALSE(WinDestroyMsgQueue(hmq));
    hmq = ovtest::startMessageQueue();
}

}  // namespace
