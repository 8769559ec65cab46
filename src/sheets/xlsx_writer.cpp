/*
 * Writes a Workbook to .xlsx with libxlsxwriter. The file is first written to a hidden part file
 * named with this process's id, then renamed onto the target. Inside writeFile, LibraryReports
 * redirects stderr so the library's reports can go into the error detail. Formats caches one
 * lxw_format per distinct CellFormat or run font, and writeSheet writes widths, heights, merges,
 * cells and page setup in that order. Before each save, part files left by other processes that
 * started before this one are removed. On any failure the part file is deleted and a SheetError is
 * thrown.
 */
#include "sheets/xlsx_writer.h"

#include "sheets/cell_text.h"
#include "sheets/sheet_error.h"
#include "store/paths.h"
#include "text/utf8.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace qv::sheets {

namespace fs = std::filesystem;

namespace {

// When this process began, near enough: part files older than that belong to a writer that died.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

// Added after kSaveFailed for every failure except an over-long cell text.
constexpr const char* kSaveAdvice =
    "请确认保存位置的文件夹存在并且可以写入、磁盘没有写满，并关闭正在打开这个文件的表格程序，然后再试一次。";

// Maps each Line to the library's border constant. Anything outside the listed cases gets no
// border.
uint8_t border(Line line)
{
    switch (line) {
    case Line::None: return LXW_BORDER_NONE;
    case Line::Thin: return LXW_BORDER_THIN;
    case Line::Medium: return LXW_BORDER_MEDIUM;
    case Line::Thick: return LXW_BORDER_THICK;
    case Line::Dashed: return LXW_BORDER_DASHED;
    case Line::Dotted: return LXW_BORDER_DOTTED;
    case Line::Double: return LXW_BORDER_DOUBLE;
    case Line::Hair: return LXW_BORDER_HAIR;
    }
    return LXW_BORDER_NONE;
}

// Gives the number that worksheet_set_paper takes for each Paper. A value outside the listed cases
// gets the same number as A4.
uint8_t paperCode(Paper p)
{
    switch (p) {
    case Paper::A4: return 9;
    case Paper::A3: return 8;
    case Paper::A5: return 11;
    case Paper::B5: return 13;
    case Paper::Letter: return 1;
    }
    return 9;
}

// Every CellFormat field that cell() applies goes into the key, so two formats that would write
// the same lxw_format share one. Font name and size are followed by a 0x1F separator; the
// remaining small values are written back to back.
std::string formatKey(const CellFormat& f)
{
    std::ostringstream k;
    k << f.fontName << '\x1f' << f.fontSize << '\x1f' << f.bold << int(f.hAlign) << int(f.vAlign) << f.verticalText
      << f.wrap << f.shrink << f.indent << int(f.diagonal) << int(f.diagonalLine);
    for (Line e : f.edges)
        k << int(e);
    return k.str();
}

// One lxw_format per distinct format: the workbook owns them.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : book_(book) {}

