// Finding the list items' marks in a picture of the main window: the 8 by 9
// check mark, cross and dot, drawn in one colour on another.
#pragma once

#include <QImage>
#include <vector>

// The three marks, top row first, X for a set pixel.
extern const char* const checkMarkRows[9];
extern const char* const crossRows[9];
extern const char* const dotRows[9];

// The colours the marks are drawn in.
extern const QRgb darkGreen;
extern const QRgb darkRed;

struct MarkAt {
    int x;  // left column of the 8 by 9 block
    int y;  // top row of the block
};

// Every place where the block shows exactly the mark: each set pixel in the
// colour, each clear pixel in another colour. Top to bottom.
std::vector<MarkAt> findMarks(const QImage& image, const char* const rows[9], QRgb colour);

// What mark stands in the block at (x, y): 'v' check mark, 'x' cross, 'o' dot,
// '?' none of them; in either colour (upper case for dark red: 'V', 'X', 'O').
char markAt(const QImage& image, int x, int y);

// The marks of all items, top to bottom, as a text such as "vXoO".
std::string markSequence(const QImage& image);
