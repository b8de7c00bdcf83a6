// Controls: list box items and handles, owner drawing, entry fields, combo
// box, radio groups, multi-line entry field.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QWidget>
#include <cstring>

#include "pm_fixture.h"

namespace {

// Scans every live Qt widget for the one whose "os2hwnd" property equals the handle; gives null
// when no widget carries it, such as after the window is destroyed.
QWidget* widgetOf(HWND hwnd) {
    for (QWidget* x : QApplication::allWidgets())
        if (x->property("os2hwnd").toULongLong() == hwnd) return x;
    return nullptr;
}

LONG send(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return static_cast<LONG>(LONGFROMMR(WinSendMsg(h, msg, mp1, mp2)));
}

// Appends at LIT_END and reads the reply as a signed SHORT, so a negative code in the low 16 bits
// stays negative instead of turning into a large index.
LONG insert(HWND list, const char* text) {
    return static_cast<SHORT>(send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text)));
}

// Gives the item's handle; the list test expects 0 both for an item that never got one and for an
// index past the end.
ULONG_PTR handleOf(HWND list, int i) {
    return reinterpret_cast<ULONG_PTR>(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID));
}

std::string textOf(HWND list, int i) {
    char buf[64];
    // The count the list returns must equal the length of the copied text, so it counts characters
    // without the terminating zero.
    LONG n = send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
    EXPECT_EQ(n, static_cast<LONG>(std::strlen(buf)));
    return buf;
}

// Loads DLG_SHOWCASE before each test. Its dialog procedure records every WM_CONTROL as a pair of
// control id and notification code. The record is static because the procedure is a plain function
// with no test object, and it is cleared after loading so notifications sent while the dialog is
// built do not count.
class ShowcaseTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, showcaseProc, NULLHANDLE, DLG_SHOWCASE, nullptr);
        ASSERT_NE(dlg, 0u);
        notes.clear();
    }
    static MRESULT showcaseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_CONTROL) notes.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
        // Stops WM_COMMAND here, so pressing a push button does not reach WinDefDlgProc, which
        // would dismiss the dialog in the middle of a test.
        if (msg == WM_COMMAND) return 0;
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    // True when any recorded notification matches both the control id and the code; order and
    // repeats do not matter.
    bool noted(USHORT id, USHORT code) const {
        for (auto& n : notes)
            if (n.first == id && n.second == code) return true;
        return false;
    }
    HWND dlg = 0;
    static std::vector<std::pair<USHORT, USHORT>> notes;
};
std::vector<std::pair<USHORT, USHORT>> ShowcaseTest::notes;

}  // namespace

TEST_F(PmTest, ListItemsAndHandlesAcrossInsertDeleteAndMove) {
    loadMain();
    HWND list = WinWindowFromID(clientHwnd, ID_LIST);
    int entries[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        LONG at = insert(list, "x");
        EXPECT_EQ(at, i);
        EXPECT_TRUE(send(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMP(&entries[i])));
    }
    EXPECT_EQ(send(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID), 3);
    EXPECT_EQ(handleOf(list, 1), reinterpret_cast<ULONG_PTR>(&entries[1]));

    // Move the first item to the end, as a day's roll does.
    ULONG_PTR first = handleOf(list, 0);
    // LM_DELETEITEM answers with the number of items left, so deleting one of three gives 2.
    EXPECT_EQ(send(list, LM_DELETEITEM, MPFROMSHORT(0), MPVOID), 2);
    // With two items left, the appended item lands at index 2. Moving its old handle there leaves
    // the handles in the order 20, 30, 10.
    LONG at = insert(list, "x");
    EXPECT_EQ(at, 2);
    WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(at), reinterpret_cast<MPARAM>(first));
    EXPECT_EQ(handleOf(list, 0), reinterpret_cast<ULONG_PTR>(&entries[1]));
    EXPECT_EQ(handleOf(list, 1), reinterpret_cast<ULONG_PTR>(&entries[2]));
    EXPECT_EQ(handleOf(list, 2), reinterpret_cast<ULONG_PTR>(&entries[0]));

    // An item without a handle, and one that does not exist, give 0.
    EXPECT_EQ(insert(list, "no handle"), 3);
    EXPECT_EQ(handleOf(list, 3), 0u);
    EXPECT_EQ(handleOf(list, 9), 0u);
    EXPECT_EQ(textOf(list, 3), "no handle");
    EXPECT_TRUE(send(list, LM_SETITEMTEXT, MPFROMSHORT(3), MPFROMP("changed")));
    EXPECT_EQ(textOf(list, 3), "changed");

    // Cast to SHORT because LIT_NONE is negative and the reply arrives widened as a LONG.
    EXPECT_EQ(static_cast<SHORT>(send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)), LIT_NONE);
    EXPECT_TRUE(send(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE)));
    EXPECT_EQ(send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID), 2);
    EXPECT_TRUE(send(list, LM_DELETEALL, MPVOID, MPVOID));
    EXPECT_EQ(send(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID), 0);
    EXPECT_EQ(static_cast<SHORT>(send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)), LIT_NONE);
}

