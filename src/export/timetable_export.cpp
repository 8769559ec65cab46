/*
 * Builds spreadsheet workbooks of printable timetables, and reads and writes the print and
 * public-time settings they use. tableOptions and wholeOptions turn stored PrintSettings into
 * layout options. timetableWorkbook feeds targets, usually from allTargets, one by one into a
 * TimetableBook, then calls finish. The book opens sheets to suit the chosen paper and lays out
 * each table in fill: it first places the periods and public times in rows or columns, then draws
 * the frame, then writes each lesson from tableCell. distributionBook writes the distribution view
 * as a flat sheet.
 */
#include "export/timetable_export.h"

#include "sheets/text_fit.h"

#include "store/database.h"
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

// Points to inches, as the page setup takes them: 36 points gives 0.5.
double points(double pt) { return pt / 72.0; }  // page margins are kept in inches

// Counts UTF-8 characters, not bytes, because font runs and sheet-name limits are measured in
// characters.
int chars(const std::string& s) { return static_cast<int>(text::utf8Length(s)); }

// Compares whole UTF-8 characters against the drop list, so multi-byte characters such as the
// ideographic space are removed intact.
std::string stripped(const std::string& s, std::initializer_list<std::string_view> drop)
{
    std::string out;
    for (auto ch : text::utf8Chars(s))
        if (std::find(drop.begin(), drop.end(), ch) == drop.end())
            out += ch;
    return out;
}

// Drops only '\n', so a two-line first lesson can be collapsed onto one line before a second
// lesson is appended below it.
std::string noBreaks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '\n')
            out += c;
    return out;
}

// Block of a period column and of a public time: 1 morning, 2 afternoon, 3 evening. Public time M
// opens the afternoon.
int periodBlock(const TimetableModel& m, int k) { return k <= m.mor ? 1 : k <= m.mor + m.aft ? 2 : 3; }
// With mor=4 and aft=3, periods 1–4 are morning and 5–7 afternoon; public time 4, which sits after
// period 4, already counts as afternoon.
int publicBlock(const TimetableModel& m, int k) { return k < m.mor ? 1 : k <= m.mor + m.aft ? 2 : 3; }

// Out-of-range indices read as "no public time", so a short vector is harmless.
bool hasPublic(const PublicTimes& pt, int k) { return at(k) < pt.size() && pt[at(k)].has_value(); }

int publicCount(const PublicTimes& pt, int periods)
{
    // Counts index 0 too, which is a public time placed before period 1.
    int n = 0;
    for (int k = 0; k <= periods; ++k)
        n += hasPublic(pt, k) ? 1 : 0;
    return n;
}

std::string defaultPeriodName(int k) { return "第" + std::to_string(k) + "节"; }

// Empty text writes nothing, so the cell stays unset rather than holding an empty string.
void put(Sheet& sh, int r, int c, const std::string& text)
{
    if (!text.empty())
        sh.setText(r, c, text);
}

void frame(Sheet& sh, const CellRange& r)
{
    // The thin grid goes first and the medium outline after it, so the outer edge ends up medium.
    sh.setBorders(r, Line::Thin);
    sh.borderAround(r, Line::Medium);
}

void fontRuns(ExportCell& cell, size_t subjectChars, const TableOptions& o)
{
    // Runs are only needed when subject and other text differ in font or size.
    if (o.subjectFont == o.otherFont && o.subjectSize == o.otherSize)
        return;
    // Runs are 1-based character positions. With a 2-character subject in a 7-character text, the
    // runs are {1,2} and {3,5}; the line break counts in the second run.
    const int first = static_cast<int>(subjectChars);
    cell.runs.push_back({1, first, o.subjectFont, o.subjectSize, false});
    cell.runs.push_back({first + 1, chars(cell.text) - first, o.otherFont, o.otherSize, false});
}

