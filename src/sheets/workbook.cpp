/*
 * Builds workbooks in memory: cell addresses, sheets with their cells and formats, compact stores
 * for values read from a file, and sheet names. A Sheet keeps the cells its callers set in a map
 * keyed by (row, column). It asks its shared ReadValues only where no such cell exists, so edits
 * override what a reader found. ReadValues collects entries in reading order, with texts in
 * TextStore blocks, and must be finished before lookups, which binary-search the sorted entries.
 * Making cells and formatting ranges go through checkCell, so positions beyond kMaxRows or
 * kMaxColumns throw std::out_of_range.
 */
#include "sheets/workbook.h"

#include "sheets/cell_text.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qv::sheets {

// Letters form bijective base 26, which has no zero digit: column 28 gives 27 % 26 = B, then (27 /
// 26) = 1 gives A, so AB. A column of 0 or less gives no letters.
std::string cellAddress(int row, int col)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

namespace {

// "B12" -> (12, 2); false when it is no address.
bool parseCell(const std::string& s, int& row, int& col)
{
    // The limit checks inside both loops stop c and r before they can overflow.
    size_t i = 0;
    long c = 0, r = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // Rejects empty text, letters alone and digits alone.
    if (i == 0 || i == s.size())
        return false;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        r = r * 10 + (s[i] - '0');
        if (r > kMaxRows)
            return false;
    }
    // Row 0, as in "A0", is rejected; leading zeros are accepted.
    if (r < 1)
        return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

void checkCell(int row, int col)
{
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxColumns)
        throw std::out_of_range("cell outside the sheet: " + std::to_string(row) + "," + std::to_string(col));
}

std::string numberText(double v)
{
    // Whole numbers below 1e15 print without a decimal point (3.0 gives "3"); others keep 15
    // significant digits, 1e20 giving "1e+20".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

std::optional<CellRange> parseRange(const std::string& text)
{
    // Without a colon, substr(0, npos) takes the whole text as the single corner.
    const size_t colon = text.find(':');
    CellRange r;
    if (!parseCell(text.substr(0, colon), r.top, r.left))
        return std::nullopt;
    if (colon == std::string::npos) {
        r.bottom = r.top;
        r.right = r.left;
    } else if (!parseCell(text.substr(colon + 1), r.bottom, r.right)) {
        return std::nullopt;
    }
    // Each axis is ordered on its own: "C5:A2" becomes rows 2 to 5, columns A to C.
    if (r.bottom < r.top)
        std::swap(r.bottom, r.top);
    if (r.right < r.left)
        std::swap(r.right, r.left);
    return r;
}

// ---- Sheet ----

Cell& Sheet::cell(int row, int col)
{
    // Checked before operator[], so no cell outside the limits is ever made.
    checkCell(row, col);
    return cells_[{row, col}];
}

const Cell* Sheet::find(int row, int col) const
{
    auto it = cells_.find({row, col});
    return it == cells_.end() ? nullptr : &it->second;
}

void Sheet::setText(int row, int col, const std::string& text)
{
    Cell& c = cell(row, col);
    // Empty text makes the cell Empty but keeps its format; runs are cleared because their
    // positions refer to the old text.
    c.kind = text.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = text;
    c.runs.clear();
}

void Sheet::setNumber(int row, int col, double value)
{
    Cell& c = cell(row, col);
    c.kind = Cell::Kind::Number;
    c.number = value;
    // The display text is stored too, so value() and text fitting read a number like any text.
    c.text = numberText(value);
    c.runs.clear();
}

void Sheet::setFormula(int row, int col, const std::string& formula, double result)
{
    Cell& c = cell(row, col);
    c.kind = Cell::Kind::Formula;
    c.text = formula;
    c.number = result;
    c.runs.clear();
}

std::string Sheet::value(int row, int col) const
{
    if (const Cell* c = find(row, col))
        return c->text;
    // Read values count only where no cell was set here; their find needs them ordered.
    if (read_)
        if (const long i = read_->find(row, col); i >= 0)
            return read_->text(static_cast<size_t>(i));
    return {};
}

template <typename F>
void Sheet::forEach(const CellRange& range, F f)
{
    // Both corners are checked, then every position of the range is made, so formatting empty
    // cells adds entries that stay Empty.
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c)
            f(cell(r, c).format, r, c);
}