TEST_F(PmTest, ListNotifiesEnterOnDoubleClickAndKey) {
    loadMain();
    HWND list = WinWindowFromID(clientHwnd, ID_LIST);
    for (int i = 0; i < 4; ++i)
        insert(list, "x");
    // Lets the list settle before `seen` is cleared, so only the double click's own messages are
    // counted.
    os2RunLoopFor(20);
    client.seen.clear();
    ASSERT_TRUE(os2DoubleClickListItem(list, 2));
    // A double click may send other WM_CONTROL notifications too, such as a selection. Each must
    // carry the list's id and handle, and exactly one must be LN_ENTER.
    std::vector<Seen> ctl = client.only(WM_CONTROL);
    int enters = 0;
    for (const Seen& s : ctl) {
        EXPECT_EQ(SHORT1FROMMP(s.mp1), ID_LIST);
        EXPECT_EQ(HWNDFROMMP(s.mp2), list);
        enters += SHORT2FROMMP(s.mp1) == LN_ENTER;
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID), 2);

    client.seen.clear();
    // The list is given the focus first, so Return goes to the list and not to the dialog's
    // default button.
    ASSERT_TRUE(os2FocusControl(list));
    ASSERT_TRUE(os2PressKey(list, Qt::Key_Return));
    ctl = client.only(WM_CONTROL);
    ASSERT_FALSE(ctl.empty());
    EXPECT_EQ(SHORT2FROMMP(ctl.back().mp1), LN_ENTER);
    // Enter in the list is the list's: no default button is pressed.
    os2RunLoopFor(20);
    EXPECT_EQ(client.count(WM_COMMAND), 0);
}

