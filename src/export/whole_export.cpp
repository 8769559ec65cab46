// The whole-school sheet: classes or teachers against the week's slots, in three shapes, and the
// template the reverse import reads.

#include "export/timetable_export.h"
#include "sheets/text_fit.h"

#include "engine/inputs.h"

#include "text/dates.h"
#include "text/index.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>

namespace qv::exporting {

using sheets::CellRange;
using sheets::HAlign;
using sheets::Line;
using sheets::Sheet;
using sheets::VAlign;

namespace {

// Looks up a public time after period k; a k past the end of the list counts as no public time.
bool hasPublic(const PublicTimes& pt, int k) { return at(k) < pt.size() && pt[at(k)].has_value(); }

// Uses the brief name unless the full name is asked for or the brief name for this id is empty; in
// either of those cases the full name is returned.
const std::string& briefOrFull(const std::vector<std::string>& brief, const std::vector<std::string>& full, int id,
                               bool fullName)
{
    const std::string& b = views::nameOf(brief, id);
    return fullName || b.empty() ? views::nameOf(full, id) : b;
}

// An empty tick list means every subject counts. Once the list has entries, a negative id or an id
// past its end counts as unticked.
bool ticked(const WholeOptions& o, int subject)
{
    return o.subjects.empty() || (subject >= 0 && at(subject) < o.subjects.size() && o.subjects[at(subject)]);
}

// Options as the template writes them: both parts in full.
WholeOptions effective(const WholeOptions& o)
{
    // Template mode forces class rows, both parts in full at size 8, and every subject. Fonts,
    // objects, paper, subtitle, fixedNames and withLessons are kept. The template's cell texts
    // therefore do not depend on the window's choices. The result is the same when applied twice,
    // so wholeCell can apply it again to options that wholeSchoolBook has already passed through
    // it.
    WholeOptions e = o;
    if (o.templateMode) {
        e.teachers = false;
        e.shape = WholeShape::ObjectRows;
        e.showSubject = e.showOther = e.subjectFull = e.otherFull = true;
        e.subjectSize = e.otherSize = 8;
        e.subjects.clear();
    }
    return e;
}

// The whole-cell font is the subject font whenever the subject is shown, else the other font. The
// runs carried in the cell then restyle parts of a two-line cell before the text is fitted.
void lessonFont(Sheet& sh, int r, int c, const ExportCell& cell, const WholeOptions& o)
{
    const CellRange one{r, c, r, c};
    const std::string& font = o.showSubject ? o.subjectFont : o.otherFont;
    const double size = o.showSubject ? o.subjectSize : o.otherSize;
    sh.setFont(one, font, size);
    sh.setWrap(one);
    sheets::fitText(sh, one, {cell.text, font, size, cell.runs});
}

void setMargins(sheets::PageSetup& p, double side, double topBottom, double headerFooter)
{
    p.left = p.right = side / 72.0;
    p.top = p.bottom = topBottom / 72.0;
    p.header = p.footer = headerFooter / 72.0;
}

}  // namespace

std::string wholePeriodLabel(const std::string& name, bool templateMode)
{
    // The import reads the period names exactly as stored, so the template keeps them unshortened.
    if (templateMode)
        return name;
    const auto chars = text::utf8Chars(name);
    // The substring trims the bytes of "第" from both ends, since "节" has the same three-byte UTF-8
    // length. For "第10节" (8 bytes) it takes substr(3, 2), which is "10". "第节" gives an empty
    // label.
    if (chars.size() >= 2 && chars.front() == "第" && chars.back() == "节")
        return std::string(name.substr(std::string("第").size(), name.size() - 2 * std::string("第").size()));
    return name;
}

ExportCell wholeCell(const TimetableModel& m, const engine::LessonGrids& g, const WholeOptions& options, int object,
                     int slot)
{
    // a is the slot's first lesson and h its second. When h is kEmptyCell the slot holds at most
    // one lesson, which is written over two lines. Otherwise each lesson is written on one line.
    const WholeOptions o = effective(options);
    ExportCell cell;
    const int32_t a = o.teachers ? g.Renke_T(object, slot) : g.Renke_B(object, slot);
    const int32_t h = o.teachers ? g.Renke_T2(object, slot) : g.Renke_B2(object, slot);
    // For a class sheet the other part is the teacher's name. For a teacher sheet it is the class,
    // or the list of merged classes when the lesson is merged.
    auto subject = [&](int32_t d) {
        return briefOrFull(m.KemuName2, m.KemuName, m.RenkeKe[at(d)], o.subjectFull);
    };
    auto other = [&](int32_t d) {
        if (!o.teachers)
            return briefOrFull(m.TeaName2, m.TeaName, m.RenkeTea[at(d)], o.otherFull);
        return m.merged(d) ? views::mergedClassList(m, g, d, slot) : views::nameOf(m.BanName, m.RenkeBan[at(d)]);
    };
    // Returns an empty string when there is no lesson or its subject is unticked. The subject's
    // character count is reported only when both parts are shown, and that count is what lets the
    // caller split the fonts.
    auto parts = [&](int32_t d, const char* between, size_t* subjectChars) {
        if (d < 0 || !ticked(o, m.RenkeKe[at(d)]))
            return std::string();
        if (o.showSubject && o.showOther) {
            const std::string k = subject(d);
            if (subjectChars)
                *subjectChars = text::utf8Length(k);
            return k + between + other(d);
        }
        return o.showSubject ? subject(d) : o.showOther ? other(d) : std::string();
    };
    // A template without lessons leaves every cell empty, fixed activities included.
    if (o.templateMode && !o.withLessons)
        return cell;
    if (h == engine::kEmptyCell) {
        if (a >= 0) {
            size_t split = 0;
            cell.text = parts(a, "\n", &split);
            // Runs are 1-based character spans, and they are added only when the two fonts
            // actually differ. For "语文\n张三", split is 2 and the total length is 5. That gives the
            // runs {1,2} for the subject and {3,3}, which covers the newline and the teacher.
            if (split && (o.subjectFont != o.otherFont || o.subjectSize != o.otherSize)) {
                const int first = static_cast<int>(split);
                cell.runs.push_back({1, first, o.subjectFont, o.subjectSize, false});
                cell.runs.push_back({first + 1, static_cast<int>(text::utf8Length(cell.text)) - first, o.otherFont,
                                     o.otherSize, false});
            }
        } else if (!o.teachers && o.fixedNames && m.fixedActivity(object, slot) && m.gudinName(object, slot) != "无课") {
            cell.text = m.gudinName(object, slot);
        }
        return cell;
    }
    // With two lessons in the slot, there are no runs, so lessonFont's single font covers the
    // whole cell. If only one lesson is ticked, the text begins or ends with a bare newline. If
    // neither is ticked, the cell stays empty.
    const std::string first = parts(a, " ", nullptr), second = parts(h, " ", nullptr);
    if (!first.empty() || !second.empty())
        cell.text = first + "\n" + second;
    return cell;
}

// Counts only the teacher grid's first lesson in each slot, over slots 1 to slotCount. A second
// lesson in the same slot is not counted.
int teacherTotal(const TimetableModel& m, const engine::LessonGrids& g, const WholeOptions& o, int teacher)
{
    int n = 0;
    for (int s = 1; s <= m.slotCount(); ++s) {
        const int32_t d = g.Renke_T(teacher, s);
        n += d >= 0 && ticked(o, m.RenkeKe[at(d)]) ? 1 : 0;
    }
    return n;
}

namespace {

// Shapes 1 and 2 are one table turned: header line i (1 day, 2 part of day, 3 period, from 4 the
// objects) and slot line j (1 the object names, from 2 the slot columns).
struct Turned {
    // The two shapes are one layout turned. With rows, header line i becomes row i+2 below the two
    // title rows, and slot line j becomes column j. Without rows, the two swap, and the objects
    // run across the columns.
    bool rows;  // shape 1
    int row(int i, int j) const { return rows ? i + 2 : j + 2; }
    int col(int i, int j) const { return rows ? j : i; }
    CellRange range(int i1, int j1, int i2, int j2) const
    {
        const int r1 = row(i1, j1), r2 = row(i2, j2), c1 = col(i1, j1), c2 = col(i2, j2);
        // The corners are sorted because turning can swap which end is the top-left.
        return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    }
};

void frameLines(Sheet& sh, const CellRange& r)
{
    sh.setBorders(r, Line::Thin);
    sh.borderAround(r, Line::Medium);
}

void turnedSheet(Sheet& sh, const TimetableModel& m, const engine::LessonGrids& g, const PublicTimes& pt,
                 const WholeOptions& o)
{
    // A day takes P + N slot lines, where N is the number of public times. The totals line and
    // column appear only on a teacher sheet outside template mode.
    const Turned t{o.shape == WholeShape::ObjectRows};
    const int D = m.theDay, P = m.periodsPerDay();
    int N = 0;
    for (int k = 0; k <= P; ++k)
        N += hasPublic(pt, k) ? 1 : 0;
    const int O = static_cast<int>(o.objects.size());
    const int perDay = P + N;
    const bool totals = o.teachers && !o.templateMode;
    const int lastJ = 1 + D * perDay + (totals ? 1 : 0);
    const int lastI = 3 + O + (totals ? 1 : 0);
    const bool a4 = o.paper == "A4";

    // Slot line of each period and public time within a day.
    std::vector<int> periodAt(at(P + 1), 0), publicAt(at(P + 1), 0);
    {
        // Gives each period and public time its offset within a day. With P=2 and public times at
        // k=0 and k=1, the offsets come out as public 0 → 0, period 1 → 1, public 1 → 2 and period
        // 2 → 3. publicAt stores each offset plus one, and publicJ subtracts that one back.
        int j = 0;
        for (int k = 0; k <= P; ++k) {
            if (k >= 1)
                periodAt[at(k)] = j++;
            if (hasPublic(pt, k))
                publicAt[at(k)] = ++j;  // 1-based so that 0 means none
        }
    }
    auto periodJ = [&](int day, int k) { return (day - 1) * perDay + 2 + periodAt[at(k)]; };
    auto publicJ = [&](int day, int k) { return (day - 1) * perDay + 2 + publicAt[at(k)] - 1; };

    // Title and subtitle across the table.
    const int lastRow = t.rows ? lastI + 2 : lastJ + 2;
    const int lastCol = t.rows ? lastJ : lastI;
    // Sets size 10 on everything below the title first, so that the later size 8 on public times
    // and on lesson cells overrides it.
    sh.setFont({2, 1, std::max(lastRow, 2), lastCol}, {}, 10);
    sh.merge({1, 1, 1, lastCol});
    sh.setText(1, 1, o.templateMode ? kTemplateTitle : o.teachers ? "总任课表" : "总课程表");
    sh.setFont({1, 1, 1, lastCol}, o.titleFont, 20);
    sh.setAlign({1, 1, 1, lastCol}, HAlign::Center, VAlign::Center);
    sh.setRowHeight(1, 25.5);
    sh.setRowHeight(2, 25);
    sh.setText(2, 1, o.templateMode ? kTemplateNote : o.subtitle);
    // In the column shape, row 3 holds the object names, so it is made tall enough for them.
    if (!t.rows)
        sh.setRowHeight(3, 67.5);

    // Corner.
    const CellRange corner = t.range(1, 1, 3, 1);
    sh.merge(corner);
    sh.setText(corner.top, corner.left,
               t.rows ? (o.teachers ? "任　 时\n　 程  间\n教师" : "课　 时\n　 程  间\n班级")
                      : (o.teachers ? " 任   教\n      师\n   程\n\n时间" : " 课   班\n      级\n   程\n\n时间"));
    sh.setWrap(corner);
    sh.setAlign(corner, HAlign::Left, VAlign::Center);
    sh.addLine(corner, sheets::Diagonal::Down);

    // Days, parts of the day, periods.
    for (int d = 1; d <= D && perDay > 0; ++d) {
        const int j0 = (d - 1) * perDay + 2;
        sh.merge(t.range(1, j0, 1, j0 + perDay - 1));
        sh.setText(t.row(1, j0), t.col(1, j0), views::dayName(m, d));
        for (int part = 1; part <= 3; ++part) {
            const int count = part == 1 ? m.mor : part == 2 ? m.aft : m.nig;
            if (count == 0)
                continue;
            const int firstK = part == 1 ? 1 : part == 2 ? m.mor + 1 : m.mor + m.aft + 1;
            int first = periodJ(d, firstK), last = periodJ(d, firstK + count - 1);
            // Public times inside or just before the block belong to it, as on the timetable.
            for (int k = 0; k <= P; ++k) {
                if (!publicAt[at(k)])
                    continue;
                // A public time at k goes with the part containing period k+1. So with mor=4, a
                // break after period 4 is merged into the afternoon heading. A break at k=0 goes
                // with the morning.
                const int block = k < m.mor ? 1 : k <= m.mor + m.aft ? 2 : 3;
                if (block == part) {
                    first = std::min(first, publicJ(d, k));
                    last = std::max(last, publicJ(d, k));
                }
            }
            sh.merge(t.range(2, first, 2, last));
            sh.setText(t.row(2, first), t.col(2, first), part == 1 ? "上午" : part == 2 ? "下午" : "晚习");
        }
        for (int k = 1; k <= P; ++k) {
            const int j = periodJ(d, k);
            sh.setText(t.row(3, j), t.col(3, j), wholePeriodLabel(m.JieName[at(k)], o.templateMode));
        }
        for (int k = 0; k <= P; ++k) {
            // Each public time's column is merged down through every object. When there are no
            // objects, the merge is skipped because the range would be inverted.
            if (!publicAt[at(k)] || O == 0)
                continue;
            const int j = publicJ(d, k);
            const CellRange area = t.range(4, j, 3 + O, j);
            sh.merge(area);
            sh.setText(area.top, area.left, pt[at(k)]->name);
            sh.setFont(area, {}, 8);
            if (t.rows) {
                sh.setVerticalText(area);
                sh.setAlign(area, HAlign::Center, VAlign::Distributed);
            } else {
                sh.setAlign(area, HAlign::Center, VAlign::Center);
            }
        }
    }

    // Sizes.
    const double width = a4 ? 87 : 145;
    if (t.rows) {
        sh.setColumnWidth(1, 8);
        // The width is shared so that a public time's column is half a period's column. With A3
        // (145), P=8, N=2 and D=5, the sum is 145/(9×5) − 0.1 ≈ 3.12 per period and ≈ 1.56 per
        // break.
        const float per = static_cast<float>(width / ((P + N / 2.0) * std::max(D, 1)) - 0.1);
        for (int d = 1; d <= D; ++d) {
            for (int k = 1; k <= P; ++k)
                sh.setColumnWidth(periodJ(d, k), per);
            for (int k = 0; k <= P; ++k)
                if (publicAt[at(k)])
                    sh.setColumnWidth(publicJ(d, k), per / 2);
        }
    } else {
        for (int c = 1; c <= 3; ++c)
            sh.setColumnWidth(c, 2);
        // Each object column is at least 2 wide on A4 and 3 on A3, however many objects share the
        // width.
        const float per = static_cast<float>(width / std::max(O, 1) - 0.1);
        for (int i = 4; i <= 3 + O; ++i)
            sh.setColumnWidth(i, std::max<double>(per, a4 ? 2 : 3));
    }

    // Objects and lessons.
    for (int n = 0; n < O; ++n) {
        const int id = o.objects[at(n)];
        const int i = 4 + n;
        sh.setText(t.row(i, 1), t.col(i, 1),
                   o.teachers ? views::nameOf(m.TeaName, id) : views::nameOf(m.BanName, id));
        for (int d = 1; d <= D; ++d)
            for (int k = 1; k <= P; ++k) {
                const ExportCell cell = wholeCell(m, g, o, id, m.slotOfOrdinal(d, k));
                // Empty cells keep the sheet's size 10 font and get no fitting.
                if (cell.text.empty())
                    continue;
                const int r = t.row(i, periodJ(d, k)), c = t.col(i, periodJ(d, k));
                sh.setText(r, c, cell.text);
                lessonFont(sh, r, c, cell, o);
            }
    }

    if (totals) {
        const int jTotal = lastJ, iTotal = lastI;
        sh.setText(t.row(1, jTotal), t.col(1, jTotal), t.rows ? "节数\n合计" : "节数合计");
        sh.merge(t.range(1, jTotal, 3, jTotal));
        sh.setWrap(t.range(1, jTotal, 3, jTotal));
        sh.setText(t.row(iTotal, 1), t.col(iTotal, 1), "合计");
        // The grand total is the sum of the per-teacher totals. Each per-slot count covers only
        // the listed teachers, their first lessons and ticked subjects.
        long grand = 0;
        for (int n = 0; n < O; ++n) {
            const int total = teacherTotal(m, g, o, o.objects[at(n)]);
            grand += total;
            sh.setNumber(t.row(4 + n, jTotal), t.col(4 + n, jTotal), total);
        }
        for (int d = 1; d <= D; ++d)
            for (int k = 1; k <= P; ++k) {
                const int s = m.slotOfOrdinal(d, k);
                int busy = 0;
                for (int id : o.objects) {
                    const int32_t dm = g.Renke_T(id, s);
                    busy += dm >= 0 && ticked(o, m.RenkeKe[at(dm)]) ? 1 : 0;
                }
                sh.setNumber(t.row(iTotal, periodJ(d, k)), t.col(iTotal, periodJ(d, k)), busy);
            }
        sh.setNumber(t.row(iTotal, jTotal), t.col(iTotal, jTotal), static_cast<double>(grand));
    }

    // Lines: the header band and the name line framed, thin lines inside.
    const CellRange all = t.range(1, 1, lastI, lastJ);
    sh.setAlign(t.range(1, 2, 3, lastJ), HAlign::Center, VAlign::Center);
    if (O > 0)
        sh.setAlign(t.range(4, 1, lastI, lastJ), HAlign::Center, VAlign::Center);
    sh.setBorders(all, Line::Thin);
    sh.borderAround(all, Line::Medium);
    // Double lines frame the three header lines and the name line. The per-day loop below then
    // adds a medium frame around each day's whole band of columns or rows.
    sh.borderAround(t.range(1, 1, 3, lastJ), Line::Double);
    sh.borderAround(t.range(1, 1, lastI, 1), Line::Double);
    for (int d = 1; d <= D && perDay > 0; ++d) {
        const int j0 = (d - 1) * perDay + 2;
        frameLines(sh, t.range(1, j0, 1, j0 + perDay - 1));
        sh.borderAround(t.range(1, j0, lastI, j0 + perDay - 1), Line::Medium);
    }
}

// Four blocks a band, the sheet fitted to the paper's width: a new page before each band that
// would not fit under the last, so that no block is cut by a page's end. The scale is estimated
// from the narrowest a column is drawn; a wider drawing only leaves more room below.
void breakBetweenBands(Sheet& sh, int bandRows, int bands)
{
    // Page sizes are in points for landscape. Margins are stored in inches, which is why they are
    // multiplied back by 72.
    sheets::PageSetup& p = sh.page();
    const bool a3 = p.paper == sheets::Paper::A3;
    const double pageWidth = a3 ? 1190.55 : 841.89, pageHeight = a3 ? 841.89 : 595.28;  // landscape
    const double printWidth = pageWidth - 72 * (p.left + p.right), printHeight = pageHeight - 72 * (p.top + p.bottom);
    double width = 0;
    for (int c = 1; c <= sh.lastColumn(); ++c)
        width += sheets::columnPoints(sh.columnWidth(c));
    const double scale = std::min(1.0, printWidth / std::max(width, 1.0));
    double bandHeight = 0;
    for (int r = 1; r <= bandRows; ++r)
        bandHeight += sheets::rowPoints(sh.rowHeight(r));
    // Takes the whole bands that fit on a printed page, at least one. If the band rows total 330
    // points and the scale is 0.8, three bands fit on a page with a printable height of 800. The
    // breaks then fall before rows 34, 67 and so on (band × rows + 1).
    const int perPage = std::max(1, static_cast<int>(printHeight / (bandHeight * scale)));
    for (int band = perPage; band < bands; band += perPage)
        p.rowBreaks.push_back(band * bandRows + 1);
}

void blocksSheet(Sheet& sh, const TimetableModel& m, const engine::LessonGrids& g, const WholeOptions& o)
{
    const int D = m.theDay, P = m.periodsPerDay();
    const int O = static_cast<int>(o.objects.size());
    // Each block is D+2 columns wide (names, days, then a gap) and P+3 rows tall (name, header,
    // periods, gap), four blocks to a band. The rows are sized for O/4+1 bands, which is one band
    // more than needed when O is a multiple of four.
    const int rows = (O / 4 + 1) * (P + 3), cols = 4 * D + 8;
    for (int c = 1; c <= cols; ++c)
        sh.setColumnWidth(c, 7);
    for (int r = 1; r <= rows; ++r)
        sh.setRowHeight(r, 30);
    for (int n = 0; n < O; ++n) {
        const int id = o.objects[at(n)];
        const int r0 = (n / 4) * (P + 3) + 1, c0 = (n % 4) * (D + 2) + 1;
        const CellRange block{r0, c0, r0 + P + 1, c0 + D};
        sh.setAlign(block, HAlign::Center, VAlign::Center);
        sh.setText(r0, c0, o.teachers ? views::nameOf(m.TeaName, id) : views::nameOf(m.BanName, id));
        sh.setAlign({r0, c0, r0, c0}, HAlign::Left, VAlign::Center);
        sh.setText(r0 + 1, c0, " 　星期\n 节");
        sh.setAlign({r0 + 1, c0, r0 + 1, c0}, HAlign::Left, VAlign::Center);
        sh.setWrap({r0 + 1, c0, r0 + 1, c0});
        sh.addLine({r0 + 1, c0, r0 + 1, c0}, sheets::Diagonal::Down);
        for (int d = 1; d <= D; ++d)
            sh.setText(r0 + 1, c0 + d, views::dayName(m, d));
        for (int k = 1; k <= P; ++k) {
            // Blocks show the stored period names in full and have no public-time lines.
            sh.setText(r0 + 1 + k, c0, m.JieName[at(k)]);
            for (int d = 1; d <= D; ++d) {
                const ExportCell cell = wholeCell(m, g, o, id, m.slotOfOrdinal(d, k));
                if (cell.text.empty())
                    continue;
                sh.setText(r0 + 1 + k, c0 + d, cell.text);
                lessonFont(sh, r0 + 1 + k, c0 + d, cell, o);
            }
        }
        const CellRange grid{r0 + 1, c0, r0 + P + 1, c0 + D};
        sh.setBorders(grid, Line::Hair);
        sh.borderAround(grid, Line::Double);
        // The double frames around the header-through-morning rows and the
        // header-through-afternoon rows draw the lines that end the morning and the afternoon.
        if (m.mor > 0)
            sh.borderAround({r0 + 1, c0, r0 + 1 + m.mor, c0 + D}, Line::Double);
        if (m.aft > 0)
            sh.borderAround({r0 + 1, c0, r0 + 1 + m.mor + m.aft, c0 + D}, Line::Double);
    }
}

}  // namespace

sheets::Workbook wholeSchoolBook(const TimetableModel& m, const engine::LessonGrids& g, const PublicTimes& pt,
                                 const WholeOptions& options)
{
    // Template options always give the row shape, so the template never uses blocks. Its book is
    // returned before any page setup, leaving paper, margins and breaks at the workbook's
    // defaults.
    const WholeOptions o = effective(options);
    sheets::Workbook book;
    Sheet& sh = book.addSheet(o.templateMode ? kTemplateTitle : o.teachers ? "总任课表" : "总课程表");
    if (o.shape == WholeShape::Blocks)
        blocksSheet(sh, m, g, o);
    else
        turnedSheet(sh, m, g, pt, o);
    if (o.templateMode)
        return book;
    sheets::PageSetup& p = sh.page();
    p.paper = o.paper == "A4" ? sheets::Paper::A4 : sheets::Paper::A3;
    p.orientation = sheets::Orientation::Landscape;
    p.centerHorizontally = true;
    if (o.shape == WholeShape::Blocks)
        setMargins(p, 14.35, 20.52, 18.85);
    else
        setMargins(p, 28.35, 42.52, 36.85);
    // Column padding makes many narrow columns (or four blocks of a six-day week) wider than the
    // paper; one page wide keeps every row whole.
    p.fitToPageWidth = true;
    // Must run after the paper and margins are set, because breakBetweenBands reads them to size
    // the printed page. The band count is the number of objects divided by four, rounded up.
    if (o.shape == WholeShape::Blocks)
        breakBetweenBands(sh, m.periodsPerDay() + 3, static_cast<int>(o.objects.size() + 3) / 4);
    return book;
}

sheets::Workbook wholeTemplateBook(store::Database& db, bool withLessons)
{
    TimetableModel m;
    engine::loadBaseData(db, m);
    engine::LoadKechenMin(db, m);
    const PublicTimes pt = loadPublicTimes(db, m.periodsPerDay());
    // Starts from the stored print settings with an empty title font. Template mode then overrides
    // the sheet's shape and its cell options, and every class is listed in class-list order.
    WholeOptions o = wholeOptions(loadPrintSettings(db), {}, dates::today());
    o.templateMode = true;
    o.withLessons = withLessons;
    o.teachers = false;
    for (const TableTarget& t : allTargets(m, views::TimetableKind::Class))
        o.objects.push_back(t.id);
    return wholeSchoolBook(m, m.grids(), pt, o);
}

}  // namespace qv::exporting
