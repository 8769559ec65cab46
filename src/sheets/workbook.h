#pragma once
// A workbook in memory: sheets of cells with their values and formats, merged ranges, column
// widths, row heights and page setup. Every export builds one and hands it to the writer; the
// readers fill one with values. Rows and columns count from 1, as users and callers see them.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::sheets {

enum class HAlign : uint8_t { General, Left, Center, Right };
enum class VAlign : uint8_t { Bottom, Top, Center, Distributed };
enum class Line : uint8_t { None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair };
// A line drawn through a cell: from its top-left corner down, or from its bottom-left corner up.
enum class Diagonal : uint8_t { None, Down, Up, Both };
enum class Edge : uint8_t { Left, Top, Right, Bottom };

// The font of a part of a cell's text, as the "Characters(start, length)" of a cell: start
// counts characters from 1.
struct FontRun {
    int start = 1;
    int length = 0;
    std::string name;  // empty: the cell's font
    double size = 0;   // 0: the cell's size
    bool bold = false;
    bool operator==(const FontRun&) const = default;
};

struct CellFormat {
    std::string fontName;  // empty: the workbook's default
    double fontSize = 0;   // 0: the default
    bool bold = false;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool verticalText = false;  // letters stacked top to bottom
    bool wrap = false;
    bool shrink = false;
    int indent = 0;
    std::array<Line, 4> edges{};  // by Edge
    Diagonal diagonal = Diagonal::None;
    Line diagonalLine = Line::Thin;
    bool operator==(const CellFormat&) const = default;
};

struct Cell {
    enum class Kind : uint8_t { Empty, Text, Number, Formula };
    Kind kind = Kind::Empty;
    std::string text;  // the text, or the formula with its "="
    double number = 0;
    CellFormat format;
    std::vector<FontRun> runs;
};

struct CellRange {
    int top = 1, left = 1, bottom = 1, right = 1;
    bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
    bool operator==(const CellRange&) const = default;
};

// "A1" for (1, 1); "AB12" for (12, 28).
std::string cellAddress(int row, int col);
// "a3:a5" or "B2" (case ignored); nullopt when it is no address.
std::optional<CellRange> parseRange(const std::string& text);

// Texts kept in large blocks: growing never moves what is stored, so a reader's peak stays near
// what it holds.
class TextStore {
public:
    struct Ref {
        uint32_t start = 0;
        uint32_t length = 0;
    };
    Ref add(std::string_view text);
    std::string_view get(Ref r) const
    {
        if (r.length == 0)
            return {};
        return {blocks_[r.start >> kBlockBits].get() + (r.start & kBlockMask), r.length};
    }
    size_t bytes() const { return stored_; }

private:
    static constexpr uint32_t kBlockBits = 20;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;
    static constexpr uint32_t kBlockMask = kBlockSize - 1;
    std::vector<std::unique_ptr<char[]>> blocks_;  // a longer text spans several slots, the rest empty
    uint32_t used_ = kBlockSize;                   // in the last block
    size_t stored_ = 0;
};

// The values of a sheet read from a file, kept compact (16 bytes a cell and its text): a
// large file holds millions. Filled in reading order, then finished; the texts of the file's
// shared-string table are kept once for all its sheets.
class ReadValues {
public:
    explicit ReadValues(std::shared_ptr<const TextStore> shared = {}) : shared_(std::move(shared)) {}

    void addNumber(int row, int col, double value);
    void addText(int row, int col, std::string_view text);
    void addShared(int row, int col, TextStore::Ref text);
    // Puts the values in row order when the file had them otherwise; of two values of one
    // cell the later stays.
    void finish();

    size_t size() const { return entries_.size(); }
    int row(size_t i) const { return static_cast<int>(entries_[i].row); }
    int column(size_t i) const { return entries_[i].col; }
    bool isNumber(size_t i) const { return entries_[i].kind == Kind::Number; }
    double number(size_t i) const { return entries_[i].v.number; }
    // The text, or the number as text.
    std::string text(size_t i) const;
    // The index of the cell's value, or -1.
    long find(int row, int col) const;
    int lastRow() const { return entries_.empty() ? 0 : static_cast<int>(entries_.back().row); }
    int lastColumn() const { return lastColumn_; }

private:
    enum class Kind : uint8_t { Number, Own, Shared };
    struct Entry {
        uint32_t row;
        uint16_t col;
        Kind kind;
        union {
            double number;
            TextStore::Ref text;
        } v;
    };
    void add(const Entry& e);

    std::deque<Entry> entries_;  // a deque: growing never copies what is there
    TextStore own_;
    std::shared_ptr<const TextStore> shared_;
    bool ordered_ = true;
    int lastColumn_ = 0;
};

enum class Paper : uint8_t { A4, A3, A5, B5, Letter };
enum class Orientation : uint8_t { Portrait, Landscape };