TEST_F(PmTest, OwnerDrawingAsksForEveryVisibleItem) {
    // The item height is set before the window is loaded because it is measured only once;
    // `measureCalls` is expected to stay at 1.
    client.itemHeight = 16;
    loadMain();
    HWND list = WinWindowFromID(clientHwnd, ID_LIST);
    HPS hps = WinGetPS(clientHwnd);
    client.bitmap = GpiLoadBitmap(hps, NULLHANDLE, 1000, 8, 9);
    ASSERT_NE(client.bitmap, 0u);
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(hps, 116, &fm));
    EXPECT_GT(fm.lMaxBaselineExt, 8);
    WinReleasePS(hps);
    // Turns updating off so the 40 inserts draw nothing. WinShowWindow turns it back on before the
    // drawing that is checked.
    WinEnableWindowUpdate(list, FALSE);
    // Static, so every item's handle is a distinct address that stays valid for as long as the
    // list may draw.
    static int anchor[40];
    for (int i = 0; i < 40; ++i) {
        LONG at = insert(list, "x");
        WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMP(&anchor[i]));
    }
    WinShowWindow(list, TRUE);
    os2RunLoopFor(50);
    // Clears the draw record, then invalidates and updates the list synchronously, so `draws`
    // holds exactly one full repaint.
    client.draws.clear();
    WinInvalidateRect(list, nullptr, FALSE);
    WinUpdateWindow(list);
    EXPECT_EQ(client.measureCalls, 1);
    QWidget* lw = widgetOf(list);
    ASSERT_NE(lw, nullptr);
    auto* area = lw->findChild<QWidget*>("qt_scrollarea_viewport");
    ASSERT_NE(area, nullptr);
    // Rounds up, so a partly shown last item counts as visible. For example, a 100-pixel viewport
    // with 16-pixel items gives (100+15)/16 = 7, which is items 0 to 6.
    int visible = (area->height() + client.itemHeight - 1) / client.itemHeight;
    ASSERT_GT(visible, 3);
    std::vector<bool> drawn(40, false);
    for (const DrawCall& d : client.draws) {
        ASSERT_GE(d.idItem, 0);
        ASSERT_LT(d.idItem, 40);
        drawn[static_cast<std::size_t>(d.idItem)] = true;
        EXPECT_EQ(d.hItem, reinterpret_cast<ULONG_PTR>(&anchor[d.idItem]));
        // PM coordinates: item 0 at the top, heights as measured.
        EXPECT_EQ(d.rcl.yTop - d.rcl.yBottom, client.itemHeight);
        // PM measures y upwards from the bottom, so item i's top is the height minus i item
        // heights. For a 100-pixel viewport, item 2 spans yBottom 52 to yTop 68.
        EXPECT_EQ(d.rcl.yTop, area->height() - d.idItem * client.itemHeight);
        // The list's own colours, as RGB.
        EXPECT_TRUE(d.backColor & CLR_RGBFLAG);
        EXPECT_TRUE(d.color & CLR_RGBFLAG);
    }
    for (int i = 0; i < visible; ++i)
        EXPECT_TRUE(drawn[static_cast<std::size_t>(i)]) << i;
    // Starts at visible+1, so the item just past the rounded count is not checked either way.
    for (int i = visible + 1; i < 40; ++i)
        EXPECT_FALSE(drawn[static_cast<std::size_t>(i)]) << i;

    // The bitmap landed where it was drawn: set pixels in the foreground
    // colour, the others in the background colour.
    QImage img = area->grab().toImage();
    int top = 0;                                                           // item 0
    // The 9-row bitmap is centred in the item. With a 16-pixel item, y0 = 0 + 16 - 3 - 9 = 4, so
    // the bitmap's top row is Qt row 4 and it is drawn from x = 2.
    int y0 = top + client.itemHeight - ((client.itemHeight - 9) / 2) - 9;  // Qt row of the bitmap's top row
    EXPECT_EQ(QColor(img.pixel(2 + 6, y0)), QColor(0, 128, 0));            // row 1 "......XX"
    EXPECT_EQ(QColor(img.pixel(2 + 0, y0)), QColor(255, 255, 255));        // row 1 clear pixel, white list
    EXPECT_EQ(QColor(img.pixel(2 + 0, y0 + 4)), QColor(0, 128, 0));        // row 5 "XX..XXX."
    EXPECT_EQ(QColor(img.pixel(2 + 2, y0 + 4)), QColor(255, 255, 255));
    GpiDeleteBitmap(client.bitmap);
    client.bitmap = 0;
}

