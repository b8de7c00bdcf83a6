/*
 * Recognises the 8 by 9 marks in a captured image by exact pixel comparison. matches tests one
 * block against one pattern and colour, and requires every set pixel to be in the colour and every
 * clear pixel not to be. findMarks slides that test over every position where a whole block fits.
 * markAt names a block by trying the six pattern and colour pairs. markSequence gathers the hits
 * of all six pairs, names each one through markAt, and orders them by row into a text.
 */
#include "MarkImage.h"

#include <algorithm>
#include <string>

const char* const checkMarkRows[9] = {"......XX", "......XX", ".....XXX", ".....XX.", "XX..XXX.",
                                      "XXX.XX..", ".XXXXX..", "..XXX...", "...XX..."};
const char* const crossRows[9] = {"........", "XX....XX", ".XX..XX.", "..XXXX..", "...XX...",
                                  "..XXXX..", ".XX..XX.", "XX....XX", "........"};
const char* const dotRows[9] = {"........", "........", "........", "..XXX...", "..XXX...",
                                "..XXX...", "........", "........", "........"};

const QRgb darkGreen = qRgb(0, 128, 0);
const QRgb darkRed = qRgb(128, 0, 0);

namespace {

// Any placement that would reach past an edge is a non-match, so callers may pass any coordinates.
bool matches(const QImage& image, int x0, int y0, const char* const rows[9], QRgb colour) {
    if (x0 < 0 || y0 < 0 || x0 + 8 > image.width() || y0 + 9 > image.height()) return false;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = rows[y][x] == 'X';
            // The alpha byte is masked off on both sides, so only the red, green and blue values
            // decide.
            bool inColour = (image.pixel(x0 + x, y0 + y) & 0xffffff) == (colour & 0xffffff);
            if (set != inColour) return false;
        }
    return true;
}

}  // namespace

std::vector<MarkAt> findMarks(const QImage& image, const char* const rows[9], QRgb colour) {
    std::vector<MarkAt> found;
    // Only positions where the block fits are tried, so a 20 pixel wide image gives x from 0 to
    // 12. The hits come row by row, and left to right within a row.
    for (int y = 0; y + 9 <= image.height(); ++y)
        for (int x = 0; x + 8 <= image.width(); ++x)
            if (matches(image, x, y, rows, colour)) found.push_back(MarkAt{x, y});
    return found;
}

char markAt(const QImage& image, int x, int y) {
    struct Kind {
        const char* const* rows;
        QRgb colour;
        char name;
    };
    // All 72 pixels must agree, and a pixel cannot be in both colours, so at most one of these six
    // kinds can match a block.
    const Kind kinds[] = {{checkMarkRows, darkGreen, 'v'}, {crossRows, darkGreen, 'x'}, {dotRows, darkGreen, 'o'},
                          {checkMarkRows, darkRed, 'V'},   {crossRows, darkRed, 'X'},   {dotRows, darkRed, 'O'}};
    for (const Kind& k : kinds)
        if (matches(image, x, y, k.rows, k.colour)) return k.name;
    // Also returned when the block does not fit inside the image.
    return '?';
}

std::string markSequence(const QImage& image) {
    std::vector<std::pair<MarkAt, char>> all;
    // Each of the six pairs is searched on its own, and markAt then supplies the letter for each
    // hit.
    for (const char* const* rows : {checkMarkRows, crossRows, dotRows})
        for (QRgb colour : {darkGreen, darkRed})
            for (const MarkAt& at : findMarks(image, rows, colour))
                all.push_back({at, markAt(image, at.x, at.y)});
    // Only the top row is compared, and std::sort is not stable, so two marks with the same y may
    // come out in either order.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.y < b.first.y; });
    std::string out;
    for (const auto& [at, name] : all)
        out += name;
    return out;
}
