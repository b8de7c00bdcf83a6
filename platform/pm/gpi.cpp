// Presentation spaces and drawing: colours, font metrics, bitmaps, filled
// rectangles and text.
//
// A presentation space drawn in (an owner-drawn item) wraps the painter of
// the widget being painted; coordinates are PM's, origin at the lower left
// of the drawing area, and are turned into Qt's with the area's height. A
// space from WinGetPS outside painting measures fonts and loads bitmaps; what
// is drawn into it is not shown (windows draw when they are painted).

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>

#include "pm.h"

namespace os2pm {
namespace {

std::map<HPS, std::unique_ptr<PS>>& spaces() {
    static std::map<HPS, std::unique_ptr<PS>> s;
    return s;
}
HPS nextPS = 0x10;

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<bool> bits;  // rows top first
    const Os2ResBitmap* resource = nullptr;
};

// What the bitmap means drawn in the colour, as its resource says; empty
// when it says nothing.
QString meaning(const Bitmap& b, LONG colour) {
    if (!b.resource || !b.resource->meanings) return QString();
    const char* any = nullptr;
    for (int i = 0; i < b.resource->meaningCount; ++i) {
        const Os2ResMeaning& m = b.resource->meanings[i];
        if (m.anyColour)
            any = m.text;
        else if (m.colour == colour)
            return toQ(m.text);
    }
    return any ? toQ(any) : QString();
}
std::map<HBITMAP, Bitmap>& bitmaps() {
    static std::map<HBITMAP, Bitmap> b;
    return b;
}
HBITMAP nextBitmap = 0x10;

QColor pmIndexColor(LONG i) {
    switch (i) {
        case CLR_WHITE:
            return QColor(255, 255, 255);
        case CLR_BLACK:
            return QColor(0, 0, 0);
        case CLR_BLUE:
            return QColor(0, 0, 255);
        case CLR_RED:
            return QColor(255, 0, 0);
        case CLR_PINK:
            return QColor(255, 0, 255);
        case CLR_GREEN:
            return QColor(0, 255, 0);
        case CLR_CYAN:
            return QColor(0, 255, 255);
        case CLR_YELLOW:
            return QColor(255, 255, 0);
        case CLR_DARKGRAY:
            return QColor(128, 128, 128);
        case CLR_DARKBLUE:
            return QColor(0, 0, 128);
        case CLR_DARKRED:
            return QColor(128, 0, 0);
        case CLR_DARKPINK:
            return QColor(128, 0, 128);
        case CLR_DARKGREEN:
            return QColor(0, 128, 0);
        case CLR_DARKCYAN:
            return QColor(0, 128, 128);
        case CLR_BROWN:
            return QColor(128, 128, 0);
        case CLR_PALEGRAY:
            return QColor(204, 204, 204);
    }
    return QColor(0, 0, 0);
}

PS* space(HPS hps) {
    auto it = spaces().find(hps);
    return it == spaces().end() ? nullptr : it->second.get();
}

// Turns a PM rectangle of the space into Qt's coordinates.
QRect toQt(PS* ps, const RECTL& r) {
    return pmToQt(r, ps->height);
}

}  // namespace

// CLR_BACKGROUND is the window's background colour and CLR_NEUTRAL its text
// colour (the dialog's light grey and black); the other indices are PM's
// sixteen colours; values with CLR_RGBFLAG are RGB colours.
QColor colorFromIndex(LONG color, const QWidget* w) {
    if (color & CLR_RGBFLAG) return QColor::fromRgb(static_cast<QRgb>(color & 0xffffff));
    if (color == CLR_BACKGROUND || color == CLR_DEFAULT)
        return w ? w->palette().color(QPalette::Window) : QColor(204, 204, 204);
    if (color == CLR_NEUTRAL) return w ? w->palette().color(QPalette::WindowText) : QColor(0, 0, 0);
    if (color > 15) return QColor::fromRgb(static_cast<QRgb>(color & 0xffffff));
    return pmIndexColor(color);
}

LONG rgbColor(const QColor& c) {
    return OS2_RGBCOLOR(c.red(), c.green(), c.blue());
}

PS* findPS(HPS hps) {
    return space(hps);
}

