// Texts and fonts.
//
// The programs pass texts as char strings: UTF-8 where they come from the
// user or the host, code page 437 where they come from their string tables
// or the address-book database. toQ() is the one conversion used everywhere:
// valid UTF-8 is read as UTF-8, anything else as code page 437. Texts given
// back to the programs (window texts, entry fields) are UTF-8. What is only
// shown (drawn strings, list items, message boxes, titles) goes through
// shownText() too: a control character or a bidirectional control from a
// name in a database shows as U+FFFD instead of acting on the text around
// it.

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QStringList>
#include <cmath>
#include <cstring>

#include "os2cp437.h"
#include "pm.h"

namespace os2pm {

QString toQ(const char* s, long len) {
    if (!s) return QString();
    std::size_t n = len < 0 ? std::strlen(s) : static_cast<std::size_t>(len);
    if (os2cp437::isValidUtf8(s, n)) return QString::fromUtf8(s, static_cast<qsizetype>(n));
    QString out;
    out.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        out.append(c < 0x80 ? QChar(c) : QChar(os2cp437::kHigh[c - 0x80]));
    }
    return out;
}

QString shownText(QString text) {
    for (QChar& c : text) {
        if (os2cp437::isDisplayControl(c.unicode())) c = QChar(0xFFFD);
    }
    return text;
}

std::string fromQ(const QString& s) {
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString mnemonicText(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'&')
            out += QStringLiteral("&&");
        else if (c == u'~')
            out += u'&';
        else
            out += c;
    }
    return out;
}

LONG copyOut(const std::string& text, LONG cchMax, char* buffer) {
    if (!buffer || cchMax <= 0) return 0;
    std::size_t n = text.size();
    if (n > static_cast<std::size_t>(cchMax - 1)) {
        n = static_cast<std::size_t>(cchMax - 1);
        // Never cut a UTF-8 sequence in half.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
}

namespace {

// How much larger than Qt's own default (9 points, 12 pixels at 96 dots per
// inch) the desktop's general or fixed font is, in pixels: its size and its
// text scaling (the logical resolution) together. Read once, from the
// platform theme, when the application exists.
double desktopFontScale(QFontDatabase::SystemFont which) {
    QFont font = QFontDatabase::systemFont(which);
    double pixels = font.pixelSize();
    if (pixels <= 0) {
        QScreen* screen = QGuiApplication::primaryScreen();
        pixels = font.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    return pixels > 0 ? std::max(pixels / 12.0, 0.5) : 1.0;
}

double fontScale(bool fixed) {
    if (!QGuiApplication::instance()) return 1.0;
    static const double general = desktopFontScale(QFontDatabase::GeneralFont);
    static const double fixedFont = desktopFontScale(QFontDatabase::FixedFont);
    return fixed ? fixedFont : general;
}

QString firstFamily(const QStringList& candidates) {
    const QStringList families = QFontDatabase::families();
    for (const QString& c : candidates)
        if (families.contains(c, Qt::CaseInsensitive)) return c;
    return candidates.isEmpty() ? QString() : candidates.first();
}

}  // namespace

// "8.Helv", "10.Helv", "24.Helvetica Bold Italic", "5.System VIO": the point
// size, a dot, the face name with optional "Bold" and "Italic". Faces map to
// installed fonts that look alike: the Helvetica family (and the other
// proportional faces) to Liberation Sans or Nimbus Sans, which have
// Helvetica's widths, so texts take the room the dialogs give them (DejaVu
// Sans, wider, only when neither is installed); the text-mode face to
// DejaVu Sans Mono.
// Sizes are points at 96 dots per inch, scaled as the desktop's general
// font (the text-mode face as its fixed font) is larger or smaller than
// Qt's default of 9 points, so that the windows follow the size the user
// chose; the dialogs, laid out in dialog units of the system font, grow
// with them. The text-mode face is at least 12 pixels at that scale, its
// sizes name character cells rather than points.
QFont fontFromName(const char* nameSize) {
    QString fontName = nameSize ? toQ(nameSize) : QStringLiteral("8.Helv");
    int dot = fontName.indexOf(u'.');
    double points = 8;
    QString face = fontName;
    if (dot > 0) {
        bool ok = false;
        double p = fontName.left(dot).toDouble(&ok);
        if (ok && p > 0) points = p;
        face = fontName.mid(dot + 1);
    }
    QStringList words = face.split(u' ', Qt::SkipEmptyParts);
    bool bold = false, italic = false;
    QStringList name;
    for (const QString& w : words) {
        if (w.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0)
            bold = true;
        else if (w.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0)
            italic = true;
        else
            name << w;
    }
    QString base = name.join(u' ').toLower();
    bool mono = base.contains(QLatin1String("vio")) || base.contains(QLatin1String("courier")) ||
                base.contains(QLatin1String("mono"));
    bool serif = base.contains(QLatin1String("tms")) || base.contains(QLatin1String("times"));
    QFont f;
    const double scale = fontScale(mono);
    int pixels = static_cast<int>(std::lround(points * 4.0 / 3.0 * scale));
    if (mono) {
        f.setFamily(firstFamily({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")}));
        f.setStyleHint(QFont::Monospace);
        pixels = std::max(pixels, static_cast<int>(std::lround(12 * scale)));
    } else if (serif) {
        f.setFamily(firstFamily({QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}));
        f.setStyleHint(QFont::Serif);
    } else {
        f.setFamily(firstFamily(
            {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")}));
        f.setStyleHint(QFont::SansSerif);
    }
    f.setPixelSize(pixels < 6 ? 6 : pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont systemFont() {
    return fontFromName("9.WarpSans");
}

// Dialog units: a quarter of the font's average character width across and
// an eighth of its height up. The average is taken over the letters, as PM's
// dialog units are, so that the templates' texts fit their controls.
void dialogUnits(const QFont& font, double* duX, double* duY) {
    QFontMetricsF fm(font);
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    double avg = fm.horizontalAdvance(letters) / letters.size();
    *duX = avg / 4.0;
    *duY = std::ceil(fm.height()) / 8.0;
}

int dialogPixels(double units, double pixelsPerUnit) {
    return static_cast<int>(std::lround(units * pixelsPerUnit));
}

}  // namespace os2pm