TEST_F(ShowcaseTest, EntryFieldLimitsTextAndNotifiesFocus) {
    HWND entry = WinWindowFromID(dlg, ID_ENTRY);
    char buf[64];
    // The template gives the field "07:00", which is 5 characters; the count excludes the
    // terminator.
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_ENTRY, sizeof buf, buf), 5u);
    EXPECT_STREQ(buf, "07:00");
    WinSetDlgItemText(dlg, ID_ENTRY, "");
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_ENTRY, sizeof buf, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(noted(ID_ENTRY, EN_CHANGE));
    // With the limit at 4, typing six characters keeps only the first four. Typing into the field
    // also gives it the focus (EN_SETFOCUS), and moving the focus to OK gives EN_KILLFOCUS.
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
    notes.clear();
    ASSERT_TRUE(os2TypeText(entry, "123456"));
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_ENTRY, sizeof buf, buf), 4u);
    EXPECT_STREQ(buf, "1234");
    EXPECT_TRUE(noted(ID_ENTRY, EN_SETFOCUS));
    EXPECT_FALSE(noted(ID_ENTRY, EN_KILLFOCUS));
    ASSERT_TRUE(os2FocusControl(WinWindowFromID(dlg, ID_OK)));
    EXPECT_TRUE(noted(ID_ENTRY, EN_KILLFOCUS));
    // A short buffer gets a cut, terminated text.
    char small[3];
    // A 3-byte buffer holds two characters and the terminator, so the reply is 2.
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_ENTRY, sizeof small, small), 2u);
    EXPECT_STREQ(small, "12");
}

TEST_F(ShowcaseTest, ComboPickNotifiesAndRadioGroupsFollowWsGroup) {
    HWND combo = WinWindowFromID(dlg, ID_COMBO);
    EXPECT_EQ(
        static_cast<SHORT>(LONGFROMMR(WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Install")))), 0);
    EXPECT_EQ(
        static_cast<SHORT>(LONGFROMMR(WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Uninstall")))),
        1);
    // Selecting by message sends no CBN_LBSELECT. Only the simulated pick at 657 makes that
    // notification.
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)), 0u);
    EXPECT_FALSE(noted(ID_COMBO, CBN_LBSELECT));
    ASSERT_TRUE(os2SelectComboItem(combo, 1));
    EXPECT_TRUE(noted(ID_COMBO, CBN_LBSELECT));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)), 1u);

    HWND a = WinWindowFromID(dlg, ID_RADIO_A), b = WinWindowFromID(dlg, ID_RADIO_B);
    HWND c = WinWindowFromID(dlg, ID_RADIO_C), d = WinWindowFromID(dlg, ID_RADIO_D);
    auto checked = [](HWND h) { return LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID)) != 0; };
    // A and C are checked in their separate WS_GROUP groups. Clicking B clears A only, and
    // clicking D clears C only, leaving B checked.
    WinSendMsg(a, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    WinSendMsg(c, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    ASSERT_TRUE(os2ClickButton(b));
    EXPECT_TRUE(noted(ID_RADIO_B, BN_CLICKED));
    EXPECT_FALSE(checked(a));
    EXPECT_TRUE(checked(b));
    EXPECT_TRUE(checked(c));  // another group
    ASSERT_TRUE(os2ClickButton(d));
    EXPECT_FALSE(checked(c));
    EXPECT_TRUE(checked(b));
    // BM_SETCHECK sets only the button it is sent to.
    WinSendMsg(a, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    EXPECT_TRUE(checked(b));
}

TEST_F(ShowcaseTest, MleInsertsAtTheCursorAndKeepsTheSelection) {
    HWND mle = WinWindowFromID(dlg, ID_MLE);
    // The three inserts go in while refresh is off. Each goes in at the cursor, so they join in
    // order, and the "\r\n" reads back as "\n".
    WinSendMsg(mle, MLM_DISABLEREFRESH, MPVOID, MPVOID);
    WinSendMsg(mle, MLM_INSERT, MPFROMP("first line\r\n"), MPVOID);
    WinSendMsg(mle, MLM_INSERT, MPFROMP("second "), MPVOID);
    WinSendMsg(mle, MLM_INSERT, MPFROMP("part\n"), MPVOID);
    // Puts the cursor at the start, which MLM_QUERYSEL then reports as 0.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    WinSendMsg(mle, MLM_ENABLEREFRESH, MPVOID, MPVOID);
    char buf[128];
    WinQueryWindowText(mle, sizeof buf, buf);
    EXPECT_STREQ(buf, "first line\nsecond part\n");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPVOID, MPVOID)), 0u);
    // WinSetWindowText replaces the whole text instead of inserting at the cursor.
    WinSetWindowText(mle, "(Unable to open Readme.txt .)");
    WinQueryWindowText(mle, sizeof buf, buf);
    EXPECT_STREQ(buf, "(Unable to open Readme.txt .)");
    // The text-mode font is a monospace font.
    QWidget* w = widgetOf(mle);
    ASSERT_NE(w, nullptr);
    // Requires a fixed-pitch font for the MLE's widget; it does not check for a particular family.
    EXPECT_TRUE(QFontInfo(w->font()).fixedPitch());
}