HPS createPS(HWND hwnd, QPainter* painter, int height) {
    auto ps = std::make_unique<PS>();
    ps->hps = nextPS++;
    ps->hwnd = hwnd;
    ps->painter = painter;
    ps->height = height;
    QWidget* w = widgetOf(hwnd);
    if (w) {
        ps->font = w->font();
        // A list box draws its items in its own text and background colours.
        if (find(hwnd) && find(hwnd)->kind == Kind::ListBox) {
            ps->color = rgbColor(w->palette().color(QPalette::Text));
            ps->backColor = rgbColor(w->palette().color(QPalette::Base));
        }
    }
    HPS h = ps->hps;
    spaces()[h] = std::move(ps);
    return h;
}

void releasePS(HPS hps) {
    spaces().erase(hps);
}

}  // namespace os2pm

using namespace os2pm;

HPS WinGetPS(HWND hwnd) {
    if (!find(hwnd)) return 0;
    QWidget* w = widgetOf(hwnd);
    return createPS(hwnd, nullptr, w ? w->height() : 0);
}

BOOL WinReleasePS(HPS hps) {
    PS* ps = space(hps);
    if (!ps || ps->painter) return FALSE;  // a painting space belongs to its painter
    releasePS(hps);
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PS* ps = space(hps);
    return ps ? ps->color : CLR_ERROR;
}

LONG GpiQueryBackColor(HPS hps) {
    PS* ps = space(hps);
    return ps ? ps->backColor : CLR_ERROR;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfm) {
    PS* ps = space(hps);
    if (!ps || !pfm || lMetricsLength <= 0) return FALSE;
    QFontMetrics fm(ps->font);
    FONTMETRICS m{};
    QByteArray family = ps->font.family().toUtf8();
    std::strncpy(m.szFamilyname, family.constData(), FACESIZE - 1);
    std::strncpy(m.szFacename, family.constData(), FACESIZE - 1);
    m.usCodePage = 437;
    m.lEmHeight = ps->font.pixelSize() > 0 ? ps->font.pixelSize() : fm.height();
    m.lXHeight = fm.xHeight();
    m.lMaxAscender = fm.ascent();
    m.lMaxDescender = fm.descent();
    m.lLowerCaseAscent = fm.ascent();
    m.lLowerCaseDescent = fm.descent();
    m.lInternalLeading = fm.height() - m.lEmHeight > 0 ? fm.height() - m.lEmHeight : 0;
    m.lExternalLeading = fm.leading();
    m.lAveCharWidth = fm.averageCharWidth();
    m.lMaxCharInc = fm.maxWidth();
    m.lEmInc = fm.horizontalAdvance(QLatin1Char('M'));
    m.lMaxBaselineExt = fm.height();
    m.sXDeviceRes = 96;
    m.sYDeviceRes = 96;
    m.sFirstChar = 32;
    m.sLastChar = 255;
    m.sDefaultChar = '?';
    m.sBreakChar = ' ';
    m.sNominalPointSize =
        static_cast<SHORT>(ps->font.pointSizeF() > 0 ? ps->font.pointSizeF() * 10 : m.lEmHeight * 72 / 96 * 10);
    m.usWeightClass = ps->font.bold() ? 7 : 5;
    m.usWidthClass = 5;
    std::size_t n = static_cast<std::size_t>(lMetricsLength);
    if (n > sizeof m) n = sizeof m;
    std::memcpy(pfm, &m, n);
    return TRUE;
}

HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG idBitmap, LONG lWidth, LONG lHeight) {
    const Os2ResBitmap* r = findBitmap(idBitmap);
    if (!r) return 0;
    Bitmap b;
    b.resource = r;
    b.width = lWidth > 0 ? lWidth : r->width;
    b.height = lHeight > 0 ? lHeight : r->height;
    b.bits.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
    // Scaled to the asked size by nearest pixel; at its own size exact.
    for (int y = 0; y < b.height; ++y) {
        int sy = y * r->height / b.height;
        for (int x = 0; x < b.width; ++x) {
            int sx = x * r->width / b.width;
            b.bits[static_cast<std::size_t>(y * b.width + x)] = r->rows[sy * r->width + sx] == 'X';
        }
    }
    HBITMAP h = nextBitmap++;
    bitmaps()[h] = std::move(b);
    return h;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    return bitmaps().erase(hbm) ? TRUE : FALSE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    PS* ps = space(hps);
    if (!ps || !prcl || !ps->painter) return FALSE;
    ps->painter->fillRect(toQt(ps, *prcl), colorFromIndex(lColor, widgetOf(ps->hwnd)));
    return TRUE;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, PRECTL src, PPOINTL pt, LONG clrFore, LONG clrBack, ULONG) {
    PS* ps = space(hps);
    auto it = bitmaps().find(hbm);
    if (!ps || !pt || it == bitmaps().end() || !ps->painter) return FALSE;
    const Bitmap& b = it->second;
    if (ps->drawnMeanings) {
        QString m = meaning(b, clrFore);
        if (!m.isEmpty()) ps->drawnMeanings->append(m);
    }
    // The part to draw, in the bitmap's own PM coordinates (origin lower left).
    RECTL part{0, 0, b.width, b.height};
    if (src) part = *src;
    QWidget* w = widgetOf(ps->hwnd);
    QColor back = colorFromIndex(clrBack, w);
    // The picture stays visible on the background whatever the scheme: a
    // mark's dark green turns a lighter green on a dark list.
    QColor fore = readableOn(colorFromIndex(clrFore, w), back, pictureContrast);
    for (LONG by = part.yBottom; by < part.yTop && by < b.height; ++by) {
        if (by < 0) continue;
        int row = b.height - 1 - by;  // rows are stored top first
        LONG py = pt->y + (by - part.yBottom);
        int qy = ps->height - 1 - py;
        for (LONG bx = part.xLeft; bx < part.xRight && bx < b.width; ++bx) {
            if (bx < 0) continue;
            bool set = b.bits[static_cast<std::size_t>(row * b.width + bx)];
            ps->painter->fillRect(QRect(pt->x + (bx - part.xLeft), qy, 1, 1), set ? fore : back);
        }
    }
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCSZ text, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG fl) {
    PS* ps = space(hps);
    if (!ps || !text || !prcl) return 0;
    QString s = shownText(toQ(text, cchText < 0 ? -1 : cchText));
    int flags = 0;
    if (fl & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (fl & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (fl & DT_VCENTER)
        flags |= Qt::AlignVCenter;
    else if (fl & DT_BOTTOM)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (fl & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    else
        flags |= Qt::TextSingleLine;
    if (fl & DT_MNEMONIC) {
        s = mnemonicText(s);
        flags |= Qt::TextShowMnemonic;
    }
    QRect r = toQt(ps, *prcl);
    if (fl & DT_QUERYEXTENT) {
        QFontMetrics fm(ps->font);
        QRect b = fm.boundingRect(r, flags, s);
        prcl->xLeft = b.left();
        prcl->xRight = b.left() + b.width();
        prcl->yTop = ps->height - b.top();
        prcl->yBottom = ps->height - (b.top() + b.height());
        return static_cast<LONG>(s.size());
    }
    if (!ps->painter) return 0;
    if (ps->drawnTexts) ps->drawnTexts->append(fl & DT_MNEMONIC ? withoutAmpersands(s) : s);
    QWidget* w = widgetOf(ps->hwnd);
    if (fl & DT_ERASERECT) ps->painter->fillRect(r, colorFromIndex(clrBack, w));
    // A line too long for its rectangle ends in an ellipsis, so that the
    // reader sees it goes on (rather than a letter cut in half).
    QFontMetrics metrics(ps->font);
    if (!(fl & (DT_WORDBREAK | DT_MNEMONIC)) && metrics.horizontalAdvance(s) > r.width())
        s = metrics.elidedText(s, Qt::ElideRight, r.width());
    ps->painter->save();
    ps->painter->setFont(ps->font);
    ps->painter->setPen(readableOn(colorFromIndex(clrFore, w), colorFromIndex(clrBack, w), textContrast));
    ps->painter->setClipRect(r, Qt::IntersectClip);
    ps->painter->drawText(r, flags, s);
    ps->painter->restore();
    return cchText < 0 ? static_cast<LONG>(std::strlen(text)) : cchText;
}
