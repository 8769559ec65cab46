/*
 * Lays out a workbook's sheets and paints them onto a paged Qt device. For each sheet, a Grid
 * measures column lefts, row tops (autofitting rows to their texts), merges and blank rows.
 * planSheet then uses cut to pick a scale and a set of page slices. paint walks those slices,
 * setting a transform from the paper's points to painter units before paintSlice and paintBlock
 * draw each cell's text through CellText, then its border lines. pages runs only the planning, so
 * on the same device its slices match paint's pages. writePdf sends paint through a QPdfWriter
 * into a QSaveFile that is committed only after the writer is gone.
 */
#include "print/print_workbook.h"

#include "sheets/sheet_error.h"
#include "sheets/text_fit.h"
#include "text/utf8.h"

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace qv::print {

using sheets::Cell;
using sheets::CellFormat;
using sheets::CellRange;
using sheets::Edge;
using sheets::HAlign;
using sheets::Line;
using sheets::Sheet;
using sheets::VAlign;

namespace {

// Painter units per point: fonts laid out at ten times their size keep fractional advances.
constexpr double kUnit = 10;
// Used by makeFont whenever a format or run gives a size of zero or less.
constexpr double kDefaultFontPoints = 11;
constexpr double kPadX = 1.5, kPadY = 1;  // points between a cell's lines and its text

// Margins are kept in inches, negative for the spreadsheet program's default.
double marginPoints(double inches, double fallback) { return (inches < 0 ? fallback : inches) * 72; }

QPageSize::PageSizeId paperId(sheets::Paper p)
{
    switch (p) {
    case sheets::Paper::A4: return QPageSize::A4;
    case sheets::Paper::A3: return QPageSize::A3;
    case sheets::Paper::A5: return QPageSize::A5;
    case sheets::Paper::B5: return QPageSize::JisB5;  // the B5 of spreadsheet programs
    case sheets::Paper::Letter: return QPageSize::Letter;
    }
    // Reached only for a Paper value the switch does not name.
    return QPageSize::A4;
}

// Example: 11 points on a 1200-dpi device gives a point size of 0.66. The device resolves that to
// 110 pixels, which the painter's transform treats as 110 units, that is 11 points. An empty name
// keeps QFont's default family.
QFont makeFont(const std::string& name, double points, bool bold, const QPaintDevice& device)
{
    QFont f;
    if (!name.empty())
        f.setFamilies({QString::fromStdString(name)});
    // The device turns points into its pixels, and the painter then scales units to points:
    // the size is given in units over the device's resolution.
    f.setPointSizeF((points > 0 ? points : kDefaultFontPoints) * kUnit * 72.0 / device.logicalDpiY());
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFont(f, &device);  // sized for the device, not the screen
}

// Fifteen significant digits in default notation: 0.1 + 0.2 prints as 0.3, and 1e20 prints as
// 1e+20.
std::string numberText(double v)
{
    std::ostringstream o;
    o.precision(15);
    o << v;
    return o.str();
}

// A cell's text laid out in a box, lines placed as its format aligns them (units from the box's
// top-left corner).
class CellText {
public:
    // Lays the text out once at full size, then places each line horizontally and the whole block
    // vertically inside a box of boxWidth by boxHeight units.
    CellText(const Cell& c, const CellFormat& f, double boxWidth, double boxHeight, const QPaintDevice& device)
    {
        // Formula cells print their stored number, never their text.
        const bool number = c.kind == Cell::Kind::Number || c.kind == Cell::Kind::Formula;
        const std::string text = number ? numberText(c.number) : c.text;
        // The horizontal padding on both sides is 30 units. The result is clamped at zero so that
        // a very narrow column still lays out.
        const double room = std::max(0.0, boxWidth - 2 * kPadX * kUnit);
        layOut(text, c, f, room, 1.0, device);
        if (f.shrink && width_ > room && width_ > 0) {
            layOut(text, c, f, room, std::max(0.1, room / width_), device);
        }
        // General alignment puts numbers and formulas on the right and texts on the left.
        HAlign h = f.hAlign;
        if (h == HAlign::General)
            h = number ? HAlign::Right : HAlign::Left;
        // The indent is 9 points per level and applies only to left alignment. Example: indent 2
        // gives 180 units.
        const double indent = h == HAlign::Left ? f.indent * 9 * kUnit : 0;
        for (int i = 0; i < layout_.lineCount(); ++i) {
            QTextLine line = layout_.lineAt(i);
            const double w = line.naturalTextWidth();
            // Centring uses the whole box width, padding ignored.
            const double x = h == HAlign::Left     ? kPadX * kUnit + indent
                             : h == HAlign::Right  ? boxWidth - kPadX * kUnit - w
                                                   : (boxWidth - w) / 2;
            line.setPosition(QPointF(x, line.position().y()));
        }
        // Any alignment other than top or bottom centres the block. Grid passes a box height of 0
        // and reads only neededPoints, so top_ does not matter there.
        top_ = f.vAlign == VAlign::Top      ? kPadY * kUnit
               : f.vAlign == VAlign::Bottom ? boxHeight - kPadY * kUnit - height_
                                            : (boxHeight - height_) / 2;
    }

    // Points the text needs from top to bottom, padding included.
    double neededPoints() const { return height_ / kUnit + 2 * kPadY; }
    // Units the widest line needs, padding included.
    double neededWidth() const { return width_ + 2 * kPadX * kUnit; }
    // Line x positions are already set, so only the vertical offset top_ is added.
    void draw(QPainter& p, QPointF boxCorner) const { layout_.draw(&p, boxCorner + QPointF(0, top_)); }

private:
    // Builds the display string, fonts and line breaks. `at` maps each character index to its
    // UTF-16 offset, so that runs counted in characters become format ranges.
    void layOut(const std::string& text, const Cell& c, const CellFormat& f, double room, double factor,
                const QPaintDevice& device)
    {
        // Characters one by one: the runs count characters, QString counts UTF-16 units.
        QString s;
        std::vector<int> at;
        for (std::string_view ch : text::utf8Chars(text)) {
            at.push_back(static_cast<int>(s.size()));
            // Vertical text puts a line separator before every character but the first, so each
            // character stands on its own line.
            if (f.verticalText && !s.isEmpty() && ch != "\n")
                s += QChar::LineSeparator;
            // A newline becomes a line separator, which breaks the line inside the single
            // paragraph QTextLayout holds.
            s += ch == "\n" ? QString(QChar::LineSeparator) : QString::fromUtf8(ch.data(), static_cast<qsizetype>(ch.size()));
        }
        // A closing entry, so `at[chars]` is the string's length and a run reaching the end maps
        // cleanly.
        at.push_back(static_cast<int>(s.size()));
        const int chars = static_cast<int>(at.size()) - 1;
        // The constructor may call layOut twice, so the previous lines must be cleared.
        layout_.clearLayout();
        layout_.setText(s);
        layout_.setFont(makeFont(f.fontName, f.fontSize * factor, f.bold, device));
        QList<QTextLayout::FormatRange> ranges;
        for (const sheets::FontRun& r : c.runs) {
            // Run starts are 1-based. Example: start 3 and length 2 over six characters give first
            // 2 and last 4, the third and fourth characters. Runs that clamp to nothing are
            // skipped.
            const int first = std::clamp(r.start - 1, 0, chars), last = std::clamp(r.start - 1 + r.length, 0, chars);
            if (first >= last)
                continue;
            QTextCharFormat cf;
            // A run's size of zero or less takes the format's size. The run is bold if either the
            // run or the format is bold.
            const double size = r.size > 0 ? r.size : f.fontSize;
            cf.setFont(makeFont(r.name.empty() ? f.fontName : r.name, size * factor, r.bold || f.bold, device),
                       QTextCharFormat::FontPropertiesAll);
            ranges.push_back({at[static_cast<size_t>(first)], at[static_cast<size_t>(last)] - at[static_cast<size_t>(first)], cf});
        }
        layout_.setFormats(ranges);
        QTextOption option;
        // Without wrap, lines break only at the separators inserted above, and width_ may exceed
        // room.
        option.setWrapMode(f.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
        option.setUseDesignMetrics(true);
        layout_.setTextOption(option);
        width_ = height_ = 0;
        layout_.beginLayout();
        // Lines are stacked from y = 0. height_ totals their heights and width_ keeps the widest
        // natural width.
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(room);
            line.setPosition(QPointF(0, height_));
            height_ += line.height();
            width_ = std::max(width_, line.naturalTextWidth());
        }
        layout_.endLayout();
    }

    QTextLayout layout_;
    double width_ = 0, height_ = 0, top_ = 0;
};

// A sheet measured: column lefts and row tops in points from its corner, merges by cell.
class Grid {
public:
    // Sizes the grid and builds the merge table and column edges first, because autofitting a row
    // needs column widths. Row tops are built last, from the fitted heights.
    Grid(const Sheet& sh, const QPaintDevice& device) : sh_(sh)
    {
        // Cells with formats only (a border, a font set on a range) count too: lastRow and
        // lastColumn see values alone.
        rows_ = sh.lastRow();
        cols_ = sh.lastColumn();
        for (const auto& [at, cell] : sh.cells()) {
            rows_ = std::max(rows_, at.first);
            cols_ = std::max(cols_, at.second);
        }
        for (const CellRange& m : sh.merges()) {
            rows_ = std::max(rows_, m.bottom);
            cols_ = std::max(cols_, m.right);
        }
        // A dense row-major table holding the index of each cell's merged range, or -1 for none.
        // Where merges overlap, the later one wins.
        mergeOf_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), -1);
        const auto& merges = sh.merges();
        for (size_t i = 0; i < merges.size(); ++i)
            for (int r = merges[i].top; r <= merges[i].bottom; ++r)
                for (int c = merges[i].left; c <= merges[i].right; ++c)
                    mergeOf_[index(r, c)] = static_cast<int>(i);
        // Holds cols + 2 edges, with x_[c] the left of column c and x_[cols + 1] the right edge.
        // Example: widths of 50 and 60 points give {0, 0, 50, 110}.
        x_.assign(static_cast<size_t>(cols_) + 2, 0);
        for (int c = 1; c <= cols_; ++c)
            x_[static_cast<size_t>(c) + 1] = x_[static_cast<size_t>(c)] + sheets::columnPoints(sh.columnWidth(c));
        // Entry 0 is never cleared and stays true.
        blank_.assign(static_cast<size_t>(rows_) + 1, true);
        std::vector<double> height(static_cast<size_t>(rows_) + 1, 0);
        for (int r = 1; r <= rows_; ++r)
            height[static_cast<size_t>(r)] = sheets::rowPoints(sh.rowHeight(r));
        for (const auto& [at, cell] : sh.cells()) {
            const auto [r, c] = at;
            const CellFormat& f = cell.format;
            const bool lines = f.diagonal != sheets::Diagonal::None ||
                               std::any_of(f.edges.begin(), f.edges.end(), [](Line l) { return l != Line::None; });
            if (hasText(cell) || lines)
                blank_[static_cast<size_t>(r)] = false;
            // A row without a height of its own grows to its texts, as spreadsheet programs fit it.
            const CellRange* m = mergeAt(r, c);
            // Autofit skips rows with a height of their own, cells without text, and cells inside
            // a merge spanning several rows.
            if (sh.rowHeight(r) > 0 || !hasText(cell) || (m && m->top != m->bottom))
                continue;
            // A merge within one row fits its text to the whole merge's width.
            const double w = m ? x_[static_cast<size_t>(m->right) + 1] - x_[static_cast<size_t>(m->left)]
                               : x_[static_cast<size_t>(c) + 1] - x_[static_cast<size_t>(c)];
            // The box height is 0 because only the needed height is read.
            const CellText t(cell, f, w * kUnit, 0, device);
            height[static_cast<size_t>(r)] = std::max(height[static_cast<size_t>(r)], t.neededPoints());
        }
        // Rows inside a merged range never count as blank, so they never earn the blank-row break
        // rank.
        for (const CellRange& m : merges)
            for (int r = m.top; r <= m.bottom; ++r)
                blank_[static_cast<size_t>(r)] = false;
        // Built like x_: y_[r] is row r's top and y_[rows + 1] the bottom of the last row.
        y_.assign(static_cast<size_t>(rows_) + 2, 0);
        for (int r = 1; r <= rows_; ++r)
            y_[static_cast<size_t>(r) + 1] = y_[static_cast<size_t>(r)] + height[static_cast<size_t>(r)];
    }

    // Numbers and formulas always count as text. A text cell counts only when its string is not
    // empty.
    static bool hasText(const Cell& c)
    {
        return c.kind == Cell::Kind::Number || c.kind == Cell::Kind::Formula ||
               (c.kind == Cell::Kind::Text && !c.text.empty());
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    double x(int c) const { return x_[static_cast<size_t>(c)]; }
    double y(int r) const { return y_[static_cast<size_t>(r)]; }
    double width(int from, int to) const { return x(to + 1) - x(from); }
    double height(int from, int to) const { return y(to + 1) - y(from); }
    bool blank(int r) const { return blank_[static_cast<size_t>(r)]; }
    // Expects 1 <= r <= rows() and 1 <= c <= cols(); index does no range check.
    const CellRange* mergeAt(int r, int c) const
    {
        const int i = mergeOf_[index(r, c)];
        return i < 0 ? nullptr : &sh_.merges()[static_cast<size_t>(i)];
    }
    // A merged range's cells without formats of their own take its first cell's, as the .xlsx
    // writer gives them.
    const CellFormat* formatAt(int r, int c) const
    {
        if (const Cell* cell = sh_.find(r, c))
            return &cell->format;
        if (const CellRange* m = mergeAt(r, c))
            if (const Cell* first = sh_.find(m->top, m->left))
                return &first->format;
        return nullptr;
    }
    // Whether a merged range spans the line before row r (rows) or column r (columns).
    bool splitsMerge(int at, bool rowsAxis) const
    {
        for (const CellRange& m : sh_.merges())
            if (rowsAxis ? (m.top < at && m.bottom >= at) : (m.left < at && m.right >= at))
                return true;
        return false;
    }

private:
    // Row-major, with rows and columns numbered from 1.
    size_t index(int r, int c) const
    {
        return static_cast<size_t>(r - 1) * static_cast<size_t>(cols_) + static_cast<size_t>(c - 1);
    }

    const Sheet& sh_;
    int rows_ = 0, cols_ = 0;
    std::vector<int> mergeOf_;
    std::vector<double> x_, y_;
    std::vector<bool> blank_;
};

struct Run {
    int first, last;
};

// Cuts [first, last] into runs that fit `room`, a run starting at each index `forced` names. Where
// a run must end otherwise, it ends before the latest index of the best rank: 2 after a blank
// row, 1 outside any merged range, 0 anywhere.
std::vector<Run> cut(int first, int last, double room, const std::function<double(int, int)>& size,
                     const std::function<int(int)>& rank, const std::function<bool(int)>& forced)
{
    std::vector<Run> runs;
    int start = first;
    while (start <= last) {
        int end = start;
        // The first index always joins the run, even when it alone exceeds room.
        while (end < last && !forced(end + 1) && size(start, end + 1) <= room)
            ++end;
        // Stopped by room rather than by a forced break or the end: the code searches back from
        // end + 1 to start + 1 for the best rank. Ties keep the latest index, because the
        // comparison is strict. Example: a run 1..10 fits and rows 4 and 8 both rank 2, so the cut
        // falls before 8 and the run is 1..7. Since s > start, a run is never empty.
        if (end < last && !forced(end + 1)) {
            int best = end + 1, bestRank = -1;
            for (int s = end + 1; s > start; --s)
                if (rank(s) > bestRank) {
                    best = s;
                    bestRank = rank(s);
                }
            end = best - 1;
        }
        runs.push_back({start, end});
        start = end + 1;
    }
    return runs;
}

struct SheetPages {
    double scale = 1;
    QSizeF paper;  // points
    double left = 0, top = 0, width = 0, height = 0;  // the printable area, points
    std::vector<PageSlice> slices;
    bool repeat = false;
};

// Margins default to 0.7 inch at the sides and 0.75 inch at top and bottom, and the printable area
// is at least 36 points each way.
SheetPages planSheet(const Sheet& sh, size_t index, const Grid& g)
{
    SheetPages plan;
    const sheets::PageSetup& ps = sh.page();
    plan.paper = pageLayout(sh).fullRectPoints().size();
    plan.left = marginPoints(ps.left, 0.7);
    plan.top = marginPoints(ps.top, 0.75);
    plan.width = std::max(36.0, plan.paper.width() - plan.left - marginPoints(ps.right, 0.7));
    plan.height = std::max(36.0, plan.paper.height() - plan.top - marginPoints(ps.bottom, 0.75));
    // An empty sheet gets a page size but no slices.
    if (g.rows() == 0 || g.cols() == 0)
        return plan;
    const double w = g.width(1, g.cols()), h = g.height(1, g.rows());
    // Fitting only ever shrinks. Example: a sheet 900 points wide in a 468-point area gives a
    // scale of 0.52.
    if (ps.fitToOnePage)
        plan.scale = std::min({1.0, plan.width / w, plan.height / h});
    else if (ps.fitToPageWidth)
        plan.scale = std::min(1.0, plan.width / w);
    // The repeated rows are clamped to the last row. The repeat is off when the start is 0 or the
    // range is empty.
    const int repFrom = ps.repeatRowsFrom, repTo = std::min(ps.repeatRowsTo, g.rows());
    plan.repeat = repFrom > 0 && repTo >= repFrom;
    const double repeated = plan.repeat ? g.height(repFrom, repTo) : 0;
    // The room is in unscaled points, so runs are compared with the grid's own sizes.
    const double room = plan.height / plan.scale;
    const auto colRuns = cut(
        1, g.cols(), plan.width / plan.scale, [&](int a, int b) { return g.width(a, b); },
        [&](int c) { return g.splitsMerge(c, false) ? 0 : 1; }, [](int) { return false; });
    // A run starting after the repeated rows must leave space for them, as paintSlice draws them
    // above it. Breaks rank 2 after a blank row, 1 elsewhere, and 0 inside a merge. Each listed
    // row break forces a new run.
    const auto rowRuns = cut(
        1, g.rows(), room,
        [&](int a, int b) { return g.height(a, b) + (plan.repeat && a > repTo ? repeated : 0); },
        [&](int r) { return g.splitsMerge(r, true) ? 0 : g.blank(r - 1) ? 2 : 1; },
        [&](int r) { return std::find(ps.rowBreaks.begin(), ps.rowBreaks.end(), r) != ps.rowBreaks.end(); });
    // Slices go down all row runs of one column run before moving to the next column run.
    for (const Run& c : colRuns)
        for (const Run& r : rowRuns)
            plan.slices.push_back({index, r.first, r.last, c.first, c.last});
    return plan;
}

// Widths are in points. A double line is two strokes of 0.5.
double penWidth(Line l)
{
    switch (l) {
    case Line::None: return 0;
    case Line::Hair: return 0.25;
    case Line::Thin:
    case Line::Dashed:
    case Line::Dotted: return 0.6;
    case Line::Medium: return 1.5;
    case Line::Thick: return 2.25;
    case Line::Double: return 0.5;
    }
    return 0.6;
}

// Square caps extend each stroke by half its width, so edges that meet close their corners.
void drawLine(QPainter& p, Line l, QPointF a, QPointF b)
{
    if (l == Line::None)
        return;
    QPen pen(Qt::black, penWidth(l) * kUnit, l == Line::Dashed ? Qt::DashLine : l == Line::Dotted ? Qt::DotLine : Qt::SolidLine,
             Qt::SquareCap);
    p.setPen(pen);
    if (l != Line::Double) {
        p.drawLine(a, b);
        return;
    }
    // Two thin lines 1.5 points apart, one each side of the cell's edge.
    const QPointF d = a.x() == b.x() ? QPointF(0.75 * kUnit, 0) : QPointF(0, 0.75 * kUnit);
    p.drawLine(a - d, b - d);
    p.drawLine(a + d, b + d);
}

// Draws rows [r0, r1] and columns [c0, c1] with (r0, c0) at `corner` (units).
void paintBlock(QPainter& p, const Sheet& sh, const Grid& g, int r0, int r1, int c0, int c1, QPointF corner,
                const QPaintDevice& device)
{
    // Maps a cell corner to painter units relative to (r0, c0). Row r1 + 1 or column c1 + 1 gives
    // the block's far edge.
    auto at = [&](int r, int c) { return corner + QPointF((g.x(c) - g.x(c0)) * kUnit, (g.y(r) - g.y(r0)) * kUnit); };
    const QRectF area(corner, at(r1 + 1, c1 + 1));
    // Texts first, each clipped to its box (a merged range's box, cut to this page).
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const CellRange* m = g.mergeAt(r, c);
            // A merged range is drawn once per page, at its first cell visible on that page, so
            // each page piece of a split merge shows its text.
            if (m && (r != std::max(m->top, r0) || c != std::max(m->left, c0)))
                continue;
            const Cell* cell = m ? sh.find(m->top, m->left) : sh.find(r, c);
            if (!cell || !Grid::hasText(*cell))
                continue;
            // The box spans the whole merge, even past the page. The clip to `area` cuts it back.
            const QRectF box = m ? QRectF(at(m->top, m->left), at(m->bottom + 1, m->right + 1))
                                 : QRectF(at(r, c), at(r + 1, c + 1));
            const CellText t(*cell, cell->format, box.width(), box.height(), device);
            // A one-line text too wide for its cell runs on over empty neighbours, as spreadsheet
            // programs print it: leftwards when aligned right, rightwards when left, both when centred.
            QRectF clip = box;
            // Only unmerged, unwrapped text may run over.
            if (!m && !cell->format.wrap && t.neededWidth() > box.width()) {
                const HAlign h = cell->format.hAlign;
                const bool number = cell->kind != Cell::Kind::Text;
                // Centre runs over both ways, Right only leftwards, Left only rightwards. General
                // runs numbers leftwards and texts rightwards.
                const bool left = h == HAlign::Center || h == HAlign::Right || (h == HAlign::General && number);
                const bool right = h != HAlign::Right && !(h == HAlign::General && number);
                auto free = [&](int col) { return !g.mergeAt(r, col) && !(sh.find(r, col) && Grid::hasText(*sh.find(r, col))); };
                const double over = t.neededWidth() - box.width();
                // Example: a need of 200 units in a 120-unit box leaves 80 over. Centred text
                // wants 40 on each side.
                const double each = h == HAlign::Center ? over / 2 : over;
                // The clip grows by whole columns until the overflow is covered, stopping at a
                // column holding text or a merge, or at the page's edge.
                for (int k = c - 1; left && k >= c0 && free(k) && box.left() - clip.left() < each; --k)
                    clip.setLeft(at(r, k).x());
                for (int k = c + 1; right && k <= c1 && free(k) && clip.right() - box.right() < each; ++k)
                    clip.setRight(at(r, k + 1).x());
            }
            p.save();
            p.setClipRect(clip.intersected(area));
            t.draw(p, box.topLeft());
            p.restore();
        }
    // Then the lines: a merged range's only on its outline.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            // Cells without a format, and not inside a formatted merge, draw no lines.
            const CellFormat* f = g.formatAt(r, c);
            if (!f)
                continue;
            const CellRange* m = g.mergeAt(r, c);
            const QPointF tl = at(r, c), br = at(r + 1, c + 1);
            const QPointF tr(br.x(), tl.y()), bl(tl.x(), br.y());
            auto edge = [&](Edge e) { return f->edges[static_cast<size_t>(e)]; };
            // Inner edges of a merge are skipped. Each of its cells uses its own format, or the
            // first cell's.
            if (!m || c == m->left)
                drawLine(p, edge(Edge::Left), tl, bl);
            if (!m || c == m->right)
                drawLine(p, edge(Edge::Right), tr, br);
            if (!m || r == m->top)
                drawLine(p, edge(Edge::Top), tl, tr);
            if (!m || r == m->bottom)
                drawLine(p, edge(Edge::Bottom), bl, br);
            // A merge's diagonal is drawn once, from its top-left cell, across the whole merge.
            if (f->diagonal == sheets::Diagonal::None || (m && (r != m->top || c != m->left)))
                continue;
            const QRectF box = m ? QRectF(tl, at(m->bottom + 1, m->right + 1)) : QRectF(tl, br);
            if (f->diagonal == sheets::Diagonal::Down || f->diagonal == sheets::Diagonal::Both)
                drawLine(p, f->diagonalLine, box.topLeft(), box.bottomRight());
            if (f->diagonal == sheets::Diagonal::Up || f->diagonal == sheets::Diagonal::Both)
                drawLine(p, f->diagonalLine, box.bottomLeft(), box.topRight());
        }
}