void Sheet::setFont(const CellRange& range, const std::string& name, double size)
{
    forEach(range, [&](CellFormat& f, int, int) {
        f.fontName = name;
        f.fontSize = size;
    });
}

void Sheet::setBold(const CellRange& range, bool bold)
{
    forEach(range, [&](CellFormat& f, int, int) { f.bold = bold; });
}

void Sheet::setAlign(const CellRange& range, HAlign h, VAlign v)
{
    forEach(range, [&](CellFormat& f, int, int) {
        f.hAlign = h;
        f.vAlign = v;
    });
}

void Sheet::setVerticalText(const CellRange& range, bool on)
{
    forEach(range, [&](CellFormat& f, int, int) { f.verticalText = on; });
}

void Sheet::setWrap(const CellRange& range, bool on)
{
    forEach(range, [&](CellFormat& f, int, int) { f.wrap = on; });
}

void Sheet::setShrink(const CellRange& range, bool on)
{
    forEach(range, [&](CellFormat& f, int, int) { f.shrink = on; });
}

void Sheet::setIndent(const CellRange& range, int level)
{
    forEach(range, [&](CellFormat& f, int, int) { f.indent = std::clamp(level, 0, 15); });
}

void Sheet::setBorders(const CellRange& range, Line line)
{
    forEach(range, [&](CellFormat& f, int, int) { f.edges.fill(line); });
}

void Sheet::setEdge(const CellRange& range, Edge edge, Line line)
{
    forEach(range, [&](CellFormat& f, int, int) { f.edges[static_cast<size_t>(edge)] = line; });
}

void Sheet::borderAround(const CellRange& range, Line line)
{
    forEach(range, [&](CellFormat& f, int r, int c) {
        if (r == range.top)
            f.edges[static_cast<size_t>(Edge::Top)] = line;
        if (r == range.bottom)
            f.edges[static_cast<size_t>(Edge::Bottom)] = line;
        if (c == range.left)
            f.edges[static_cast<size_t>(Edge::Left)] = line;
        if (c == range.right)
            f.edges[static_cast<size_t>(Edge::Right)] = line;
    });
}

void Sheet::addLine(const CellRange& range, Diagonal direction, Line line)
{
    // Example, 2 rows by 4 columns going Down: columns 1 and 2 hold row 0, columns 3 and 4 hold
    // row 1, so the line passes through two top-left and two bottom-right cells. For Up, k counts
    // rows from the bottom.
    const int rows = range.bottom - range.top + 1, cols = range.right - range.left + 1;
    forEach(range, [&](CellFormat& f, int r, int c) {
        // Column j of the range holds the line between heights j*rows/cols and (j+1)*rows/cols.
        const int i = r - range.top, j = c - range.left;
        const int k = direction == Diagonal::Up ? rows - 1 - i : i;
        // lo rounds down and hi rounds up, so every column gets at least one row even in a range
        // wider than tall.
        const int lo = j * rows / cols, hi = ((j + 1) * rows + cols - 1) / cols - 1;
        if (k < lo || k > hi)
            return;
        // A cell already holding the opposite diagonal gets Both; the style is the last one drawn.
        f.diagonal = f.diagonal == Diagonal::None || f.diagonal == direction ? direction : Diagonal::Both;
        f.diagonalLine = line;
    });
}

void Sheet::setRunFont(int row, int col, const FontRun& run)
{
    // Appended, so writing the same run twice keeps it twice.
    cell(row, col).runs.push_back(run);
}

void Sheet::merge(const CellRange& range)
{
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    // A new merge takes the place of any it overlaps, as a spreadsheet program does.
    std::erase_if(merges_, [&](const CellRange& m) {
        // Two ranges overlap unless one lies wholly to the left of, right of, above or below the
        // other.
        return !(m.right < range.left || m.left > range.right || m.bottom < range.top || m.top > range.bottom);
    });
    // A one-cell range stores nothing, so merging a single cell only removes the merges it
    // touched.
    if (range.top != range.bottom || range.left != range.right)
        merges_.push_back(range);
}

