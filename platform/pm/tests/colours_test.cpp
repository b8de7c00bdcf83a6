// The desktop's colours: a colour drawn on a background keeps its hue and
// the contrast it needs, and windows made under a dark or a high-contrast
// palette take its colours where the template's would not be readable,
// while under a light one they keep the template's.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>

#include "pm.h"
#include "pm_fixture.h"

using namespace os2pm;

namespace {

// The ratio is met, with the hue of the colour; a colour that meets it
// stays as it is.
TEST(Colours, ReadableOnKeepsAReadableColourAndOtherwiseItsHue) {
    struct Case {
        QColor colour, background;
        double ratio;
        bool same;
    } cases[] = {
        {QColor(0, 128, 0), Qt::white, pictureContrast, true},  // a mark on a light list
        {QColor(128, 0, 0), QColor(204, 204, 204), pictureContrast, true},
        {QColor(128, 0, 0), QColor(0x24, 0x24, 0x24), pictureContrast, false},  // on a dark list
        {QColor(0, 128, 0), Qt::black, pictureContrast, false},
        {Qt::black, QColor(0x35, 0x35, 0x35), textContrast, false},  // text on a dark window
        {QColor(255, 255, 0), Qt::white, textContrast, false},       // yellow text on white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString() + " on " + c.background.name().toStdString());
        QColor got = readableOn(c.colour, c.background, c.ratio);
        EXPECT_GE(contrastRatio(got, c.background), c.ratio);
        if (c.same) {
            EXPECT_EQ(got, c.colour);
        } else if (c.colour.hslSaturation() > 0) {
            EXPECT_NEAR(got.hslHue(), c.colour.hslHue(), 2);
        }
    }
}

QPalette palette(QColor window, QColor text, QColor base, QColor highlight) {
    QPalette p;
    for (auto g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::Button, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::Highlight, highlight);
    }
    return p;
}

struct Scheme {
    const char* name;
    QPalette palette;
    bool keepsTemplateGrey;
};

// The test main window (a light grey template, an owner-drawn list with a
// dark green mark) under each scheme: its label reads at 4.5:1 at least,
// and the mark stands at 3:1 against the list.
TEST_F(PmTest, WindowsTakeTheDesktopsSchemeWhereTheirOwnColoursWouldNotRead) {
    const QPalette before = QApplication::palette();
    const Scheme schemes[] = {
        {"light", palette(QColor(0xef, 0xef, 0xef), Qt::black, Qt::white, QColor(0x30, 0x8c, 0xc6)), true},
        {"dark Fusion",
         palette(QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2a, 0x2a, 0x2a), QColor(0x2a, 0x82, 0xda)), false},
        {"high contrast", palette(Qt::black, Qt::white, Qt::black, Qt::yellow), false},
    };
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.name);
        QApplication::setPalette(s.palette);
        client.itemHeight = 16;
        loadMain();
        HWND list = WinWindowFromID(clientHwnd, ID_LIST);
        HPS hps = WinGetPS(clientHwnd);
        client.bitmap = GpiLoadBitmap(hps, NULLHANDLE, 1000, 8, 9);
        WinReleasePS(hps);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x"));
        os2RunLoopFor(20);

        QWidget* label = nullptr;
        for (QLabel* l : widgetOf(clientHwnd)->findChildren<QLabel*>())
            label = l;
        ASSERT_NE(label, nullptr);
        const QColor window = label->palette().color(QPalette::Window);
        EXPECT_EQ(window == QColor(204, 204, 204), s.keepsTemplateGrey) << window.name().toStdString();
        EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), window), textContrast);

        auto* lw = static_cast<QListWidget*>(widgetOf(list));
        QImage items = lw->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor base = lw->palette().color(QPalette::Base);
        const int top = client.itemHeight - (client.itemHeight - 9) / 2 - 9;
        const QColor mark = items.pixelColor(2 + 6, top);  // the check mark's top right pixel
        EXPECT_NE(mark, base);
        EXPECT_GE(contrastRatio(mark, base), pictureContrast) << mark.name().toStdString();
        EXPECT_GT(mark.green(), mark.red()) << "the mark is still green";
        GpiDeleteBitmap(client.bitmap);
        client.bitmap = 0;
        destroyAllFrames();
    }
    QApplication::setPalette(before);
}

}  // namespace
