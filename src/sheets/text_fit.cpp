/*
 * Measures the room a cell's text takes in the font fontconfig picks on this machine, and lowers
 * its font sizes until it fits. TextMeasure loads one face per family name through fontconfig and
 * FreeType and caches each character's advance in ems; it guesses a width where no face or glyph
 * is found. linesOf splits a CellText at each newline and gives each line the font and size of the
 * run it starts in. fitsAt wraps those lines and compares their summed heights with the box.
 * fitScale steps the scale down until they fit, and fitText writes the result to a sheet.
 */
#include "sheets/text_fit.h"

#include "text/utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace qv::sheets {

using text::utf8Chars;
using text::utf8Length;

namespace {

// One measurer a thread: its fonts stay loaded between sheets.
TextMeasure& threadMeasure()
{
    // thread_local gives each thread its own TextMeasure, whose caches have no lock, and faces
    // loaded once serve every later sheet measured on that thread.
    thread_local TextMeasure measure;
    return measure;
}

// The family asked of fontconfig when neither the cell nor a run names one, and the size used when
// neither gives one.
constexpr const char* kDefaultFont = "Calibri";
constexpr double kDefaultSize = 11;
constexpr double kCellPadding = 3;  // points a spreadsheet program keeps free inside a cell

// Decodes one UTF-8 character, as utf8Chars hands it over, from its byte count without checking
// continuation bytes; any other length gives U+FFFD.
char32_t codePoint(std::string_view ch)
{
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(ch[i])); };
    switch (ch.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return 0xFFFD;
    }
}

// Where no font answers: full-width letters one em, others half.
double guessedEm(char32_t c) { return c >= 0x2E80 ? 1.0 : 0.55; }

}  // namespace

// Per-thread font state: one FreeType library and, for each requested family name, the loaded
// face, its line height in ems and a cache of advances.
struct TextMeasure::Impl {
    FT_Library library = nullptr;
    struct Face {
        FT_Face face = nullptr;
        double lineEm = 1.2;
        std::unordered_map<char32_t, double> em;  // advance in ems, by character
    };
    // Keyed by the family as asked, so two names that fontconfig maps to one file load it twice;
    // failed loads stay cached with a null FT_Face.
    std::map<std::string, Face> faces;

    Impl()
    {
        // On failure library stays null and every face made later stays empty, so measuring falls
        // back to guessedEm and a 1.2-em line.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Impl()
    {
        // Faces are freed before the library that made them.
        for (auto& [name, f] : faces)
            if (f.face)
                FT_Done_Face(f.face);
        if (library)
            FT_Done_FreeType(library);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The font fontconfig gives a Chinese text asked for in `name`.
    Face& faceOf(const std::string& name)
    {
        const std::string& family = name.empty() ? std::string(kDefaultFont) : name;
        auto [it, made] = faces.try_emplace(family);
        // An existing entry, loaded or failed, is returned as it is, so fontconfig is asked at
        // most once per family and thread.
        if (!made || !library)
            return it->second;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Asking for zh-cn makes fontconfig prefer a substitute that covers Chinese when the named
        // family is not installed.
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &it->second.face) != 0)
                    it->second.face = nullptr;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        // Line height in ems from the face's height, at least 1 em; it stays 1.2 when no face
        // loaded.
        if (FT_Face f = it->second.face; f && f->units_per_EM > 0)
            it->second.lineEm = std::max(1.0, static_cast<double>(f->height) / f->units_per_EM);
        return it->second;
    }