struct PageSetup {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    bool fitToOnePage = false;  // one page wide and one tall
    bool fitToPageWidth = false;  // one page wide, as many tall as it takes
    std::vector<int> rowBreaks;   // rows a new page starts at
    // In inches, as spreadsheet programs keep them; negative: the program's default.
    double left = -1, right = -1, top = -1, bottom = -1, header = -1, footer = -1;
    bool centerHorizontally = false;
    bool centerVertically = false;
    bool gridlines = true;  // shown on screen
    int zoom = 100;         // of the window
    int repeatRowsFrom = 0, repeatRowsTo = 0;  // rows printed on every page; 0 for none
    bool operator==(const PageSetup&) const = default;
};

class Sheet {
public:
    explicit Sheet(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Values. An empty cell reads as the empty text.
    void setText(int row, int col, const std::string& text);
    void setNumber(int row, int col, double value);
    // "=SUM(B2:B9)"; written as a formula with `result` as its value, read back as its text.
    // Readers that show the stored value without calculating (a viewer, a print of the file) show
    // the result, so it must be the formula's.
    void setFormula(int row, int col, const std::string& formula, double result);
    std::string value(int row, int col) const;
    const Cell* find(int row, int col) const;
    // The cell, made when missing; std::out_of_range outside the sheet's limits.
    Cell& cell(int row, int col);

    // Formats of one cell or of every cell of a range.
    void setFont(const CellRange& range, const std::string& name, double size);
    void setBold(const CellRange& range, bool bold = true);
    void setAlign(const CellRange& range, HAlign h, VAlign v);
    void setVerticalText(const CellRange& range, bool on = true);
    void setWrap(const CellRange& range, bool on = true);
    void setShrink(const CellRange& range, bool on = true);
    void setIndent(const CellRange& range, int level);
    // Every edge of every cell of the range ("Borders").
    void setBorders(const CellRange& range, Line line);
    // The outline of the range only ("BorderAround").
    void borderAround(const CellRange& range, Line line);
    void setEdge(const CellRange& range, Edge edge, Line line);
    // A line through the cells from one corner of the range to the other; a range of one cell
    // holds its diagonal, a longer one puts it through each cell on the way.
    void addLine(const CellRange& range, Diagonal direction, Line line = Line::Thin);
    // Some of a cell's text in another font.
    void setRunFont(int row, int col, const FontRun& run);

    void merge(const CellRange& range);
    const std::vector<CellRange>& merges() const { return merges_; }

    // In character widths and in points, as spreadsheet programs measure them; 0: the default.
    void setColumnWidth(int col, double width);
    void setRowHeight(int row, double height);
    double columnWidth(int col) const;
    double rowHeight(int row) const;
    const std::map<int, double>& columnWidths() const { return widths_; }
    const std::map<int, double>& rowHeights() const { return heights_; }

    PageSetup& page() { return page_; }
    const PageSetup& page() const { return page_; }

    int lastRow() const;
    int lastColumn() const;
    // The cells made or changed here; values read from a file are in readValues().
    const std::map<std::pair<int, int>, Cell>& cells() const { return cells_; }

    // Values a reader found, under any cell set here. Shared by copies of the sheet.
    void setReadValues(std::shared_ptr<const ReadValues> values) { read_ = std::move(values); }
    const ReadValues* readValues() const { return read_.get(); }

private:
    template <typename F>
    void forEach(const CellRange& range, F f);

    std::string name_;
    std::map<std::pair<int, int>, Cell> cells_;  // by (row, column)
    std::shared_ptr<const ReadValues> read_;
    std::vector<CellRange> merges_;
    std::map<int, double> widths_, heights_;
    PageSetup page_;
};

class Workbook {
public:
    // A sheet at the end; its name made unique ("Sheet2" ...) when empty or taken.
    Sheet& addSheet(const std::string& name = {});
    // A copy of sheet `index` with all its formats, placed after sheet `after`.
    Sheet& copySheet(size_t index, size_t after);
    void removeSheet(size_t index);
    size_t sheetCount() const { return sheets_.size(); }
    Sheet& sheet(size_t index) { return sheets_.at(index); }
    const Sheet& sheet(size_t index) const { return sheets_.at(index); }
    // nullptr when no sheet has the name.
    const Sheet* findSheet(const std::string& name) const;

private:
    std::string uniqueName(const std::string& wanted) const;
    std::vector<Sheet> sheets_;
};

// What spreadsheet programs accept as a sheet name: at most 31 characters, none of []:*?/\ or
// control characters (each "_"), valid UTF-8, no leading apostrophe.
std::string validSheetName(const std::string& wanted);

// Largest row and column a workbook may hold.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// Longest text a cell may hold.
inline constexpr size_t kMaxCellChars = 32767;

}  // namespace qv::sheets