// "Helv" is a face with Helvetica's widths (Liberation Sans, or Nimbus
// Sans), so texts take the room the dialogs were laid out for. The widths
// in em are Helvetica's.
TEST_F(ShowcaseTest, HelvHasHelveticasWidths) {
    struct Text {
        const char* text;
        double em;
    } texts[] = {{"29-02-2000  (tomorrow)", 10.503}, {"Notification enabled", 8.782}};
    for (USHORT id : {ID_ENTRY, ID_CANCEL}) {  // 8.Helv from the dialog, 10.Helv of its own
        QWidget* w = widgetOf(WinWindowFromID(dlg, id));
        ASSERT_NE(w, nullptr);
        const QFont font = w->font();
        for (const Text& t : texts) {
            // The expected width is the em width times the pixel size, and the check allows 1%. At
            // 10 pixels, 10.503 em must measure 105.03 ± 1.05 pixels.
            const double expected = t.em * font.pixelSize();
            EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(t.text)), expected, expected / 100)
                << QFontInfo(font).family().toStdString() << " at " << font.pixelSize() << " pixels: " << t.text;
        }
    }
}

TEST_F(ShowcaseTest, TextsInCodePage437AndUtf8) {
    // Bytes that are not UTF-8 are code page 437 (names from the database).
    WinSetDlgItemText(dlg, ID_ENTRY, "M\x81ller");
    char buf[32];
    WinQueryDlgItemText(dlg, ID_ENTRY, sizeof buf, buf);
    EXPECT_STREQ(buf, "M\xC3\xBCller");  // given back as UTF-8
    WinSetDlgItemText(dlg, ID_ENTRY, "M\xC3\xBCller");
    WinQueryDlgItemText(dlg, ID_ENTRY, sizeof buf, buf);
    EXPECT_STREQ(buf, "M\xC3\xBCller");
    // Mnemonics: "~Okay" shows as a mnemonic and reads back as written.
    WinQueryWindowText(WinWindowFromID(dlg, ID_OK), sizeof buf, buf);
    EXPECT_STREQ(buf, "~Okay");
}

// A name from outside (a database, a file name in a log) is shown, not
// obeyed: control characters and bidirectional controls show as U+FFFD in
// list items and titles, while an entry field keeps what it is given.
TEST_F(ShowcaseTest, ControlCharactersAndOverridesShowAsMarks) {
    const char* name = "Ann\x1B[2J \xE2\x80\xAEtxt.exe\x07";
    const QString shown = QString::fromUtf8("Ann\uFFFD[2J \uFFFDtxt.exe\uFFFD");
    HWND log = WinWindowFromID(dlg, ID_LOG);
    LONG at = insert(log, name);
    // In the list item, the escape character, the override and the closing bell become U+FFFD,
    // while the printable "[2J" and the rest stay as they are.
    EXPECT_EQ(QString::fromStdString(textOf(log, at)), shown);
    WinSetWindowText(dlg, name);
    // The dialog's title shows the same marked text as the list item.
    EXPECT_EQ(widgetOf(dlg)->windowTitle(), shown);
    HWND entry = WinWindowFromID(dlg, ID_ENTRY);
    WinSetWindowText(entry, name);
    char back[64];
    WinQueryWindowText(entry, sizeof back, back);
    // The entry field gives back the exact bytes it was given, control characters included.
    EXPECT_STREQ(back, name);
}
