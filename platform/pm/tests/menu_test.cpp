// Action bars: a frame's menu from a menu resource, chosen with the mouse
// and the keyboard as a user does, its items' marks and texts set by the
// program, and the bar out of reach while a modal window is up.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "pm.h"
#include "pm_fixture.h"

namespace {

class MenuTest : public PmTest {
  protected:
    HWND loadMenuWindow() {
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MENU, nullptr);
        clientHwnd = WinWindowFromID(frame, FID_CLIENT);
        menu = WinWindowFromID(frame, FID_MENU);
        return frame;
    }

    // The messages of the menu the client saw, in order: WM_INITMENU with
    // the submenu's id, WM_COMMAND with the item's id and its source.
    std::vector<std::string> menuMessages() const {
        std::vector<std::string> out;
        for (const ovtest::Message& s : client.seen.messages()) {
            if (s.msg == WM_INITMENU) {
                EXPECT_EQ(HWNDFROMMP(s.mp2), menu);
                out.push_back("init " + std::to_string(SHORT1FROMMP(s.mp1)));
            } else if (s.msg == WM_COMMAND) {
                out.push_back("command " + std::to_string(SHORT1FROMMP(s.mp1)) + " from " +
                              std::to_string(SHORT1FROMMP(s.mp2)));
            }
        }
        return out;
    }

    // Chooses the item and lets the posted command arrive; the client's
    // messages start anew.
    bool choose(ULONG id) {
        client.seen.clear();
        const bool chosen = os2ChooseMenuItem(frame, id);
        os2RunLoopUntil([] { return client.seen.got(WM_COMMAND); }, chosen ? 10000 : 200);
        return chosen;
    }

    // Whether the item shows a check mark, as a user (and a screen reader)
    // sees it.
    bool shownChecked(ULONG id) const {
        auto* bar = qobject_cast<QMenuBar*>(os2pm::widgetOf(menu));
        for (QAction* a : bar ? bar->findChildren<QAction*>() : QList<QAction*>{})
            if (a->property("os2menuid").toULongLong() == id) return a->isCheckable() && a->isChecked();
        ADD_FAILURE() << "no item " << id;
        return false;
    }

    HWND menu = 0;
};

std::string commandFrom(ULONG id) {
    return "command " + std::to_string(id) + " from " + std::to_string(CMDSRC_MENU);
}

}  // namespace

TEST_F(MenuTest, ActionBarStandsAboveTheClientWhichKeepsItsTemplateSize) {
    ASSERT_NE(loadMain(), 0u);
    SWP plainFrame, plainClient;
    WinQueryWindowPos(frame, &plainFrame);
    WinQueryWindowPos(clientHwnd, &plainClient);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), 0u);

    ASSERT_NE(loadMenuWindow(), 0u);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 2u);
    SWP barPos, framePos, clientPos;
    WinQueryWindowPos(menu, &barPos);
    WinQueryWindowPos(frame, &framePos);
    WinQueryWindowPos(clientHwnd, &clientPos);
    EXPECT_GT(barPos.cy, 0);
    EXPECT_EQ(clientPos.cx, plainClient.cx);
    EXPECT_EQ(clientPos.cy, plainClient.cy);
    EXPECT_EQ(framePos.cy, plainFrame.cy + barPos.cy);
    // The bar along the top edge, the client right below it.
    EXPECT_EQ(barPos.x, 0);
    EXPECT_EQ(barPos.cx, clientPos.cx);
    EXPECT_EQ(barPos.y, clientPos.y + clientPos.cy);
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandToTheClientAfterInitMenu) {
    ASSERT_NE(loadMenuWindow(), 0u);
    ASSERT_TRUE(choose(IDM_OPEN));
    EXPECT_EQ(menuMessages(), (std::vector<std::string>{"init 401", commandFrom(IDM_OPEN)}));

    ASSERT_TRUE(choose(IDM_DEEP));
    EXPECT_EQ(menuMessages(), (std::vector<std::string>{"init 410", "init 412", commandFrom(IDM_DEEP)}));
    // The command was posted, not sent from within the menu.
    EXPECT_EQ(client.seen.messages().back().msg, WM_COMMAND);
}