    // The default CellFormat returns nullptr, which leaves the library's default style. Otherwise
    // the key's lxw_format is created on first use and reused afterwards.
    lxw_format* cell(const CellFormat& f)
    {
        if (f == CellFormat{})
            return nullptr;
        // Inserts a null placeholder first, so one lookup either finds the cached format or
        // reserves the slot filled at the end.
        auto [it, added] = cache_.try_emplace(formatKey(f), nullptr);
        if (!added)
            return it->second;
        lxw_format* x = workbook_add_format(book_);
        font(x, f.fontName, f.fontSize, f.bold);
        switch (f.hAlign) {
        case HAlign::General: break;
        case HAlign::Left: format_set_align(x, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(x, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(x, LXW_ALIGN_RIGHT); break;
        }
        switch (f.vAlign) {
        case VAlign::Bottom: break;
        case VAlign::Top: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::Center: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::Distributed: format_set_align(x, LXW_ALIGN_VERTICAL_DISTRIBUTED); break;
        }
        if (f.verticalText)
            format_set_rotation(x, 270);
        if (f.wrap)
            format_set_text_wrap(x);
        if (f.shrink)
            format_set_shrink(x);
        if (f.indent > 0)
            format_set_indent(x, static_cast<uint8_t>(f.indent));
        // All four edges are set every time, with None for an absent border.
        format_set_left(x, border(f.edges[size_t(Edge::Left)]));
        format_set_top(x, border(f.edges[size_t(Edge::Top)]));
        format_set_right(x, border(f.edges[size_t(Edge::Right)]));
        format_set_bottom(x, border(f.edges[size_t(Edge::Bottom)]));
        if (f.diagonal != Diagonal::None) {
            format_set_diag_type(x, f.diagonal == Diagonal::Up     ? LXW_DIAGONAL_BORDER_UP
                                    : f.diagonal == Diagonal::Down ? LXW_DIAGONAL_BORDER_DOWN
                                                                   : LXW_DIAGONAL_BORDER_UP_DOWN);
            format_set_diag_border(x, border(f.diagonalLine));
        }
        it->second = x;
        return x;
    }

    // The font of part of a cell: the run's own settings over the cell's.
    lxw_format* run(const FontRun& r, const CellFormat& cellFormat)
    {
        const std::string name = r.name.empty() ? cellFormat.fontName : r.name;
        const double size = r.size > 0 ? r.size : cellFormat.fontSize;
        const bool bold = r.bold || cellFormat.bold;
        auto [it, added] = runs_.try_emplace(name + '\x1f' + std::to_string(size) + (bold ? "b" : ""), nullptr);
        if (added) {
            it->second = workbook_add_format(book_);
            font(it->second, name, size, bold);
        }
        return it->second;
    }

private:
    // Applies only what is set: an empty name or a non-positive size keeps the library default.
    // The name goes through xmlSafeText.
    static void font(lxw_format* x, const std::string& name, double size, bool bold)
    {
        if (!name.empty())
            format_set_font_name(x, xmlSafeText(name).c_str());
        if (size > 0)
            format_set_font_size(x, size);
        if (bold)
            format_set_bold(x);
    }

    // cache_ holds whole-cell formats and runs_ holds run fonts. The workbook owns every
    // lxw_format, so these pointers stay valid until workbook_close.
    lxw_workbook* book_;
    std::map<std::string, lxw_format*> cache_, runs_;
};

// The cell's text cut at the runs' borders, each piece with its font.
lxw_error writeRich(lxw_worksheet* ws, int row, int col, const Cell& c, lxw_format* cellFormat, Formats& formats)
{
    // Positions are counted in UTF-8 characters, and each run covers characters start through
    // start+length-1, counting from 1. A later run overrides an earlier one where they overlap,
    // and positions outside the text are ignored. For example, in "ABCD", start 2 with length 2
    // covers B and C.
    const std::vector<std::string_view> chars = text::utf8Chars(c.text);
    std::vector<const FontRun*> fontOf(chars.size(), nullptr);
    for (const FontRun& r : c.runs)
        for (int i = r.start - 1; i < r.start - 1 + r.length; ++i)
            if (i >= 0 && static_cast<size_t>(i) < chars.size())
                fontOf[static_cast<size_t>(i)] = &r;
    std::vector<std::string> pieces;
    std::vector<lxw_format*> pieceFormats;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Characters outside every run use the cell's own font through an empty run. Because run()
        // caches, equal fonts give the same pointer.
        lxw_format* f = fontOf[i] ? formats.run(*fontOf[i], c.format) : formats.run({}, c.format);
        // A new piece starts only where the format pointer changes, so neighbouring characters
        // with the same font share one piece.
        if (pieces.empty() || pieceFormats.back() != f) {
            pieces.emplace_back();
            pieceFormats.push_back(f);
        }
        pieces.back() += chars[i];
    }
    // With one piece, or an empty text, a plain string is written, using that piece's font format
    // or, for an empty text, the cell format.
    if (pieces.size() < 2)
        return worksheet_write_string(ws, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
                                      encodeCellText(c.text).c_str(), pieceFormats.empty() ? cellFormat : pieceFormats[0]);
    // The library writes the pieces of a rich text as they are: each must be XML already.
    for (std::string& piece : pieces)
        piece = encodeCellText(piece);
    // `tuples` points into `pieces`, and `list` points into `tuples`, so all three must live until
    // the call returns. The trailing nullptr ends the list.
    std::vector<lxw_rich_string_tuple> tuples(pieces.size());
    std::vector<lxw_rich_string_tuple*> list;
    for (size_t i = 0; i < pieces.size(); ++i) {
        tuples[i] = {pieceFormats[i], const_cast<char*>(pieces[i].c_str())};
        list.push_back(&tuples[i]);
    }
    list.push_back(nullptr);
    return worksheet_write_rich_string(ws, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
                                       list.data(), cellFormat);
}

// Converts positions from 1-based to the library's 0-based. An empty cell is written only when it
// has a format, and a formula is written with its stored number as its cached result.
lxw_error writeCell(lxw_worksheet* ws, int row, int col, const Cell& c, Formats& formats)
{
    lxw_format* f = formats.cell(c.format);
    const auto r = static_cast<lxw_row_t>(row - 1);
    const auto k = static_cast<lxw_col_t>(col - 1);
    switch (c.kind) {
    case Cell::Kind::Empty: return f ? worksheet_write_blank(ws, r, k, f) : LXW_NO_ERROR;
    case Cell::Kind::Number: return worksheet_write_number(ws, r, k, c.number, f);
    case Cell::Kind::Formula: return worksheet_write_formula_num(ws, r, k, xmlSafeText(c.text).c_str(), f, c.number);
    case Cell::Kind::Text:
        if (!c.runs.empty())
            return writeRich(ws, row, col, c, f, formats);
        return worksheet_write_string(ws, r, k, encodeCellText(c.text).c_str(), f);
    }
    return LXW_NO_ERROR;
}

// fitToOnePage wins over fitToPageWidth. A height of 0 in worksheet_fit_to_pages leaves the number
// of pages down the sheet free.
void pageSetup(lxw_worksheet* ws, const PageSetup& p)
{
    worksheet_set_paper(ws, paperCode(p.paper));
    if (p.orientation == Orientation::Landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    if (p.fitToOnePage)
        worksheet_fit_to_pages(ws, 1, 1);
    else if (p.fitToPageWidth)
        worksheet_fit_to_pages(ws, 1, 0);
    if (!p.rowBreaks.empty()) {
        std::vector<lxw_row_t> breaks;  // a new page's first row, zero-based; zero ends the list
        // Row 1 cannot start a new page and is skipped. For example, a break before row 5 is
        // stored as 4.
        for (int row : p.rowBreaks)
            if (row > 1)
                breaks.push_back(static_cast<lxw_row_t>(row - 1));
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    worksheet_set_margins(ws, p.left, p.right, p.top, p.bottom);
    // A negative margin means none was set. Otherwise only the header or footer margin is set,
    // with empty text.
    if (p.header >= 0) {
        lxw_header_footer_options o{};
        o.margin = p.header;
        worksheet_set_header_opt(ws, "", &o);
    }
    if (p.footer >= 0) {
        lxw_header_footer_options o{};
        o.margin = p.footer;
        worksheet_set_footer_opt(ws, "", &o);
    }
    if (p.centerHorizontally)
        worksheet_center_horizontally(ws);
    if (p.centerVertically)
        worksheet_center_vertically(ws);
    if (!p.gridlines)
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    // Clamped to the library's range, so for example 500 becomes 400.
    if (p.zoom != 100)
        worksheet_set_zoom(ws, static_cast<uint16_t>(std::clamp(p.zoom, 10, 400)));
    // Repeat rows are set only for a range that starts at row 1 or later and does not end before
    // it starts.
    if (p.repeatRowsFrom > 0 && p.repeatRowsTo >= p.repeatRowsFrom)
        worksheet_repeat_rows(ws, static_cast<lxw_row_t>(p.repeatRowsFrom - 1),
                              static_cast<lxw_row_t>(p.repeatRowsTo - 1));
}

lxw_error writeSheet(lxw_worksheet* ws, const Sheet& sheet, Formats& formats)
{
    // Widths and heights are set before any cell is written, with no format of their own.
    for (const auto& [col, width] : sheet.columnWidths())
        worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
    for (const auto& [row, height] : sheet.rowHeights())
        worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr);
    // Merge first: a merge writes blanks over its cells, which the cells' own writes then replace.
    for (const CellRange& m : sheet.merges()) {
        // The merge takes its text and format from the range's top-left cell. A first cell that is
        // not text gets an empty merge text and then its own writeCell below.
        const Cell* first = sheet.find(m.top, m.left);
        const std::string text = first && first->kind == Cell::Kind::Text ? encodeCellText(first->text) : std::string();
        // The first library error stops the sheet, and writeFile then stops writing further
        // sheets.
        if (lxw_error e = worksheet_merge_range(ws, static_cast<lxw_row_t>(m.top - 1),
                                                static_cast<lxw_col_t>(m.left - 1), static_cast<lxw_row_t>(m.bottom - 1),
                                                static_cast<lxw_col_t>(m.right - 1), text.c_str(),
                                                first ? formats.cell(first->format) : nullptr))
            return e;
    }
    for (const auto& [at, c] : sheet.cells())
        if (lxw_error e = writeCell(ws, at.first, at.second, c, formats))
            return e;
    // Page setup is applied last, after every cell has been written.
    pageSetup(ws, sheet.page());
    return LXW_NO_ERROR;
}

// The library reports on stderr as it goes: the user gets our message instead, with the
// library's words in its detail. One writer at a time, as the descriptor is the process's.
class LibraryReports {
public:
    // stderr is flushed first so earlier output stays out of the capture, then fd 2 is pointed at
    // a temporary file. If the dup2 fails, restore undoes the dup at once. lock_ is declared
    // first, so the lock is held before redirecting and released only after the destructor
    // restores and closes.
    LibraryReports()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && ::dup2(::fileno(file_), STDERR_FILENO) < 0)
            restore();
    }
    ~LibraryReports()
    {
        restore();
        if (file_)
            std::fclose(file_);
    }
    LibraryReports(const LibraryReports&) = delete;
    LibraryReports& operator=(const LibraryReports&) = delete;