// When the slice starts below the repeated rows, those rows are painted at the top and the slice
// is pushed down by their height. Centring uses the scaled sizes.
void paintSlice(QPainter& p, const Sheet& sh, const Grid& g, const SheetPages& plan, const PageSlice& s,
                const QPaintDevice& device)
{
    const sheets::PageSetup& ps = sh.page();
    const bool repeatHere = plan.repeat && s.firstRow > ps.repeatRowsTo;
    const int repTo = std::min(ps.repeatRowsTo, g.rows());
    const double repeated = repeatHere ? g.height(ps.repeatRowsFrom, repTo) : 0;
    const double w = g.width(s.firstCol, s.lastCol) * plan.scale;
    const double h = (g.height(s.firstRow, s.lastRow) + repeated) * plan.scale;
    const double x = plan.left + (ps.centerHorizontally ? (plan.width - w) / 2 : 0);
    const double y = plan.top + (ps.centerVertically ? (plan.height - h) / 2 : 0);
    p.save();
    // The translation comes before the scale, so the margin offset is not scaled.
    p.translate(x * kUnit, y * kUnit);
    p.scale(plan.scale, plan.scale);
    if (repeatHere)
        paintBlock(p, sh, g, ps.repeatRowsFrom, repTo, s.firstCol, s.lastCol, QPointF(0, 0), device);
    paintBlock(p, sh, g, s.firstRow, s.lastRow, s.firstCol, s.lastCol, QPointF(0, repeated * kUnit), device);
    p.restore();
}

}  // namespace