TEST_F(MenuTest, ChecksAndDisabledItemsAreTheProgramsToSet) {
    ASSERT_NE(loadMenuWindow(), 0u);
    EXPECT_TRUE(WinIsMenuItemChecked(menu, IDM_LARGE));
    EXPECT_FALSE(WinIsMenuItemEnabled(menu, IDM_LOCKED));
    EXPECT_FALSE(WinIsMenuItemChecked(menu, IDM_OPEN));

    // Choosing a checked item leaves its mark as the program set it.
    ASSERT_TRUE(choose(IDM_LARGE));
    EXPECT_EQ(menuMessages().back(), commandFrom(IDM_LARGE));
    EXPECT_TRUE(WinIsMenuItemChecked(menu, IDM_LARGE));
    EXPECT_TRUE(shownChecked(IDM_LARGE));
    EXPECT_TRUE(WinCheckMenuItem(menu, IDM_LARGE, FALSE));
    EXPECT_FALSE(WinIsMenuItemChecked(menu, IDM_LARGE));
    EXPECT_FALSE(shownChecked(IDM_LARGE));
    ASSERT_TRUE(choose(IDM_LARGE));
    EXPECT_FALSE(shownChecked(IDM_LARGE));
    EXPECT_TRUE(WinCheckMenuItem(menu, IDM_OPEN, TRUE));
    EXPECT_TRUE(shownChecked(IDM_OPEN));

    // A disabled item cannot be chosen until the program enables it.
    EXPECT_FALSE(choose(IDM_LOCKED));
    EXPECT_FALSE(client.seen.got(WM_COMMAND));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WinEnableMenuItem(menu, IDM_LOCKED, TRUE));
    ASSERT_TRUE(choose(IDM_LOCKED));
    EXPECT_EQ(menuMessages().back(), commandFrom(IDM_LOCKED));

    // A whole submenu disabled, and an id the menu does not have.
    EXPECT_TRUE(WinEnableMenuItem(menu, IDM_VIEW, FALSE));
    EXPECT_FALSE(os2ChooseMenuItem(frame, IDM_DEEP));
    EXPECT_FALSE(WinCheckMenuItem(menu, 999, TRUE));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(999, TRUE), MPFROMSHORT(0xffff))), 0u);
}

TEST_F(MenuTest, ItemTextsKeepTheirMnemonicsAndAmpersands) {
    ASSERT_NE(loadMenuWindow(), 0u);
    char text[64];
    EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_LARGE, sizeof text), MPFROMP(text))),
              14u);
    EXPECT_STREQ(text, "~Large & clear");
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_OPEN), MPFROMP("~Öffnen..."))));
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_OPEN, sizeof text), MPFROMP(text));
    EXPECT_STREQ(text, "~Öffnen...");
}

TEST_F(MenuTest, KeyboardOpensTheBarAndChoosesItems) {
    ASSERT_NE(loadMenuWindow(), 0u);
    QWidget* top = os2pm::widgetOf(frame);
    top->activateWindow();
    ASSERT_TRUE(os2RunLoopUntil([top] { return top->isActiveWindow(); }, 10000));
    ASSERT_TRUE(os2FocusControl(WinWindowFromID(clientHwnd, ID_LIST)));

    // Alt and the mnemonic open a submenu; its item's letter chooses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(os2RunLoopUntil([] { return QApplication::activePopupWidget() != nullptr; }, 10000));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
    os2RunLoopUntil([] { return client.seen.got(WM_COMMAND); }, 10000);
    EXPECT_EQ(menuMessages(), (std::vector<std::string>{"init 410", commandFrom(IDM_LARGE)}));

    // F10 opens the first submenu; Enter takes its first item.
    client.seen.clear();
    ASSERT_TRUE(os2RunLoopUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    ASSERT_TRUE(os2RunLoopUntil([] { return QApplication::activePopupWidget() != nullptr; }, 10000));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    os2RunLoopUntil([] { return client.seen.got(WM_COMMAND); }, 10000);
    EXPECT_EQ(menuMessages(), (std::vector<std::string>{"init 401", commandFrom(IDM_OPEN)}));
}

TEST_F(MenuTest, BarIsOutOfReachWhileAModalBoxIsUp) {
    ASSERT_NE(loadMenuWindow(), 0u);
    bool chosen = true;
    os2SetMessageBoxResponder([&](const Os2MessageBoxRecord&) {
        chosen = os2ChooseMenuItem(frame, IDM_OPEN);
        return static_cast<ULONG>(MBID_OK);
    });
    WinMessageBox(HWND_DESKTOP, clientHwnd, "Busy", "Test", 0, MB_OK);
    EXPECT_FALSE(chosen);
    os2RunLoopFor(50);
    EXPECT_FALSE(client.seen.got(WM_COMMAND));
    EXPECT_TRUE(choose(IDM_OPEN));
}

TEST_F(MenuTest, WinLoadMenuGivesAShownFrameItsBar) {
    ASSERT_NE(loadMain(), 0u);
    SWP before, after, bar;
    WinQueryWindowPos(clientHwnd, &before);
    EXPECT_EQ(WinLoadMenu(frame, NULLHANDLE, 12345), 0u);
    menu = WinLoadMenu(frame, NULLHANDLE, DLG_MENU);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), menu);
    WinQueryWindowPos(clientHwnd, &after);
    WinQueryWindowPos(menu, &bar);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(bar.y, after.y + after.cy);
    ASSERT_TRUE(choose(IDM_EXIT));
    EXPECT_EQ(menuMessages(), (std::vector<std::string>{"init 401", commandFrom(IDM_EXIT)}));
}