    // What the library said, one report after another, without its "[ERROR]" marks.
    std::string text()
    {
        restore();
        if (!file_)
            return {};
        std::rewind(file_);
        std::string all, line;
        char buf[512];
        while (std::fgets(buf, sizeof buf, file_)) {
            line += buf;
            // The buffer filled before the line ended, so the next piece is read into the same
            // line.
            if (line.back() != '\n' && !std::feof(file_))
                continue;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            for (const char* mark : {"[ERROR]: ", "[ERROR] ", "[WARNING]: ", "[WARNING] "})
                if (line.rfind(mark, 0) == 0)
                    line.erase(0, std::strlen(mark));
            if (!line.empty())
                all += (all.empty() ? "" : "; ") + line;
            line.clear();
        }
        return all;
    }

private:
    // Setting saved_ to -1 makes restore safe to call twice, from text() and then from the
    // destructor.
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::lock_guard<std::mutex> lock_{mutex()};
    std::FILE* file_ = nullptr;
    int saved_ = -1;

    static std::mutex& mutex()
    {
        // A function-local static, so every LibraryReports uses the same process-wide mutex.
        static std::mutex m;
        return m;
    }
};

std::string joined(const std::string& a, const std::string& b)
{
    // Skips empty sides. For example, ("", "x") gives "x", and ("a", "b") gives "a; b".
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

// Unique names for the library, which compares them ignoring case.
std::string sheetNameFor(const Sheet& sheet, size_t index, std::set<std::string>& taken)
{
    // Lowercases byte by byte, ASCII only, so names differing only in ASCII case count as the
    // same.
    const auto key = [](std::string n) {
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return n;
    };
    std::string name = validSheetName(sheet.name());
    // An empty or taken name becomes "Sheet" plus the position counted from 1, counting up until
    // one is free. For example, a second sheet also named "Data" becomes "Sheet2".
    for (size_t n = index + 1; name.empty() || taken.count(key(name)); ++n)
        name = "Sheet" + std::to_string(n);
    taken.insert(key(name));
    return name;
}

// Writes the workbook as `part`; on failure nothing stays there.
void writeFile(const Workbook& book, const fs::path& part)
{
    // Created before workbook_new so that reports from opening the file are captured too.
    LibraryReports reports;
    lxw_workbook* wb = workbook_new(part.c_str());
    if (!wb) {
        std::error_code ec;
        fs::remove(part, ec);
        throw SheetError(std::string(kSaveFailed) + "\n" + kSaveAdvice, joined(reports.text(), "cannot create " + part.string()));
    }
    Formats formats(wb);
    std::set<std::string> names;
    lxw_error error = LXW_NO_ERROR;
    for (size_t i = 0; i < book.sheetCount() && !error; ++i) {
        const Sheet& sheet = book.sheet(i);
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetNameFor(sheet, i, names).c_str());
        // A null worksheet is treated as a duplicate-name error, which also ends the loop.
        error = ws ? writeSheet(ws, sheet, formats) : LXW_ERROR_SHEETNAME_ALREADY_USED;
    }
    // A workbook with no sheets still gets one default sheet in the file.
    if (book.sheetCount() == 0)
        workbook_add_worksheet(wb, nullptr);
    // errno is cleared so that, after a failed close, any errno value comes from the close.
    errno = 0;
    const lxw_error closed = workbook_close(wb);
    const int systemError = closed ? errno : 0;
    // workbook_close always runs so the workbook is released, but an earlier sheet error is the
    // one reported.
    if (!error)
        error = closed;
    if (!error)
        return;
    std::error_code ec;
    fs::remove(part, ec);
    // An over-long string gets its own advice; every other error gets kSaveAdvice.
    const std::string advice = error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED
                                   ? "有单元格的文字超过了32767个字符，表格程序无法容纳。请缩短这段文字后再试一次。"
                                   : kSaveAdvice;
    std::string detail = joined(reports.text(), lxw_strerror(error));
    if (systemError)
        detail = joined(detail, std::strerror(systemError));
    throw SheetError(std::string(kSaveFailed) + "\n" + advice, detail);
}