    double em(Face& f, char32_t c)
    {
        // The placeholder marks the character as looked up, so the font is asked once per
        // character; it is overwritten before returning.
        auto [it, made] = f.em.try_emplace(c, 0.0);
        if (!made)
            return it->second;
        double value = guessedEm(c);
        if (f.face && f.face->units_per_EM > 0) {
            const FT_UInt glyph = FT_Get_Char_Index(f.face, c);
            // FT_LOAD_NO_SCALE keeps the advance in font units, so dividing by units_per_EM gives
            // ems at any size: an advance of 1024 in a 2048-unit face is 0.5 em.
            if (glyph != 0 && FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                value = static_cast<double>(f.face->glyph->advance.x) / f.face->units_per_EM;
        }
        it->second = value;
        return value;
    }
};

TextMeasure::TextMeasure() : d(std::make_unique<Impl>()) {}
TextMeasure::~TextMeasure() = default;

double TextMeasure::width(std::string_view line, const std::string& font, double size)
{
    Impl::Face& f = d->faceOf(font);
    double ems = 0;
    for (std::string_view ch : utf8Chars(line))
        ems += d->em(f, codePoint(ch));
    return ems * size;
}

double TextMeasure::lineHeight(const std::string& font, double size) { return d->faceOf(font).lineEm * size; }

// Greedy wrap: a character that would cross the right edge starts a new line unless it is first on
// its line, so a character wider than the box still takes one line. Characters 11 points wide in a
// 20-point box take one line each. Newlines are split beforehand by linesOf.
int TextMeasure::wrappedLines(std::string_view line, const std::string& font, double size, double boxWidth)
{
    Impl::Face& f = d->faceOf(font);
    int lines = 1;
    double x = 0;
    for (std::string_view ch : utf8Chars(line)) {
        const double w = d->em(f, codePoint(ch)) * size;
        if (x > 0 && x + w > boxWidth) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return lines;
}

double columnPoints(double characters)
{
    // As spreadsheet programs size a column: 7-pixel digits of the default font and 5 pixels of
    // padding (12 pixels a character below one), 3/4 point a pixel.
    const double c = characters > 0 ? characters : 8.43;
    // The default 8.43 characters gives floor(59.51) + 5 = 64 pixels, 48 points; 0.5 characters
    // gives floor(6.5) = 6 pixels, 4.5 points.
    const double pixels = c < 1 ? std::floor(c * 12 + 0.5) : std::floor(c * 7 + 0.5) + 5;
    return pixels * 0.75;
}

double rowPoints(double height) { return height > 0 ? height : 15; }

double scaledSize(double size, double scale)
{
    // Size 14 at scale 0.5 gives max(8, 7) = 8; size 6 stays 6 at any scale.
    return size <= kSmallestFitSize ? size : std::max(kSmallestFitSize, size * scale);
}

namespace {

// text views into the CellText, so a Line must not outlive the cell it came from.
struct Line {
    std::string_view text;
    std::string font;
    double size = 0;
};

// The text's lines, each in the font and size of the run its first character is in.
std::vector<Line> linesOf(const CellText& cell, double scale)
{
    const auto scaled = [&](double size) { return scaledSize(size > 0 ? size : cell.size > 0 ? cell.size : kDefaultSize, scale); };
    std::vector<Line> lines;
    std::string_view rest = cell.text;
    int first = 1;  // character number of the line's start
    while (true) {
        const size_t nl = rest.find('\n');
        const std::string_view text = rest.substr(0, nl);
        Line line{text, cell.font, scaled(cell.size)};
        // When several runs cover the line's first character, the last one in the list wins.
        for (const FontRun& run : cell.runs)
            if (first >= run.start && first < run.start + run.length) {
                if (!run.name.empty())
                    line.font = run.name;
                line.size = scaled(run.size);
            }
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        // Adds the line's characters plus one for the newline: in "ab\ncd" the second line starts
        // at character 4.
        first += static_cast<int>(utf8Length(text)) + 1;
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

bool fitsAt(TextMeasure& measure, const CellText& cell, double scale, double boxWidth, double boxHeight)
{
    // Padding comes off the width only, and at least 1 point stays, so a tiny box puts each
    // character on a line of its own.
    const double inner = std::max(1.0, boxWidth - kCellPadding);
    double height = 0;
    for (const Line& line : linesOf(cell, scale))
        height += measure.wrappedLines(line.text, line.font, line.size, inner) * measure.lineHeight(line.font, line.size);
    return height <= boxHeight;
}

}  // namespace

bool fits(TextMeasure& measure, const CellText& cell, double boxWidth, double boxHeight)
{
    return fitsAt(measure, cell, 1.0, boxWidth, boxHeight);
}

double fitScale(TextMeasure& measure, const CellText& cell, double boxWidth, double boxHeight)
{
    if (fitsAt(measure, cell, 1.0, boxWidth, boxHeight))
        return 1.0;
    // Half a point of the largest size a step, down to where every size has reached the floor.
    double largest = cell.size > 0 ? cell.size : kDefaultSize;
    for (const FontRun& run : cell.runs)
        largest = std::max(largest, run.size);
    // Each step lowers the largest size by half a point: for a largest size of 20 the step is
    // 0.025 and the floor 0.4, so at most 24 scales are tried.
    const double step = 0.5 / largest, floor = kSmallestFitSize / largest;
    double scale = 1.0;
    // The 1e-9 lets the last step land on the floor despite rounding in the repeated subtraction.
    while (scale - step > floor - 1e-9) {
        scale -= step;
        if (fitsAt(measure, cell, scale, boxWidth, boxHeight))
            return scale;
    }
    return std::max(floor, scale);
}

void fitText(Sheet& sh, const CellRange& box, CellText text)
{
    TextMeasure& measure = threadMeasure();
    double width = 0, height = 0;
    // The box is the sum of its columns and rows in points, so a merged range is measured as one
    // cell.
    for (int c = box.left; c <= box.right; ++c)
        width += columnPoints(sh.columnWidth(c));
    for (int r = box.top; r <= box.bottom; ++r)
        height += rowPoints(sh.rowHeight(r));
    const double scale = fitScale(measure, text, width, height);
    // Only a lowered scale rewrites the top-left cell's font; runs sized 0 keep following the
    // cell's new size.
    if (scale < 1) {
        sh.setFont({box.top, box.left, box.top, box.left}, text.font, scaledSize(text.size, scale));
        for (FontRun& run : text.runs)
            if (run.size > 0)
                run.size = scaledSize(run.size, scale);
    }
    for (const FontRun& run : text.runs)
        sh.setRunFont(box.top, box.left, run);
}

int cellsThatDoNotFit(const Sheet& sh)
{
    TextMeasure& measure = threadMeasure();
    std::vector<CellRange> merged = sh.merges();
    int n = 0;
    for (int r = 1; r <= sh.lastRow(); ++r)
        for (int c = 1; c <= sh.lastColumn(); ++c) {
            // Only cells set on the sheet are checked; values held only in read values carry no
            // format and are skipped.
            const Cell* cell = sh.find(r, c);
            if (!cell || cell->kind != Cell::Kind::Text || cell->text.empty() || !cell->format.wrap ||
                std::any_of(merged.begin(), merged.end(), [&](const CellRange& m) { return m.contains(r, c); }))
                continue;
            const CellText text{cell->text, cell->format.fontName, cell->format.fontSize, cell->runs};
            n += fits(measure, text, columnPoints(sh.columnWidth(c)), rowPoints(sh.rowHeight(r))) ? 0 : 1;
        }
    return n;
}

}  // namespace qv::sheets
