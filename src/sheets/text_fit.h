#pragma once
// Text widths in the font a reader's machine really draws a sheet with (the named font where it
// is installed, else the one fontconfig puts in its place for Chinese text: 楷体 and 宋体 are
// seldom installed on Linux), and the font size at which a cell's text fits its box.

#include "sheets/workbook.h"

#include <memory>
#include <string>
#include <string_view>

namespace qv::sheets {

inline constexpr double kSmallestFitSize = 8;  // points; smaller prints are not read on a wall

class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // Width in points of one line of UTF-8 text at `size` points; an empty font name is the
    // sheets' default font.
    double width(std::string_view line, const std::string& font, double size);
    // The distance between two lines of the font at `size` points.
    double lineHeight(const std::string& font, double size);
    // Lines a text takes in a box `boxWidth` points wide, wrapped between characters as a
    // spreadsheet program wraps Chinese text ("\n" starts a line).
    int wrappedLines(std::string_view line, const std::string& font, double size, double boxWidth);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A column's width and a row's height in points, from what the sheet stores (0: the default).
double columnPoints(double characters);
double rowPoints(double height);

// What a cell's text needs: its lines, each in the font of the run it starts in.
struct CellText {
    std::string text;
    std::string font;  // the cell's
    double size = 0;   // the cell's
    std::vector<FontRun> runs;
};

// The scale (at most 1) to apply to every size of the cell's text so that its wrapped lines fit
// the box; no size goes below kSmallestFitSize (a size already below it stays). 1 when it fits
// as it is, and the smallest scale allowed when even that does not fit.
double fitScale(TextMeasure& measure, const CellText& cell, double boxWidth, double boxHeight);
// A size under a scale from fitScale: never below kSmallestFitSize, unless it already was.
double scaledSize(double size, double scale);
// Writes the fonts of the text at the top left of `box`, its sizes lowered until it fits the box
// as a reader's machine draws it (a long subject name no longer pushes the teacher's name out).
void fitText(Sheet& sh, const CellRange& box, CellText text);
// The wrapped text cells of the sheet that are not merged and whose text does not fit its cell
// at its sizes: what a print shows cut off or overlapping.
int cellsThatDoNotFit(const Sheet& sh);
// Whether the cell's text fits the box at its sizes.
bool fits(TextMeasure& measure, const CellText& cell, double boxWidth, double boxHeight);

}  // namespace qv::sheets
