// Colours from the desktop.
//
// Windows take their colours from the desktop's palette, light, dark or high
// contrast, so that a control's text and background always come from one
// scheme. A colour the program asks for keeps its place where it stays
// readable with that scheme:
//
// - a background presentation parameter (a dialog's light grey) is used
//   while the scheme's text keeps at least 4.5:1 against it; on a dark or a
//   light-on-dark high-contrast desktop the scheme's own background takes
//   its place;
// - a foreground presentation parameter is used while it keeps 4.5:1
//   against the background the control then has;
// - a colour drawn on a background of the program's choice (owner drawing)
//   keeps at least 4.5:1 for text and 3:1 for pictures (a list item's mark):
//   where it does not, the same hue, lighter or darker, takes its place.
//
// On a light desktop every colour stays exactly as the program gave it.

#include <QApplication>
#include <QPalette>
#include <cmath>

#include "pm.h"

namespace os2pm {
namespace {

double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background, double ratio) {
    if (contrastRatio(colour, background) >= ratio) return colour;
    // A colour that has to change gets a tenth to spare, so that rounding
    // and smoothed edges keep the least contrast.
    ratio *= 1.1;
    // Towards white on a dark background, towards black on a light one: the
    // same hue and saturation at the lightness nearest to the colour's own
    // that reaches the ratio.
    const bool lighter = contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background);
    float h = 0, s = 0, l = 0, a = 1;
    colour.getHslF(&h, &s, &l, &a);
    if (h < 0) h = 0;  // grey
    float lo = l, hi = lighter ? 1.0f : 0.0f;
    QColor best = QColor::fromHslF(h, s, hi, a);
    if (contrastRatio(best, background) < ratio) return lighter ? QColor(Qt::white) : QColor(Qt::black);
    for (int i = 0; i < 24; ++i) {
        float mid = (lo + hi) / 2;
        QColor c = QColor::fromHslF(h, s, mid, a);
        if (contrastRatio(c, background) >= ratio) {
            best = c;
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return best;
}

void setBackgroundParam(QPalette* pal, const QColor& colour, bool disabled) {
    // The texts shown on it are the scheme's: the colour is the program's
    // only while they stay readable on it.
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};
    for (QPalette::ColorGroup g : groups) {
        if (contrastRatio(pal->color(g, QPalette::WindowText), colour) < textContrast ||
            contrastRatio(pal->color(g, QPalette::ButtonText), colour) < textContrast)
            return;
    }
    if (disabled) {
        pal->setColor(QPalette::Disabled, QPalette::Window, colour);
        pal->setColor(QPalette::Disabled, QPalette::Button, colour);
        return;
    }
    for (QPalette::ColorGroup g : groups) {
        pal->setColor(g, QPalette::Window, colour);
        pal->setColor(g, QPalette::Button, colour);
    }
}

void setForegroundParam(QPalette* pal, const QColor& colour, bool disabled) {
    if (disabled) {
        // Disabled texts are meant to be faint: the program's colour is
        // taken while it is no fainter than the scheme's own.
        if (contrastRatio(colour, pal->color(QPalette::Disabled, QPalette::Window)) <
            contrastRatio(pal->color(QPalette::Disabled, QPalette::WindowText),
                          pal->color(QPalette::Disabled, QPalette::Window)))
            return;
        pal->setColor(QPalette::Disabled, QPalette::WindowText, colour);
        pal->setColor(QPalette::Disabled, QPalette::ButtonText, colour);
        return;
    }
    for (auto g : {QPalette::Active, QPalette::Inactive}) {
        if (contrastRatio(colour, pal->color(g, QPalette::Window)) < textContrast ||
            contrastRatio(colour, pal->color(g, QPalette::Button)) < textContrast)
            return;
    }
    for (auto g : {QPalette::Active, QPalette::Inactive}) {
        pal->setColor(g, QPalette::WindowText, colour);
        pal->setColor(g, QPalette::ButtonText, colour);
    }
}

}  // namespace os2pm