fs::path partPath(const fs::path& target)
{
    // Kept in the target's folder so the rename stays on one filesystem. For example,
    // "/d/plan.xlsx" in process 42 gives "/d/.plan.xlsx.part42.xlsx".
    return target.parent_path() / ("." + target.filename().string() + ".part" + std::to_string(::getpid()) + ".xlsx");
}

// ".NAME.partPID.xlsx" of another process.
bool isForeignPart(const std::string& name)
{
    // The name must start with a dot, end with ".xlsx", have ".part" after the first character
    // followed by nothing but digits, and not carry this process's id. For example,
    // ".plan.xlsx.part42.xlsx" counts as foreign in process 7.
    if (name.size() < 12 || name[0] != '.' || !name.ends_with(".xlsx"))
        return false;
    const std::string stem = name.substr(0, name.size() - 5);
    const size_t dot = stem.rfind(".part");
    if (dot == std::string::npos || dot == 0 || dot + 5 == stem.size())
        return false;
    const std::string pid = stem.substr(dot + 5);
    if (pid.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return pid != std::to_string(::getpid());
}

[[noreturn]] void renameFailed(const fs::path& part, const fs::path& target, int error)
{
    // The part is removed first, and then the error number is turned into text for the detail.
    std::error_code ec;
    fs::remove(part, ec);
    throw SheetError(std::string(kSaveFailed) + "\n" + kSaveAdvice,
                     "cannot rename to " + target.string() + ": " + std::strerror(error));
}

}  // namespace