void Sheet::setColumnWidth(int col, double width)
{
    // Row 1 is always valid, so only the column is checked.
    checkCell(1, col);
    widths_[col] = width;
}

void Sheet::setRowHeight(int row, double height)
{
    checkCell(row, 1);
    heights_[row] = height;
}

double Sheet::columnWidth(int col) const
{
    auto it = widths_.find(col);
    return it == widths_.end() ? 0 : it->second;
}

double Sheet::rowHeight(int row) const
{
    auto it = heights_.find(row);
    return it == heights_.end() ? 0 : it->second;
}

int Sheet::lastRow() const
{
    // Read values count through their last row, which needs them ordered; cells set here count
    // only when not Empty, so formatting alone never extends the sheet.
    int last = read_ ? read_->lastRow() : 0;
    for (const auto& [at, c] : cells_)
        if (c.kind != Cell::Kind::Empty)
            last = std::max(last, at.first);
    return last;
}

int Sheet::lastColumn() const
{
    int last = read_ ? read_->lastColumn() : 0;
    for (const auto& [at, c] : cells_)
        if (c.kind != Cell::Kind::Empty)
            last = std::max(last, at.second);
    return last;
}

// ---- values read from a file ----

TextStore::Ref TextStore::add(std::string_view text)
{
    // Empty text gets the zero Ref, which get() turns back into an empty view without touching
    // blocks_.
    if (text.empty())
        return {};
    size_t block = blocks_.size() - 1;
    // used_ starts at kBlockSize, so the first text always opens a block.
    if (blocks_.empty() || text.size() > kBlockSize - used_) {
        // A text longer than a block gets several slots: its start stays addressable.
        const size_t slots = (text.size() + kBlockSize - 1) / kBlockSize;
        // A Ref keeps the slot in the 12 bits above the 20-bit offset, allowing at most 4096
        // slots.
        if (blocks_.size() + slots > (size_t(1) << (32 - kBlockBits)))
            throw std::length_error("too much text in one sheet");
        block = blocks_.size();
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(slots * kBlockSize));
        for (size_t i = 1; i < slots; ++i)
            blocks_.emplace_back();
        used_ = 0;
    }
    // Slot 3 at offset 100 gives start (3 << 20) | 100.
    const Ref r{static_cast<uint32_t>((block << kBlockBits) | used_), static_cast<uint32_t>(text.size())};
    std::copy(text.begin(), text.end(), blocks_[block].get() + used_);
    // After a text longer than a block the slot counts as full, so the next text opens a fresh
    // block and never lands in an empty slot.
    used_ = text.size() > kBlockSize ? kBlockSize : used_ + static_cast<uint32_t>(text.size());
    stored_ += text.size();
    return r;
}

void ReadValues::add(const Entry& e)
{
    // An entry not strictly after the previous one, a repeated cell included, marks the values for
    // sorting in finish().
    if (!entries_.empty() && (entries_.back().row > e.row || (entries_.back().row == e.row && entries_.back().col >= e.col)))
        ordered_ = false;
    // Tracked here because entries go by row, so the last entry's column need not be the largest.
    lastColumn_ = std::max<int>(lastColumn_, e.col);
    entries_.push_back(e);
}

void ReadValues::addNumber(int row, int col, double value)
{
    checkCell(row, col);
    // Row and column are narrowed only after checkCell, so they fit 32 and 16 bits.
    Entry e{static_cast<uint32_t>(row), static_cast<uint16_t>(col), Kind::Number, {}};
    e.v.number = value;
    add(e);
}

void ReadValues::addText(int row, int col, std::string_view text)
{
    checkCell(row, col);
    if (text.empty())
        return;
    Entry e{static_cast<uint32_t>(row), static_cast<uint16_t>(col), Kind::Own, {}};
    e.v.text = own_.add(text);
    add(e);
}

void ReadValues::addShared(int row, int col, TextStore::Ref text)
{
    checkCell(row, col);
    if (text.length == 0)
        return;
    Entry e{static_cast<uint32_t>(row), static_cast<uint16_t>(col), Kind::Shared, {}};
    e.v.text = text;
    add(e);
}