// The classes of a merged group as a teacher table lists them: ";" between, the grade and class
// words and blanks left out.
std::string groupClasses(const TimetableModel& m, int32_t d)
{
    // Each member is joined with a trailing ';' before stripping, because the separator must
    // survive the stripping of grade and class words.
    std::string list;
    for (int32_t member : m.groupDemands(m.RenkeHeban[at(d)]))
        list += views::nameOf(m.BanName, m.RenkeBan[at(member)]) + ";";
    // For example, "一年级1班;一年级2班;" becomes "一1;一2;", and the trailing ';' is then cut.
    list = stripped(list, {"年", "级", "班", " ", "\u3000"});
    if (!list.empty() && list.back() == ';')
        list.pop_back();
    return list;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------------------

PublicTimes loadPublicTimes(store::Database& db, int periodsPerDay)
{
    // One entry per index 0..periodsPerDay; a negative period count still yields one slot, for
    // index 0.
    PublicTimes pt(at(std::max(periodsPerDay, 0) + 1));
    auto st = db.prepare("select beforjie, timestr, timetxt from publictimebd order by rowid");
    while (st.step()) {
        const auto k = st.getInt(0);
        // Rows outside 0..periodsPerDay are ignored, and for a repeated index the first row by
        // rowid wins.
        if (k < 0 || k > periodsPerDay || pt[at(static_cast<int>(k))])
            continue;
        pt[at(static_cast<int>(k))] = PublicTime{st.getText(1), st.getText(2)};
    }
    return pt;
}

PrintSettings loadPrintSettings(store::Database& db)
{
    // With no settings row, the defaults of PrintSettings are returned and hasRow stays false; the
    // option builders use hasRow to tell the two cases apart.
    PrintSettings s;
    auto st = db.prepare("select FontName1, FontSize1, FontName2, FontSize2, Paper, TimeHead, BottomText, "
                         "FontNameAll1, FontSizeAll1, FontNameAll2, FontSizeAll2, PaperAll from PrintSetting limit 1");
    if (!st.step())
        return s;
    s.hasRow = true;
    // A stored size is accepted only from 1 to 409; zero, null or anything larger keeps the
    // default.
    auto size = [&](int col, int fallback) {
        const auto v = st.getInt(col);
        return v > 0 && v < 410 ? static_cast<int>(v) : fallback;
    };
    s.fontName1 = st.getText(0);
    s.fontSize1 = size(1, s.fontSize1);
    s.fontName2 = st.getText(2);
    s.fontSize2 = size(3, s.fontSize2);
    s.paper = st.getText(4);
    s.timeHead = st.getText(5);
    s.bottomText = st.getText(6);
    s.fontNameAll1 = st.getText(7);
    s.fontSizeAll1 = size(8, s.fontSizeAll1);
    s.fontNameAll2 = st.getText(9);
    s.fontSizeAll2 = size(10, s.fontSizeAll2);
    // Any stored value other than "A4" leaves the default paperAll.
    if (st.getText(11) == "A4")
        s.paperAll = "A4";
    return s;
}

void savePrintSettings(store::Database& db, const PrintSettings& s)
{
    // The insert and all updates run in one transaction. If the table is empty, a row is first
    // inserted, so the unconditional updates have a row to change.
    store::Transaction tx(db);
    if (!db.hasRow("select 1 from PrintSetting"))
        db.exec("insert into PrintSetting(FontSize1) values(null)");
    // There is no where clause, so every row of PrintSetting receives the values. PaperAll is
    // narrowed to "A4" or "A3".
    db.exec("update PrintSetting set FontName1=?, FontSize1=?, FontName2=?, FontSize2=?, Paper=?, FontNameAll1=?, "
            "FontSizeAll1=?, FontNameAll2=?, FontSizeAll2=?, PaperAll=?",
            s.fontName1, s.fontSize1, s.fontName2, s.fontSize2, s.paper, s.fontNameAll1, s.fontSizeAll1,
            s.fontNameAll2, s.fontSizeAll2, s.paperAll == "A4" ? "A4" : "A3");
    // A heading or bottom text of 256 characters or more is not written, and the stored value
    // stays as it was.
    if (text::utf8Length(s.timeHead) < 256)
        db.exec("update PrintSetting set TimeHead=?", s.timeHead);
    if (text::utf8Length(s.bottomText) < 256)
        db.exec("update PrintSetting set BottomText=?", s.bottomText);
    tx.commit();
}

std::string schoolYearText(dates::Date today)
{
    const int year = static_cast<int>(today.year());
    // Months 1–6 of year Y belong to the second term of the Y-1 to Y year; months 7–12 open the Y
    // to Y+1 year.
    if (static_cast<unsigned>(today.month()) <= 6)
        return std::to_string(year - 1) + "至" + std::to_string(year) + "学年度第二学期";
    return std::to_string(year) + "至" + std::to_string(year + 1) + "学年度第一学期";
}

const std::vector<Paper>& papers()
{
    using sheets::Orientation;
    // The first entry is the fallback in paperOf; tablesPerSheet (1 or 2) decides how
    // TimetableBook fills and pads sheets.
    static const std::vector<Paper> list{
        {"A4", "纸张：A4横向", sheets::Paper::A4, Orientation::Landscape, 1, true},
        {"A4L", "纸张：A4纵向一页内印两个表", sheets::Paper::A4, Orientation::Portrait, 2, true},
        {"A5", "纸张：A5横向（A5纸为A4纸的一半）", sheets::Paper::A5, Orientation::Landscape, 1, true},
        {"A42", "纸张：A4纵向", sheets::Paper::A4, Orientation::Portrait, 1, false},
        {"A4L2", "纸张：A4横向一页内印两个表", sheets::Paper::A4, Orientation::Landscape, 2, false},
        {"A52", "纸张：A4纵向（A5纸为A4纸的一半）", sheets::Paper::A5, Orientation::Portrait, 1, false},
    };
    return list;
}

const Paper& paperOf(const std::string& code)
{
    for (const Paper& p : papers())
        if (code == p.code)
            return p;
    // An unknown or empty code falls back to the first paper.
    return papers().front();
}

bool hasTimes(const TimetableModel& m, const PublicTimes& pt)
{
    // Index 0 is checked too, so a time on public time 0 alone is enough to turn the time row or
    // column on.
    for (int k = 0; k <= m.periodsPerDay(); ++k)
        if (!m.TimeStr[at(k)].empty() || (hasPublic(pt, k) && !pt[at(k)]->time.empty()))
            return true;
    return false;
}

bool validSheetName(const std::string& name)
{
    const size_t n = text::utf8Length(name);
    if (n == 0 || n > 31 || name.front() == '\'' || name.back() == '\'')
        return false;
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

// ---- Cells ------------------------------------------------------------------------------------

std::string teacherLessonCount(const TimetableModel& m, const engine::LessonGrids& g, int teacher)
{
    // The total is counted in tenths of a lesson. A slot with a lesson and no second entry counts
    // 10; a shared slot counts 5 for each half.
    long units = 0;
    for (int s = 1; s <= m.slotCount(); ++s) {
        if (g.Renke_T(teacher, s) >= 0)
            units += g.Renke_T2(teacher, s) == engine::kEmptyCell ? 10 : 5;
        if (g.Renke_T2(teacher, s) >= 0)
            units += 5;
    }
    // Units are always a multiple of 5, so the text is a whole number or ends in ".5": 75 units
    // gives "7.5".
    return std::to_string(units / 10) + (units % 10 ? "." + std::to_string(units % 10) : "");
}

std::string tableName(const TimetableModel& m, const engine::LessonGrids& g, const TableOptions& o, TableTarget t)
{
    switch (t.kind) {
    case TimetableKind::Class: return views::nameOf(m.BanName, t.id);
    case TimetableKind::Teacher: {
        std::string name = views::nameOf(m.TeaName, t.id);
        if (o.teacherCounts)
            name += "(" + teacherLessonCount(m, g, t.id) + "节)";
        return name;
    }
    // An unknown room id gives an empty name.
    case TimetableKind::Room: return at(t.id) < m.Rooms.size() ? m.Rooms[at(t.id)].roomname : std::string();
    }
    return {};
}

// Three classes or more in a room no longer fit a printed cell a line each; one or two keep theirs.
std::string roomCellLines(const std::string& text, bool subjectAndClass)
{
    // Splits on '\n'. An empty text yields a single empty line and is returned unchanged.
    std::vector<std::string> lines;
    for (size_t from = 0; from <= text.size();) {
        const size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }
    if (lines.size() < 3)
        return text;
    std::vector<std::pair<std::string, std::string>> groups;  // subject, its classes
    for (const std::string& line : lines) {
        // Only when both subject and class are shown is a line split at its last blank; otherwise
        // the whole line counts as the class.
        const size_t blank = subjectAndClass ? line.rfind(' ') : std::string::npos;
        const std::string subject = blank == std::string::npos ? std::string() : line.substr(0, blank);
        std::string cls = blank == std::string::npos ? line : line.substr(blank + 1);
        // Drops a trailing 班, which is 3 bytes in UTF-8, unless the name is nothing but that
        // suffix.
        if (cls.size() > 3 && cls.compare(cls.size() - 3, 3, "班") == 0)
            cls.resize(cls.size() - 3);
        // Only neighbouring lines merge. "数学 1班", "数学 2班", "语文 3班" becomes "数学\n1、2\n语文\n3";
        // without subjects, all the classes end up on one line: "1、2、3".
        if (groups.empty() || groups.back().first != subject)
            groups.emplace_back(subject, cls);
        else
            groups.back().second += "、" + cls;
    }
    std::string out;
    for (const auto& [subject, classes] : groups)
        out += (out.empty() ? "" : "\n") + (subject.empty() ? classes : subject + "\n" + classes);
    return out;
}

ExportCell tableCell(const TimetableModel& m, const engine::LessonGrids& g, const TableOptions& o, TableTarget t,
                     int slot)
{
    ExportCell cell;
    // A room cell comes whole from the view's text and is only condensed here, so it never gets
    // font runs.
    if (t.kind == TimetableKind::Room) {
        cell.text = roomCellLines(views::roomCellText(m, g, t.id, slot, {o.showSubject, o.showOther}),
                                  o.showSubject && o.showOther);
        return cell;
    }
    const bool isClass = t.kind == TimetableKind::Class;
    // a is the slot's main entry and h the second one; non-negative values index the Renke arrays.
    const int32_t a = isClass ? g.Renke_B(t.id, slot) : g.Renke_T(t.id, slot);
    const int32_t h = isClass ? g.Renke_B2(t.id, slot) : g.Renke_T2(t.id, slot);
    auto subject = [&](int32_t d) { return views::nameOf(m.KemuName, m.RenkeKe[at(d)]); };
    auto other = [&](int32_t d) {
        return isClass ? views::nameOf(m.TeaName, m.RenkeTea[at(d)]) : views::nameOf(m.BanName, m.RenkeBan[at(d)]);
    };
    if (a >= 0) {
        const std::string k = subject(a);
        // A teacher's merged lesson lists every class of the group in place of one class, and so
        // gets no "(合)" mark.
        if (!isClass && o.showOther && m.merged(a)) {
            const std::string list = groupClasses(m, a);
            cell.text = o.showSubject ? k + "\n" + list : list;
        } else {
            if (o.showSubject && o.showOther)
                cell.text = k + "\n(" + other(a) + ")";
            else
                cell.text = o.showSubject ? k : o.showOther ? other(a) : std::string();
            if (m.merged(a))
                cell.text += "(合)";
        }
        // Run lengths come from the subject alone, so the subject keeps its own font and the rest
        // of the text takes the other font.
        if (o.showSubject && o.showOther)
            fontRuns(cell, text::utf8Length(k), o);
    } else if (a == engine::kEmptyCell && isClass && m.fixedActivity(t.id, slot)) {
        const std::string& name = m.gudinName(t.id, slot);
        if (name != "无课")
            cell.text = name;
    }
    if (h >= 0) {
        std::string second = o.showSubject && o.showOther ? subject(h) + "(" + other(h) + ")"
                             : o.showSubject               ? subject(h)
                             : o.showOther                 ? other(h)
                                                           : std::string();
        // The first entry is flattened to one line with the second below it. The old runs would no
        // longer match the characters, so they are cleared. With no first lesson, the text starts
        // with a bare line break.
        cell.text = noBreaks(cell.text) + "\n" + second;
        cell.runs.clear();
    } else if (h != engine::kEmptyCell) {
        cell.text = noBreaks(cell.text) + "\n";
        cell.runs.clear();
    }
    return cell;
}

std::vector<TableTarget> allTargets(const TimetableModel& m, TimetableKind kind)
{
    std::vector<TableTarget> out;
    if (kind == TimetableKind::Class) {
        // Classes come grade by grade, in each grade's own order. Teacher and room ids start at 1,
        // and room 0 is skipped; id 0 is kept for fill's blank template.
        for (size_t grade = 0; grade < m.JiName.size(); ++grade)
            for (int32_t c : m.classesOfGrade(static_cast<int>(grade)))
                out.push_back({kind, c});
    } else if (kind == TimetableKind::Teacher) {
        for (int t = 1; t <= m.TeaOldNum; ++t)
            out.push_back({kind, t});
    } else {
        for (size_t r = 1; r < m.Rooms.size(); ++r)
            out.push_back({kind, static_cast<int>(r)});
    }
    return out;
}

// ---- One table ------------------------------------------------------------------------------

namespace {

struct Offset {
    int row = 0, col = 0;
    // Table coordinates are 1-based; the offset shifts them to the second table's place on the
    // sheet.
    CellRange range(int top, int left, int bottom, int right) const
    {
        return {top + row, left + col, bottom + row, right + col};
    }
};

void titleCell(Sheet& sh, Offset at0, int lastCol, const TableOptions& o)
{
    const CellRange r = at0.range(1, 1, 1, lastCol);
    sh.merge(r);
    // The blank-padded heading gets size 30 within the first 8 characters, which also covers the
    // line break; a subtitle after it keeps size 12.
    const std::string title = o.subtitle.empty() ? "课　　程　　表" : "课　　程　　表\n" + o.subtitle;
    sh.setText(r.top, r.left, title);
    sh.setFont(r, o.titleFont, 12);
    sh.setWrap(r);
    sh.setAlign(r, HAlign::Center, VAlign::Center);
    sh.setRunFont(r.top, r.left, {1, std::min(8, chars(title)), o.titleFont, 30, false});
}

}  // namespace

TimetableBook::TimetableBook(const TimetableModel& m, const engine::LessonGrids& g, PublicTimes pt, TableOptions o)
    : m_(m), g_(g), pt_(std::move(pt)), o_(std::move(o)), paper_(paperOf(o_.paper))
{
    // The resize matches the public times to this model's period count, so indexing by period 0..P
    // is always in range; any entries that are added are empty.
    pt_.resize(at(m_.periodsPerDay() + 1));
}

void TimetableBook::newSheet()
{
    Sheet& sh = book_.addSheet();
    sheets::PageSetup& p = sh.page();
    p.paper = paper_.paper;
    p.orientation = paper_.orientation;
    p.fitToOnePage = true;
    // Two tables on one page double the margins: 62 points at the sides for day rows, 72 for
    // period rows, and 62 at top and bottom.
    const double f = paper_.tablesPerSheet == 2 ? 2 : 1;
    const bool dayRows = o_.shape == GridShape::DayRows;
    p.left = p.right = points((dayRows ? 31 : 36) * f);
    p.top = p.bottom = points(31 * f);
    p.header = p.footer = points(36);
    p.centerHorizontally = p.centerVertically = true;
    if (paper_.tablesPerSheet == 2)
        p.zoom = !dayRows && paper_.orientation == sheets::Orientation::Portrait ? 50 : 70;
    onSheet_ = 0;
}

void TimetableBook::add(TableTarget t)
{
    // A change of kind, for example from classes to teachers, starts a new sheet, so two kinds
    // never share a page.
    const bool restart = any_ && t.kind != lastKind_;
    if (!any_ || restart || onSheet_ >= paper_.tablesPerSheet)
        newSheet();
    any_ = true;
    lastKind_ = t.kind;
    Sheet& sh = book_.sheet(book_.sheetCount() - 1);
    ++onSheet_;
    fill(sh, onSheet_, t);
}

sheets::Workbook TimetableBook::finish()
{
    // The lower or right table of an odd last sheet stays an empty template.
    if (any_ && onSheet_ == 1 && paper_.tablesPerSheet == 2)
        fill(book_.sheet(book_.sheetCount() - 1), 2, TableTarget{lastKind_, 0});
    // The workbook is moved out, so finish is meant to be the last call on the book.
    return std::move(book_);
}

void TimetableBook::fill(Sheet& sh, int position, TableTarget t)
{
    const TimetableModel& m = m_;
    const int D = m.theDay, P = m.periodsPerDay(), N = publicCount(pt_, P);
    const bool dayRows = o_.shape == GridShape::DayRows;
    const bool large = paper_.large;
    // W is the width budget shared by the day or period columns, and H the height budget shared by
    // the day or period rows; the sizes depend on shape and paper size.
    const double W = dayRows ? (large ? 105 : 66) : (large ? 103 : 66);
    const double H = dayRows ? (large ? 260 : 600) : (large ? 380 : 650);
    // L is the last column. Day rows use column 1 for day names plus one column for each period
    // and public time. Period rows use columns 1–3 for block, period name and time, plus one
    // column per day.
    const int L = dayRows ? 1 + P + N : D + 3;

    // Rows (period rows) or columns (day rows) of periods and public times.
    std::vector<int> periodPos(at(P + 1), 0), publicPos(at(P + 1), 0);
    {
        // Each public time goes right after its period, and index 0 goes before period 1. With day
        // rows, P=3 and public times 0 and 2, the positions are public0 2, period1 3, period2 4,
        // public2 5, period3 6; 0 means absent.
        int pos = dayRows ? 2 : 4;
        for (int k = 0; k <= P; ++k) {
            if (k >= 1)
                periodPos[at(k)] = pos++;
            if (hasPublic(pt_, k))
                publicPos[at(k)] = pos++;
        }
    }
    // Day rows: title 1, name 2, header 3–5, days 6..D+5, bottom text D+6. Period rows: title 1,
    // name 2, header 3, entries 4..3+P+N, bottom text after them.
    const int bottomRow = dayRows ? D + 6 : 4 + P + N;

    Offset off;
    // The second table sits past a spacer row (portrait) or spacer column (landscape), which is
    // sized below.
    if (position == 2) {
        if (paper_.orientation == sheets::Orientation::Portrait)
            off.row = bottomRow + 1;
        else
            off.col = L + 1;
    }
    const bool blank = t.id == 0;
    const std::string name = blank ? std::string() : tableName(m, g_, o_, t);

    // The layout; the same for both positions, so it is drawn afresh at the offset.
    const std::string& areaFont = o_.showSubject ? o_.subjectFont : o_.otherFont;
    const double areaSize = o_.showSubject ? o_.subjectSize : o_.otherSize;
    const int lastAreaRow = dayRows ? D + 5 : bottomRow - 1;

    sh.setFont(off.range(1, 1, bottomRow, L), {}, 12);
    titleCell(sh, off, L, o_);
    sh.setRowHeight(off.row + 1, 54);
    sh.setRowHeight(off.row + 2, 25);
    put(sh, off.row + 2, off.col + L, name);
    sh.setAlign(off.range(2, L, 2, L), HAlign::Right, VAlign::Center);
    sh.setAlign(off.range(2, 1, 2, 1), HAlign::Left, VAlign::Center);
    sh.setAlign(off.range(3, 1, lastAreaRow, L), HAlign::Center, VAlign::Center);
    auto blockCaption = [&](int b) {
        static const char* day[] = {"", "上　　午", "下　　午", "晚　　习"};
        static const char* col[] = {"", "上\n\n午", "下\n\n午", "晚\n\n习"};
        return std::string(dayRows ? day[b] : col[b]);
    };
    auto blockHasPeriods = [&](int b) { return b == 1 ? m.mor > 0 : b == 2 ? m.aft > 0 : m.nig > 0; };
    // Returns the first and last position of a block's periods and public times, or {0,0} when it
    // has none.
    auto blockSpan = [&](int b) {
        int first = 0, last = 0;
        for (int k = 0; k <= P; ++k)
            for (int pos : {k >= 1 && periodBlock(m, k) == b ? periodPos[at(k)] : 0,
                            publicPos[at(k)] && publicBlock(m, k) == b ? publicPos[at(k)] : 0})
                if (pos) {
                    first = first ? std::min(first, pos) : pos;
                    last = std::max(last, pos);
                }
        return std::pair{first, last};
    };

    if (dayRows) {
        // Public columns get half a period's width. With a large paper, P=8 and N=2: 105/9
        // truncates to 11, and public columns are 5.5 wide.
        const int periodWidth = static_cast<int>(W / (P + N / 2.0));
        sh.setColumnWidth(off.col + 1, 10);
        for (int r = 3; r <= 5; ++r)
            sh.setRowHeight(off.row + r, 25);
        const CellRange corner = off.range(3, 1, 5, 1);
        sh.merge(corner);
        sh.setText(corner.top, corner.left, "      时\n 课    间\n   程\n\n 星期");
        sh.setAlign(corner, HAlign::Left, VAlign::Center);
        sh.setWrap(corner);
        sh.addLine(corner, sheets::Diagonal::Down);
        sh.setFont(off.range(2, 2, 5, L), o_.subjectFont, 12);
        for (int b = 1; b <= 3; ++b) {
            const auto [first, last] = blockSpan(b);
            if (!first)
                continue;
            // A block holding only public times, with none of its own periods, is framed but gets
            // no caption.
            if (blockHasPeriods(b)) {
                sh.merge(off.range(3, first, 3, last));
                sh.setText(off.row + 3, off.col + first, blockCaption(b));
            }
            frame(sh, off.range(3, first, D + 5, last));
        }
        for (int k = 1; k <= P; ++k) {
            const int c = periodPos[at(k)];
            sh.setColumnWidth(off.col + c, periodWidth);
            put(sh, off.row + 4, off.col + c, m.JieName[at(k)].empty() ? defaultPeriodName(k) : m.JieName[at(k)]);
            if (o_.showTimes) {
                put(sh, off.row + 5, off.col + c, m.TimeStr[at(k)]);
                sh.setShrink(off.range(5, c, 5, c));
            } else {
                // With no times, the period name fills both header rows.
                sh.merge(off.range(4, c, 5, c));
            }
        }
        for (int k = 0; k <= P; ++k) {
            const int c = publicPos[at(k)];
            if (!c)
                continue;
            sh.setColumnWidth(off.col + c, periodWidth / 2.0);
            CellRange nameArea = off.range(4, c, D + 5, c);
            if (o_.showTimes) {
                const CellRange timeArea = off.range(4, c, 5, c);
                sh.merge(timeArea);
                sh.setWrap(timeArea);
                put(sh, timeArea.top, timeArea.left, pt_[at(k)]->time);
                sheets::fitText(sh, timeArea, {pt_[at(k)]->time, o_.subjectFont, 12, {}});
                // With times shown, the public time's name starts below the two-row time cell;
                // otherwise it runs from row 4 down.
                nameArea = off.range(6, c, D + 5, c);
            }
            sh.merge(nameArea);
            put(sh, nameArea.top, nameArea.left, pt_[at(k)]->name);
            sh.setVerticalText(nameArea);
            sh.setAlign(nameArea, HAlign::Center, VAlign::Distributed);
            sh.setIndent(nameArea, 1);
        }
        // The max guards against zero days. On small paper with 5 days, each day row is 120 high.
        const double dayHeight = std::trunc(H / std::max(D, 1));
        for (int d = 1; d <= D; ++d) {
            sh.setRowHeight(off.row + 5 + d, dayHeight);
            put(sh, off.row + 5 + d, off.col + 1, views::dayName(m, d));
        }
        frame(sh, off.range(3, 1, D + 5, 1));
        // The lesson area gets its font and wrapping only when there is at least one day row and
        // one period column.
        if (D > 0 && L > 1) {
            const CellRange area = off.range(6, 2, D + 5, L);
            sh.setFont(area, areaFont, areaSize);
            sh.setWrap(area);
        }
    } else {
        sh.setColumnWidth(off.col + 1, 3);
        sh.setColumnWidth(off.col + 2, 3);
        sh.setColumnWidth(off.col + 3, 9.5);
        for (int d = 1; d <= D; ++d) {
            sh.setColumnWidth(off.col + 3 + d, std::trunc(W / std::max(D, 1)));
            put(sh, off.row + 3, off.col + 3 + d, views::dayName(m, d));
        }
        sh.setRowHeight(off.row + 3, 50);
        const CellRange corner = off.range(3, 1, 3, 3);
        sh.merge(corner);
        sh.setText(corner.top, corner.left, "   课       星\n       程    期\n 时间");
        sh.setAlign(corner, HAlign::Left, VAlign::Center);
        sh.setWrap(corner);
        sh.addLine(corner, sheets::Diagonal::Down);
        frame(sh, off.range(3, 1, 3, L));
        // Public rows are half height. On small paper with P=8 and N=2, periods get 72 and public
        // rows 36.
        const double periodHeight = std::trunc(H / (P + N / 2.0));
        for (int k = 1; k <= P; ++k) {
            const int r = periodPos[at(k)];
            sh.setRowHeight(off.row + r, periodHeight);
            const std::string& jn = m.JieName[at(k)];
            // A default or empty period name shows as its bare number in the narrow column.
            put(sh, off.row + r, off.col + 2, jn.empty() || jn == defaultPeriodName(k) ? std::to_string(k) : jn);
            if (o_.showTimes) {
                sh.setVerticalText(off.range(r, 2, r, 2));
                put(sh, off.row + r, off.col + 3, m.TimeStr[at(k)]);
            } else {
                sh.merge(off.range(r, 2, r, 3));
            }
        }
        for (int k = 0; k <= P; ++k) {
            const int r = publicPos[at(k)];
            if (!r)
                continue;
            sh.setRowHeight(off.row + r, periodHeight / 2);
            if (o_.showTimes) {
                sh.merge(off.range(r, 2, r, 3));
                put(sh, off.row + r, off.col + 2, pt_[at(k)]->time);
                // With no days, L is 3, so there are no day columns to merge for the name.
                if (D > 0) {
                    sh.merge(off.range(r, 4, r, L));
                    put(sh, off.row + r, off.col + 4, pt_[at(k)]->name);
                }
            } else {
                sh.merge(off.range(r, 2, r, L));
                put(sh, off.row + r, off.col + 2, pt_[at(k)]->name);
            }
        }
        for (int b = 1; b <= 3; ++b) {
            const auto [first, last] = blockSpan(b);
            if (!first)
                continue;
            if (blockHasPeriods(b)) {
                sh.merge(off.range(first, 1, last, 1));
                sh.setText(off.row + first, off.col + 1, blockCaption(b));
                sh.setWrap(off.range(first, 1, last, 1));
            }
            frame(sh, off.range(first, 1, last, L));
        }
        // Row 4 onward holds entries only when there is at least one period or public time.
        if (bottomRow > 4) {
            sh.setFont(off.range(4, 2, bottomRow - 1, 2), o_.subjectFont, 12);
            sh.setShrink(off.range(4, 2, bottomRow - 1, 3));
            if (D > 0) {
                const CellRange area = off.range(4, 4, bottomRow - 1, L);
                sh.setFont(area, areaFont, areaSize);
                sh.setWrap(area);
            }
        }
    }
    put(sh, off.row + bottomRow, off.col + 1, o_.bottomText);
    sh.setFont(off.range(bottomRow, 1, bottomRow, 1), {}, 10);
    sh.setAlign(off.range(bottomRow, 1, bottomRow, 1), HAlign::Left, VAlign::Center);
    // At position 1 the offset is zero, so the unshifted spacer coordinates are right.
    if (position == 1 && paper_.tablesPerSheet == 2) {
        if (paper_.orientation == sheets::Orientation::Portrait)
            sh.setRowHeight(bottomRow + 1, dayRows ? 163 : 140);
        else
            sh.setColumnWidth(L + 1, 25);
    }

    // The blank template stops here, so it neither renames the sheet nor gets lessons.
    if (blank)
        return;
    // The first table names the sheet. The second appends ";" and its own name, but only when the
    // result is a valid and unused name; otherwise the name stays as it is.
    if (position == 1 && validSheetName(name) && !book_.findSheet(name))
        sh.setName(name);
    else if (position == 2 && validSheetName(sh.name() + ";" + name) && !book_.findSheet(sh.name() + ";" + name))
        sh.setName(sh.name() + ";" + name);

    for (int d = 1; d <= D; ++d)
        for (int k = 1; k <= P; ++k) {
            // Lessons go only in period positions; the public-time rows and columns stay merged.
            const int slot = m.slotOfOrdinal(d, k);
            ExportCell cell = tableCell(m, g_, o_, t, slot);
            if (cell.text.empty())
                continue;
            const int r = off.row + (dayRows ? 5 + d : periodPos[at(k)]);
            const int c = off.col + (dayRows ? periodPos[at(k)] : 3 + d);
            sh.setText(r, c, cell.text);
            // Each lesson is fitted with the area font, and its runs carry the other font where
            // needed.
            sheets::fitText(sh, {r, c, r, c}, {cell.text, areaFont, areaSize, cell.runs});
        }
}

}  // namespace qv::exporting

namespace qv::exporting {

namespace {

std::string fontOr(const std::string& stored, const std::string& titleFont)
{
    // An empty stored name, or one beginning with 楷体, falls back to the title font, or to 宋体 when
    // no title font is given.
    if (stored.empty() || stored.rfind("楷体", 0) == 0)
        return titleFont.empty() ? std::string("宋体") : titleFont;
    return stored;
}

}  // namespace

TableOptions tableOptions(const PrintSettings& s, const TimetableModel& m, const PublicTimes& pt,
                          const std::string& titleFont, dates::Date today)
{
    TableOptions o;
    // Passing an empty name means the title always takes this fallback.
    o.titleFont = fontOr({}, titleFont);
    o.subjectFont = fontOr(s.fontName1, titleFont);
    // With no second font stored, the other text follows the subject font as it stands after its
    // own fallback.
    o.otherFont = s.fontName2.empty() ? o.subjectFont : fontOr(s.fontName2, titleFont);
    o.subjectSize = s.fontSize1;
    o.otherSize = s.fontSize2;
    // Normalised through paperOf, so an unknown stored paper becomes the first one.
    o.paper = paperOf(s.paper).code;
    // Once a settings row exists, its heading is used even when empty; the whole-school options
    // instead fall back to the school year.
    o.subtitle = s.hasRow ? s.timeHead : schoolYearText(today);
    o.bottomText = s.hasRow ? s.bottomText : std::string();
    o.showTimes = hasTimes(m, pt);
    return o;
}

WholeOptions wholeOptions(const PrintSettings& s, const std::string& titleFont, dates::Date today)
{
    WholeOptions o;
    o.titleFont = fontOr({}, titleFont);
    o.subjectFont = fontOr(s.fontNameAll1, titleFont);
    o.otherFont = fontOr(s.fontNameAll2, titleFont);
    o.subjectSize = s.fontSizeAll1;
    o.otherSize = s.fontSizeAll2;
    o.paper = s.paperAll == "A4" ? "A4" : "A3";
    o.subtitle = s.hasRow && !s.timeHead.empty() ? s.timeHead : schoolYearText(today);
    return o;
}

std::optional<sheets::Workbook> timetableWorkbook(const TimetableModel& m, const engine::LessonGrids& g,
                                                  const PublicTimes& pt, const TableOptions& o,
                                                  const std::vector<TableTarget>& targets, const ExportStep& step)
{
    TimetableBook book(m, g, pt, o);
    size_t done = 0;
    for (TableTarget t : targets) {
        book.add(t);
        // step receives the number of tables added so far. A false return abandons the workbook
        // and yields nothing; a null step means no progress reports.
        if (step && !step(++done))
            return std::nullopt;
    }
    return book.finish();
}

}  // namespace qv::exporting

namespace qv::exporting {

sheets::Workbook distributionBook(const views::Distribution& d)
{
    sheets::Workbook book;
    sheets::Sheet& sh = book.addSheet("教师、课程分布情况");
    // Captions start in column 2, so the first caption heads the total column and each later
    // caption heads a count.
    for (size_t c = 0; c < d.captions.size(); ++c)
        sh.setText(1, static_cast<int>(c) + 2, d.captions[c]);
    for (size_t r = 0; r < d.rows.size(); ++r) {
        const views::DistributionRow& row = d.rows[r];
        const int ri = static_cast<int>(r) + 2;
        sh.setText(ri, 1, row.name);
        sh.setNumber(ri, 2, row.total);
        // Counts below 1 leave their cell empty rather than writing 0.
        for (size_t c = 0; c < row.counts.size(); ++c)
            if (row.counts[c] >= 1)
                sh.setNumber(ri, static_cast<int>(c) + 3, row.counts[c]);
    }
    return book;
}

}  // namespace qv::exporting