void removeStaleParts(const std::string& folder)
{
    std::error_code ec;
    // An empty folder means the current directory. Any directory error ends the scan silently,
    // since clearing old parts is only tidying.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isForeignPart(name) || !it->is_regular_file(ec))
            continue;
        // A writer still at work touches its part now; one that died left it behind earlier.
        const auto written = fs::last_write_time(it->path(), ec);
        // Only parts written before this process started are removed; newer ones may belong to a
        // writer still at work.
        if (!ec && written < kProcessStart)
            fs::remove(it->path(), ec);
    }
}

// fs::rename replaces an existing target, so the old file is swapped for the complete new one only
// after writeFile succeeds.
void writeXlsx(const Workbook& book, const std::string& path)
{
    const fs::path target(path);
    removeStaleParts(target.parent_path().string());
    const fs::path part = partPath(target);
    writeFile(book, part);
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec)
        renameFailed(part, target, ec.value());
}

// Never overwrites an existing file. It tries the name, then "stem (2).ext", "stem (3).ext" and so
// on up to 9999, and returns the name it used. For example, if "list.xlsx" exists, it gives "list
// (2).xlsx".
std::string writeXlsxBeside(const Workbook& book, const std::string& folder, const std::string& fileName)
{
    const fs::path target = fs::path(folder) / fileName;
    removeStaleParts(folder);
    const fs::path part = partPath(target);
    writeFile(book, part);
    const std::string stem = target.stem().string(), ext = target.extension().string();
    for (int n = 1;; ++n) {
        const fs::path name = n == 1 ? target : fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + ext);
        if (store::renameNoReplace(part.string(), name.string()))
            return name.string();
        // errno EEXIST is taken to mean the name is already taken. Any other error, or running out
        // of numbers, removes the part and throws.
        if (errno != EEXIST || n == 9999)
            renameFailed(part, name, errno);
    }
}

}  // namespace qv::sheets