void ReadValues::finish()
{
    if (ordered_)
        return;
    const auto before = [](const Entry& a, const Entry& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    std::stable_sort(entries_.begin(), entries_.end(), before);
    // Of equal cells the last read stays.
    std::deque<Entry> kept;
    // An entry stays only when the next one is another cell: of (1,1) read as a then b,
    // stable_sort keeps a before b and only b stays.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (i + 1 == entries_.size() || before(entries_[i], entries_[i + 1]))
            kept.push_back(entries_[i]);
    entries_.swap(kept);
    ordered_ = true;
}

std::string ReadValues::text(size_t i) const
{
    const Entry& e = entries_[i];
    switch (e.kind) {
    case Kind::Number: return numberText(e.v.number);
    case Kind::Own: return std::string(own_.get(e.v.text));
    // Shared entries read the store given at construction, so the Refs passed to addShared must
    // come from it.
    case Kind::Shared: return std::string(shared_->get(e.v.text));
    }
    return {};
}

long ReadValues::find(int row, int col) const
{
    // Binary search in row-major order, valid only once entries are sorted, whether by reading
    // order or by finish().
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int, int>(row, col),
                                     [](const Entry& e, const std::pair<int, int>& key) {
                                         return static_cast<int>(e.row) != key.first ? static_cast<int>(e.row) < key.first
                                                                                     : e.col < key.second;
                                     });
    if (at == entries_.end() || static_cast<int>(at->row) != row || at->col != col)
        return -1;
    return static_cast<long>(at - entries_.begin());
}

// ---- Workbook ----

std::string validSheetName(const std::string& requested)
{
    const std::string wanted = xmlSafeText(requested, "_");
    std::string name;
    size_t count = 0;
    // Counts characters, not bytes, so 31 Chinese characters fit.
    for (std::string_view ch : text::utf8Chars(wanted)) {
        if (count == 31)
            break;
        // Only single-byte characters can be forbidden ones: "a/b" gives "a_b".
        name += ch.size() == 1 && std::string_view("[]:*?/\\").find(ch[0]) != std::string_view::npos ? std::string("_")
                                                                                                   : std::string(ch);
        ++count;
    }
    // Apostrophes go after the cut to 31, so the name can be shorter; a name of apostrophes only
    // becomes empty.
    while (!name.empty() && name.front() == '\'')
        name.erase(name.begin());
    while (!name.empty() && name.back() == '\'')
        name.pop_back();
    return name;
}

std::string Workbook::uniqueName(const std::string& requested) const
{
    const std::string wanted = validSheetName(requested);
    auto taken = [&](const std::string& n) { return findSheet(n) != nullptr; };
    if (!wanted.empty() && !taken(wanted))
        return wanted;
    // An empty name tries Sheet1, Sheet2 and on; a taken one tries " (2)", " (3)" and on.
    const std::string stem = wanted.empty() ? "Sheet" : wanted + " (";
    for (int i = wanted.empty() ? 1 : 2;; ++i) {
        std::string n = stem + std::to_string(i) + (wanted.empty() ? "" : ")");
        // A taken 31-character name with i = 2 keeps its first 27 characters and adds " (2)", 31
        // in all.
        if (text::utf8Length(n) > 31)
            n = text::utf8Left(wanted, 31 - std::to_string(i).size() - 3) + " (" + std::to_string(i) + ")";
        if (!taken(n))
            return n;
    }
}

Sheet& Workbook::addSheet(const std::string& name)
{
    // The reference is a std::vector element, valid until sheets_ next grows or shrinks.
    sheets_.emplace_back(uniqueName(name));
    return sheets_.back();
}

Sheet& Workbook::copySheet(size_t index, size_t after)
{
    // The copy is taken first and shares read values with its source; at() throws
    // std::out_of_range for a bad index.
    Sheet copy = sheets_.at(index);
    copy.setName(uniqueName(copy.name()));
    // An `after` at or past the last sheet appends the copy.
    const size_t at = std::min(after + 1, sheets_.size());
    return *sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
}

void Workbook::removeSheet(size_t index)
{
    // index must be below sheetCount().
    sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(index));
}

const Sheet* Workbook::findSheet(const std::string& name) const
{
    // Names compare byte for byte, so names differing in letter case are different sheets.
    for (const Sheet& s : sheets_)
        if (s.name() == name)
            return &s;
    return nullptr;
}

}  // namespace qv::sheets