// When an application already exists, app_ stays null and the destructor releases nothing.
GuiSession::GuiSession()
{
    if (QCoreApplication::instance())
        return;
    // No window is shown: the offscreen platform needs no display and still finds the fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc_ and argv_ are members, so they outlive the application, which keeps references to
    // them.
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

GuiSession::~GuiSession() = default;

// Margins are zero and units are points. The sheet's own margins are applied by planSheet.
QPageLayout pageLayout(const sheets::Sheet& sheet)
{
    return QPageLayout(QPageSize(paperId(sheet.page().paper)),
                       sheet.page().orientation == sheets::Orientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Builds the same Grid and plan as paint, so the slices match when measured on the same device.
std::vector<PageSlice> pages(const sheets::Workbook& book, QPagedPaintDevice& device)
{
    std::vector<PageSlice> all;
    for (size_t i = 0; i < book.sheetCount(); ++i) {
        const Grid g(book.sheet(i), device);
        const SheetPages plan = planSheet(book.sheet(i), i, g);
        all.insert(all.end(), plan.slices.begin(), plan.slices.end());
    }
    return all;
}

int paint(const sheets::Workbook& book, QPagedPaintDevice& device, bool followPaper)
{
    QPainter p;
    int count = 0;
    for (size_t i = 0; i < book.sheetCount(); ++i) {
        const Sheet& sh = book.sheet(i);
        const Grid g(sh, device);
        const SheetPages plan = planSheet(sh, i, g);
        for (const PageSlice& s : plan.slices) {
            // The layout is set before begin or newPage, so the page about to start takes it.
            if (followPaper)
                device.setPageLayout(pageLayout(sh));
            if (count == 0) {
                // If the device cannot be opened, nothing is painted and 0 is returned.
                if (!p.begin(&device))
                    return 0;
            } else {
                device.newPage();
            }
            ++count;
            // Points from the paper's corner, the paper fitted onto the device's when they differ.
            const QPageLayout lay = device.pageLayout();
            const QRectF full = lay.fullRectPoints(), printable = lay.paintRectPoints();
            // Example: an A4 plan (595 × 842) on Letter paper (612 × 792) gives min(1.03, 0.94) =
            // 0.94, centred on the paper.
            const double fit = followPaper ? 1.0
                                           : std::min(full.width() / plan.paper.width(),
                                                      full.height() / plan.paper.height());
            const double dpi = device.logicalDpiX();
            p.resetTransform();
            // Points become device pixels, and the painter's origin moves from the printable
            // area's corner to the paper's.
            p.scale(dpi / 72, dpi / 72);
            p.translate(-printable.left(), -printable.top());
            p.translate((full.width() - plan.paper.width() * fit) / 2, (full.height() - plan.paper.height() * fit) / 2);
            // From here on, one unit is a tenth of a point at the fitted scale.
            p.scale(fit / kUnit, fit / kUnit);
            paintSlice(p, sh, g, plan, s, device);
        }
    }
    // With no slices at all, the device is still opened once, giving a single blank page.
    if (count == 0 && p.begin(&device))
        count = 1;  // an empty workbook is one blank page
    p.end();
    return count;
}

// The extension is compared case-insensitively. Examples: "Book.XLSX" gives "Book.pdf", "a.PDF" is
// returned unchanged, and "notes.txt" gives "notes.txt.pdf".
std::string withPdfSuffix(const std::string& path)
{
    std::filesystem::path p(path);
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".pdf")
        return path;
    if (ext == ".xlsx" || ext == ".xls")
        p.replace_extension(".pdf");
    else
        p += ".pdf";
    return p.string();
}

void writePdf(const sheets::Workbook& book, const std::string& path)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw sheets::SheetError(kPdfSaveFailed, file.errorString().toStdString());
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Quorvex"));
        if (book.sheetCount() > 0) {
            pdf.setTitle(QString::fromStdString(book.sheet(0).name()));
            // Sets the first sheet's layout before painting starts. paint then sets each page's
            // layout, since followPaper defaults to true.
            pdf.setPageLayout(pageLayout(book.sheet(0)));
        }
        paint(book, pdf);
    }
    // commit replaces `path` only on success. On failure the temporary file is discarded.
    if (!file.commit())
        throw sheets::SheetError(kPdfSaveFailed, file.errorString().toStdString());
}

}  // namespace qv::print
