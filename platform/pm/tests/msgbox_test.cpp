// Message boxes and the responder seam.

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <Qt>
#include <cstring>
#include <vector>

#include "pm_fixture.h"

namespace {

// Collects the ids of a recorded box's buttons in the order the record lists them, so a whole
// button row can be compared with a case's expected vector in one check.
std::vector<ULONG> ids(const Os2MessageBoxRecord& r) {
    std::vector<ULONG> out;
    for (auto& b : r.buttons)
        out.push_back(b.id);
    return out;
}

using BoxTest = PmTest;

}  // namespace

TEST_F(BoxTest, StylesTheProgramsPassDecodeToTheirButtons) {
    // One case per style: the style a program passes, the buttons its box must show from left to
    // right, and the answer Escape gives. The last button doubles as the answer the responder
    // returns.
    struct Case {
        ULONG style;
        std::vector<ULONG> buttons;
        ULONG closeAnswer;
    };
    const Case cases[] = {
        {0x1024, {MBID_YES, MBID_NO}, MBID_NO},         // system modal, exclamation, Yes/No
        {0x4031, {MBID_OK, MBID_CANCEL}, MBID_CANCEL},  // information, OK/Cancel
        {0x4034, {MBID_YES, MBID_NO}, MBID_NO},
        {0x4030, {MBID_OK}, MBID_OK},
        {0x4040, {MBID_OK}, MBID_OK},  // error
        {0x4020, {MBID_OK}, MBID_OK},  // warning
    };
    loadMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The box records are emptied for each case, so that the size check of one counts only the
        // box this case's call made.
        boxes.clear();
        // The responder answers with the last expected button, and the call must return that id
        // unchanged. With 0x4031 it answers MBID_CANCEL.
        answerBoxesWith(c.buttons.back());
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, clientHwnd, "Text", "Title", 77, c.style), c.buttons.back());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(ids(boxes[0]), c.buttons);
        EXPECT_EQ(boxes[0].style, c.style);
        EXPECT_EQ(boxes[0].idWindow, 77u);
        EXPECT_EQ(boxes[0].owner, clientHwnd);
        // At the moment of recording the owner was disabled. Once WinMessageBox has returned, the
        // frame must be enabled again.
        EXPECT_FALSE(boxes[0].ownerEnabled);
        EXPECT_TRUE(WinIsWindowEnabled(frame));

        // Escape on the real box gives the cancel-like answer.
        os2SetMessageBoxResponder({});
        // A box runs its own modal loop, so the key is pressed from a timer that fires inside that
        // loop. The timer stops only when a box is active, so a tick before the box appears does
        // nothing.
        client.onTimer = [](HWND hwnd, ULONG id) {
            if (os2ActiveMessageBox()) {
                WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, id);
                os2PressKey(0, Qt::Key_Escape);
            }
        };
        // Timer 9 on the client, every 20 ms. The callback above stops it once it has pressed the
        // key.
        WinStartTimer(hab, clientHwnd, 9, 20);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, clientHwnd, "Text", "Title", 77, c.style), c.closeAnswer);
    }
}

TEST_F(BoxTest, MessageBox2ShowsCustomButtonsAndIcon) {
    loadMain();
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
    WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), MPVOID);
    // 180 bytes is more than the 100 that sizeof(MB2INFO) is checked to be below, and cb tells the
    // call that larger size, so the writes to mb2d[1] land inside this buffer.
    std::vector<unsigned char> storage(180);
    auto* info = reinterpret_cast<PMB2INFO>(storage.data());
    info->cb = 180;
    // The icon is read back through WM_QUERYICON. The record's icon must therefore equal the
    // pointer the frame was given with WM_SETICON.
    info->hIcon = LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID));
    info->cButtons = 2;
    info->flStyle = MB_MOVEABLE | MB_CUSTOMICON;
    info->hwndNotify = NULLHANDLE;
    std::strcpy(info->mb2d[0].achText, "~Cool!");
    info->mb2d[0].idButton = 1;
    info->mb2d[0].flStyle = BS_DEFAULT;
    std::strcpy(info->mb2d[1].achText, "~Stop");
    info->mb2d[1].idButton = 2;
    info->mb2d[1].flStyle = 0;
    EXPECT_EQ(sizeof(MB2INFO), 100u);

    answerBoxesWith(2);
    EXPECT_EQ(WinMessageBox2(HWND_DESKTOP, clientHwnd, "Tomorrow is Ann's birthday!!", "Orvendel Birthday Notification",
                             1, info),
              2u);
    ASSERT_EQ(boxes.size(), 1u);
    const Os2MessageBoxRecord& r = boxes[0];
    EXPECT_TRUE(r.custom);
    EXPECT_EQ(r.icon, icon);
    EXPECT_EQ(r.style, 0x4080u);
    ASSERT_EQ(r.buttons.size(), 2u);
    EXPECT_EQ(r.buttons[0].text, "~Cool!");
    EXPECT_EQ(r.buttons[0].id, 1u);
    EXPECT_EQ(r.buttons[0].style, BS_DEFAULT);
    EXPECT_EQ(r.buttons[1].text, "~Stop");
    EXPECT_EQ(r.text, "Tomorrow is Ann's birthday!!");

    // The real box: Enter takes the default button, Escape the last one.
    os2SetMessageBoxResponder({});
    for (auto [key, expected] : {std::pair{int(Qt::Key_Return), 1u}, std::pair{int(Qt::Key_Escape), 2u}}) {
        // The lambda keeps its own copy of key, so each round's timer presses that round's key.
        client.onTimer = [key = key](HWND hwnd, ULONG id) {
            if (os2ActiveMessageBox()) {
                WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, id);
                os2PressKey(0, key);
            }
        };
        WinStartTimer(hab, clientHwnd, 9, 20);
        EXPECT_EQ(WinMessageBox2(HWND_DESKTOP, clientHwnd, "Text", "Title", 1, info), expected);
    }
    // With a button count of zero, WinMessageBox2 must answer MBID_ERROR.
    info->cButtons = 0;
    EXPECT_EQ(WinMessageBox2(HWND_DESKTOP, clientHwnd, "Text", "Title", 1, info), static_cast<ULONG>(MBID_ERROR));
}

// A word wider than a line, a 67-letter name without blanks, wraps inside
// the box where the line ends: every letter is shown, none runs off the
// box's edge. Shown, the text inks as many pixels as drawn on one line.
TEST_F(BoxTest, WordWiderThanALineWrapsInsideTheBox) {
    loadMain();
    // 12 letters, the 67-letter word and 13 more make 92 characters. That is too wide for one line
    // of the box.
    const QString text = QStringLiteral("Tomorrow is ") + QString(67, u'W') + QStringLiteral("'s birthday!!");
    // Counts the pixels darker than mid-grey (gray value below 128). The count measures how much
    // glyph ink an image holds, however the text is laid out.
    auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    int shownInk = 0, oneLineInk = 0;
    QString shown;
    // The responder runs while the real box is up. It finds the visible top-level window titled
    // "Long" and measures its non-empty label before answering.
    os2SetMessageBoxResponder([&](const Os2MessageBoxRecord&) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowTitle() != QLatin1String("Long")) continue;
            for (QLabel* label : top->findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                shown = label->text();
                shownInk = ink(label->grab().toImage());
                QFontMetrics metrics(label->font());
                // The reference line is the text's full advance plus 20 pixels wide, so nothing
                // clips. It is drawn with the label's font and colours, 10 pixels in and 5 down,
                // so its ink is that of every letter.
                QImage line(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
                line.fill(label->palette().color(QPalette::Window));
                QPainter painter(&line);
                painter.setFont(label->font());
                painter.setPen(label->palette().color(QPalette::WindowText));
                painter.drawText(10, 5 + metrics.ascent(), text);
                painter.end();
                oneLineInk = ink(line);
            }
        }
        return ULONG(MBID_OK);
    });
    WinMessageBox(HWND_DESKTOP, clientHwnd, text.toUtf8().constData(), "Long", 1, MB_OK);
    // The label may hold zero-width spaces (U+200B) as break points. With them removed, its text
    // must equal the original: wrapping adds and loses no visible character.
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), text);
    ASSERT_GT(oneLineInk, 0);
    // The tolerance is 2% of the one-line ink. At 10000 pixels the shown box may differ by 200,
    // which allows for small rendering differences while letters cut at the box's edge lower
    // shownInk.
    EXPECT_NEAR(shownInk, oneLineInk, oneLineInk / 50) << "letters are cut off";
}
