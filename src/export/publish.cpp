/*
 * Turns a loaded timetable into a static web site. Period-time parsing, date arithmetic and HTML
 * page builders all feed publishSite. It loads the break rows, parses each period's time and reads
 * the term's temporary changes. It then writes, through SiteWriter, the index, the whole-school
 * page, and a page for every class, teacher and room, plus a calendar for each class and teacher.
 * The page builders share a Site holding the model and break rows. SiteWriter creates the folder,
 * replaces each file, totals bytes and records names, so that removeStale can delete id-named
 * files this run did not produce.
 */
#include "export/publish.h"

#include "engine/inputs.h"
#include "export/publish_ics.h"
#include "export/timetable_export.h"
#include "store/database.h"
#include "text/dates.h"
#include "text/utf8.h"
#include "views/whole_school.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace qv::exporting {

namespace fs = std::filesystem;
using engine::LessonGrids;
using engine::TimetableModel;
using views::TimetableKind;

namespace {

// Converts an index to size_t for vector subscripts; callers pass indices from 0 upward.
size_t at(int i) { return static_cast<size_t>(i); }

std::chrono::sys_days days(Date d)
{
    // Goes through chrono's civil calendar so that daysBetween and addDays get month and leap-year
    // lengths right without their own tables.
    return std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
        std::chrono::day{static_cast<unsigned>(d.day)}}};
}

// ---- Reading a period's time ----------------------------------------------------------------

// The time text with full-width digits and colon made ASCII, every accepted dash "-", blanks gone.
std::string normalisedTime(const std::string& s)
{
    std::string out;
    // Advances by whole code points: codePointAt reports the byte length in len, so a multi-byte
    // character is either translated or copied intact. For example, "８：００－８：４５" becomes
    // "8:00-8:45".
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        const int32_t cp = text::codePointAt(s, i, len);
        // Full-width digits map to ASCII by their offset from U+FF10, so U+FF18 gives '8'.
        if (cp >= 0xFF10 && cp <= 0xFF19)
            out += static_cast<char>('0' + (cp - 0xFF10));
        else if (cp == 0xFF1A)
            out += ':';
        else if (cp == '-' || cp == 0x2013 || cp == 0x2014 || cp == '~' || cp == 0xFF5E || cp == 0xFF0D)
            out += '-';
        else if (cp != ' ' && cp != '\t' && cp != 0x3000)
            out.append(s, i, len);
        i += len;
    }
    return out;
}

// "H:MM" or "HH:MM" at `pos`, moving past it.
std::optional<int> clockAt(const std::string& s, size_t& pos)
{
    // The digit check tests bounds first, so a read past the end simply fails instead of indexing
    // out of range.
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (!digit(pos))
        return std::nullopt;
    // Takes one or two hour digits, then exactly ':' and two minute digits. "8:05" gives 8*60+5 =
    // 485 and moves pos 4 characters; "8:5" fails. On an out-of-range value pos has already moved,
    // but readPeriodTime then discards it.
    int hours = s[pos++] - '0';
    if (digit(pos))
        hours = hours * 10 + (s[pos++] - '0');
    if (pos >= s.size() || s[pos] != ':' || !digit(pos + 1) || !digit(pos + 2))
        return std::nullopt;
    const int minutes = (s[pos + 1] - '0') * 10 + (s[pos + 2] - '0');
    pos += 3;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

// ---- Pages ----------------------------------------------------------------------------------

std::string esc(std::string_view s)
{
    // Escapes the five HTML-special characters, so the text is fit for both element content and
    // quoted attributes. All other bytes, UTF-8 included, pass through unchanged.
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Escaped, with each line break a <br>.
std::string escLines(std::string_view s)
{
    std::string out;
    size_t start = 0;
    // Each '\n' ends a line that is emitted escaped and followed by <br>. The text after the last
    // break, possibly empty, is added without one, so "a\nb" gives "a<br>b".
    for (size_t nl; (nl = s.find('\n', start)) != std::string_view::npos; start = nl + 1)
        out += esc(s.substr(start, nl - start)) + "<br>";
    return out + esc(s.substr(start));
}

// Phone: the grid scrolls sideways inside its box rather than shrinking the page; paper: A4
// across, no links, one table to a page where it fits.
constexpr const char* kStyle = R"(
body{font-family:"WenQuanYi Zen Hei","Noto Sans CJK SC","Microsoft YaHei",sans-serif;margin:0 auto;max-width:1100px;padding:12px;color:#222;line-height:1.45}
h1{font-size:1.5em;margin:.2em 0 .4em}
h2{font-size:1.15em;margin:1.2em 0 .4em;border-bottom:1px solid #ccc}
h3{font-size:1em;margin:.8em 0 .3em;color:#444}
a{color:#0b57a4}
nav{margin:.4em 0 .8em}
nav a{margin-right:1.2em;display:inline-block;padding:2px 0}
ul.links{list-style:none;padding:0;margin:0;display:flex;flex-wrap:wrap;gap:6px 10px}
ul.links a{display:inline-block;padding:4px 8px;border:1px solid #c8d4e3;border-radius:4px;text-decoration:none;background:#f5f8fc}
.note{color:#555;font-size:.9em}
.warn{color:#8a4b00;background:#fff6e5;border:1px solid #f0d9a8;padding:6px 8px;border-radius:4px}
.wrap{overflow-x:auto;-webkit-overflow-scrolling:touch}
table{border-collapse:collapse;width:100%}
th,td{border:1px solid #999;padding:6px 4px;text-align:center;vertical-align:middle;font-size:15px}
table.week{table-layout:fixed;min-width:340px}
table.week col.p{width:5.8em}
thead th{background:#e6edf5}
tbody th{background:#f4f4f4;font-weight:normal}
th .t{display:block;font-size:11px;color:#555;white-space:nowrap}
td small{color:#555;font-size:.85em}
tr.brk th,tr.brk td{background:#fbfaec;font-size:12px;color:#666;padding:2px}
tr.pm th,tr.pm td{border-top:2px solid #555}
td.fx{color:#777;background:#f7f7f7}
table.whole th,table.whole td{font-size:12px;padding:2px;white-space:nowrap}
table.whole tbody th{position:sticky;left:0}
table.whole .ds{border-left:2px solid #555}
body.wide{max-width:none}
footer{margin-top:1.5em;color:#777;font-size:.85em}
@media (max-width:600px){
body{padding:6px}
h1{font-size:1.25em}
th,td{font-size:12px;padding:4px 1px}
table.week col.p{width:3.4em}
th .t{font-size:10px;white-space:normal}
}
@media print{
@page{size:A4 landscape;margin:10mm}
body{max-width:none;padding:0;font-size:11pt}
nav,.noprint{display:none}
a{color:inherit;text-decoration:none}
.wrap{overflow:visible}
table.week{page-break-inside:avoid}
thead th,tbody th,tr.brk td,td.fx{background:none}
table.whole th,table.whole td{font-size:6.5pt;padding:1px}
}
)";

// Every page starts with the doctype, a UTF-8 charset, a phone viewport, the escaped title and the
// whole stylesheet inline, so each file stands on its own. Passing wide adds body class "wide",
// which lifts the 1100px width cap for the whole-school table.
std::string pageHead(const std::string& title, bool wide = false)
{
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           esc(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n" + (wide ? "<body class=\"wide\">\n" : "<body>\n");
}

constexpr const char* kPageEnd = "</body>\n</html>\n";

std::string periodName(const TimetableModel& m, int k)
{
    // An empty JieName entry falls back to a label built from the period number k.
    return m.JieName[at(k)].empty() ? "第" + std::to_string(k) + "节" : m.JieName[at(k)];
}

// The row of a break between periods: after period k, k = 0 before the first.
std::string breakRow(const PublicTimes& pt, int k, int columns)
{
    // pt is indexed by the period a break follows. A missing entry, or an index past the end,
    // yields no row, so gaps without a break add nothing.
    if (at(k) >= pt.size() || !pt[at(k)])
        return {};
    const PublicTime& b = *pt[at(k)];
    // The break's time spans all day columns; weekGrid passes theDay as columns.
    return "<tr class=\"brk\"><th>" + esc(b.name) + "</th><td colspan=\"" + std::to_string(columns) + "\">" +
           esc(b.time) + "</td></tr>\n";
}

// Holds references only, so a Site must not outlive the model or the PublicTimes that publishSite
// keeps on its stack.
struct Site {
    const TimetableModel& m;
    const PublicTimes& pt;
};

// What one cell of a class, teacher or room grid shows, and whether it is a fixed activity.
std::string cellText(const Site& s, TimetableKind kind, int id, int slot, bool& fixed)
{
    // Only class grids report fixed activities; for teacher and room kinds, fixed is set false.
    // Each kind takes its text from its views function with default options.
    const LessonGrids& g = s.m.grids();
    fixed = kind == TimetableKind::Class && s.m.fixedActivity(id, slot);
    switch (kind) {
    case TimetableKind::Class: return views::classCell(s.m, g, id, slot, {}).text;
    case TimetableKind::Teacher: return views::teacherCell(s.m, g, id, slot, {}).text;
    case TimetableKind::Room: return views::roomCellText(s.m, g, id, slot, {});
    }
    return {};
}

// A cell's lines; the other party, which the views put in full-width brackets on a line of its
// own, as a smaller line without them so that a phone's narrow column keeps names whole.
std::string cellMarkup(const std::string& text)
{
    static const std::string open = "（", close = "）";
    std::string out;
    size_t start = 0;
    // Looping while start <= size means a trailing '\n' still yields an empty last line; an empty
    // text yields a single empty line.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(start, nl - start);
        // The <br> goes before every line except the first, so lines are joined, never trailed.
        out += start ? "<br>" : "";
        // A line shrinks only when it starts with "（", ends with "）" and is longer than both
        // brackets together, so a bare "（）" stays as written. For example, "A\n（B）" gives
        // "A<br><small>B</small>".
        if (line.size() > open.size() + close.size() && line.rfind(open, 0) == 0 &&
            line.compare(line.size() - close.size(), close.size(), close) == 0)
            out += "<small>" + esc(line.substr(open.size(), line.size() - open.size() - close.size())) + "</small>";
        else
            out += esc(line);
        start = nl + 1;
    }
    return out;
}

// Days across, periods down, the breaks between them.
std::string weekGrid(const Site& s, TimetableKind kind, int id)
{
    const TimetableModel& m = s.m;
    // The first column has class p, whose CSS width is fixed for the period labels; under
    // table-layout fixed, the day columns share the rest equally.
    std::string out = "<div class=\"wrap\"><table class=\"week\"><colgroup><col class=\"p\">";
    for (int d = 1; d <= m.theDay; ++d)
        out += "<col>";
    out += "</colgroup>\n<thead><tr><th>节次</th>";
    for (int d = 1; d <= m.theDay; ++d)
        out += "<th>" + esc(views::dayName(m, d)) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    // Before each period row goes the break after the previous period, and after the loop the
    // break after the last. Break indices 0 through periodsPerDay therefore each get a place.
    for (int k = 1; k <= m.periodsPerDay(); ++k) {
        out += breakRow(s.pt, k - 1, m.theDay);
        // The row right after the first m.mor periods, and the one after m.mor + m.aft periods,
        // get class pm, which draws a heavy top border. With mor 4 and aft 3, those are rows 5 and
        // 8.
        const bool opensPart = k == m.mor + 1 || k == m.mor + m.aft + 1;
        out += opensPart ? "<tr class=\"pm\">" : "<tr>";
        out += "<th>" + esc(periodName(m, k));
        if (!m.TimeStr[at(k)].empty())
            out += "<span class=\"t\">" + esc(m.TimeStr[at(k)]) + "</span>";
        out += "</th>";
        for (int d = 1; d <= m.theDay; ++d) {
            // slotOfOrdinal maps a day and period to the model's slot number, which each cell
            // records in data-s.
            const int slot = m.slotOfOrdinal(d, k);
            bool fixed = false;
            const std::string text = cellText(s, kind, id, slot, fixed);
            out += std::string(fixed ? "<td class=\"fx\"" : "<td") + " data-s=\"" + std::to_string(slot) + "\">" +
                   cellMarkup(text) + "</td>";
        }
        out += "</tr>\n";
    }
    out += breakRow(s.pt, m.periodsPerDay(), m.theDay);
    return out + "</tbody></table></div>\n";
}

std::string targetName(const TimetableModel& m, TimetableKind kind, int id)
{
    switch (kind) {
    case TimetableKind::Class: return views::nameOf(m.BanName, id);
    case TimetableKind::Teacher: return views::nameOf(m.TeaName, id);
    // Rooms index m.Rooms directly by id, while classes and teachers go through nameOf.
    case TimetableKind::Room: return m.Rooms[at(id)].roomname;
    }
    return {};
}

std::string pageOf(TimetableKind kind, int id)
{
    // Any kind other than class or teacher gets a room page name.
    return kind == TimetableKind::Class ? classPage(id) : kind == TimetableKind::Teacher ? teacherPage(id) : roomPage(id);
}

std::string kindWord(TimetableKind kind)
{
    return kind == TimetableKind::Class ? "班级" : kind == TimetableKind::Teacher ? "教师" : "场室";
}

std::string targetPage(const Site& s, const std::string& school, TimetableKind kind, int id)
{
    // Rooms get no calendar link, matching publishSite, which writes no room calendars. The
    // calendar and page names are built only from ids, so they go into href unescaped.
    const std::string name = targetName(s.m, kind, id);
    std::string out = pageHead(name + " 课程表 - " + school);
    out += "<nav><a href=\"index.html\">返回目录</a><a href=\"school.html\">全校总课程表</a>";
    if (kind != TimetableKind::Room) {
        const std::string ics = kind == TimetableKind::Class ? classCalendar(id) : teacherCalendar(id);
        out += "<a href=\"" + ics + "\">日历文件（.ics）</a>";
    }
    out += "</nav>\n<h1>" + esc(name) + " <small class=\"note\">" + kindWord(kind) + "课程表</small></h1>\n";
    out += weekGrid(s, kind, id);
    out += "<footer>" + esc(school) + "</footer>\n";
    return out + kPageEnd;
}

std::string wholePage(const Site& s, const std::string& school)
{
    const TimetableModel& m = s.m;
    // One row per class. The first header row spans each day over periodsPerDay columns, and the
    // second labels every period of every day.
    const int periods = m.periodsPerDay();
    std::string out = pageHead("全校总课程表 - " + school, true);
    out += "<nav><a href=\"index.html\">返回目录</a></nav>\n<h1>全校总课程表</h1>\n";
    out += "<div class=\"wrap\"><table class=\"whole\">\n<thead><tr><th rowspan=\"2\">班级</th>";
    for (int d = 1; d <= m.theDay; ++d)
        out += "<th class=\"ds\" colspan=\"" + std::to_string(periods) + "\">" + esc(views::dayName(m, d)) + "</th>";
    out += "</tr>\n<tr>";
    for (int d = 1; d <= m.theDay; ++d)
        for (int k = 1; k <= periods; ++k)
            out += std::string(k == 1 ? "<th class=\"ds\">" : "<th>") + esc(wholePeriodLabel(periodName(m, k), false)) +
                   "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const TableTarget& t : allTargets(m, TimetableKind::Class)) {
        out += "<tr><th><a href=\"" + classPage(t.id) + "\">" + esc(views::nameOf(m.BanName, t.id)) + "</a></th>";
        // Cells run over slots 1 to slotCount in slot order. A slot whose SlotPeriod is 1 gets
        // class ds, the heavy left border that begins a day, matching the ds on each day's first
        // header cell.
        for (int s2 = 1; s2 <= m.slotCount(); ++s2)
            out += std::string("<td class=\"") + (m.fixedActivity(t.id, s2) ? "fx" : "") +
                   (m.SlotPeriod[at(s2)] == 1 ? " ds" : "") + "\" data-s=\"" +
                   std::to_string(s2) + "\">" + escLines(views::wholeCellText(m, m.grids(), t.id, s2, {false, true, true})) +
                   "</td>";
        out += "</tr>\n";
    }
    out += "</tbody></table></div>\n<footer>" + esc(school) + "</footer>\n";
    return out + kPageEnd;
}

// Each link's href is the id-based page name and its text the escaped display name.
std::string linkList(const TimetableModel& m, const std::vector<TableTarget>& targets)
{
    std::string out = "<ul class=\"links\">";
    for (const TableTarget& t : targets)
        out += "<li><a href=\"" + pageOf(t.kind, t.id) + "\">" + esc(targetName(m, t.kind, t.id)) + "</a></li>";
    return out + "</ul>\n";
}

// Holds references to the term and the untimed list, which publishSite keeps alive in its options
// and result while the index is built.
struct IndexFacts {
    const Term& term;
    const std::vector<int>& untimed;
    int changedDates = 0;
    std::string published;
};

std::string indexPage(const Site& s, const std::string& school, const IndexFacts& f)
{
    const TimetableModel& m = s.m;
    std::string out = pageHead(school + " 课程表");
    out += "<h1>" + esc(school) + " 课程表</h1>\n";
    // Rounds the inclusive day span up to weeks. A 20-week default term spans 139 days, and
    // (139+7)/7 = 20; a one-day term gives (0+7)/7 = 1, and an eight-day term gives 2.
    const int weeks = (daysBetween(f.term.from, f.term.to) + 7) / 7;
    out += "<p>日历的学期：" + tmpkb::longDate(f.term.from) + "至" + tmpkb::longDate(f.term.to) + "（" +
           std::to_string(weeks) + "周）";
    if (!f.term.given)
        out += "<br><span class=\"note\">未指定学期日期，日历按下周一起的" + std::to_string(kDefaultTermWeeks) +
               "周计算。</span>";
    out += "</p>\n";
    // Each unreadable period is listed with its name and its raw time text, or a placeholder when
    // the text is empty, joined by full-width semicolons.
    if (!f.untimed.empty()) {
        out += "<p class=\"warn\">以下节次的时间无法识别（应写成“8:00-8:45”），未写入日历：";
        for (size_t i = 0; i < f.untimed.size(); ++i) {
            const int k = f.untimed[i];
            out += (i ? "；" : "") + esc(periodName(m, k)) + "（" +
                   (m.TimeStr[at(k)].empty() ? std::string("未填时间") : "“" + esc(m.TimeStr[at(k)]) + "”") + "）";
        }
        out += "</p>\n";
    }
    if (f.changedDates > 0)
        out += "<p class=\"note\">日历已计入临时课表在学期内" + std::to_string(f.changedDates) + "天的调课。</p>\n";
    out += "<h2>全校</h2>\n<ul class=\"links\"><li><a href=\"school.html\">全校总课程表</a></li></ul>\n";
    out += "<h2>班级</h2>\n";
    // Class links are grouped by grade in JiName order. A grade without classes is skipped, and a
    // grade with an empty name lists its classes without a heading.
    for (size_t grade = 0; grade < m.JiName.size(); ++grade) {
        std::vector<TableTarget> list;
        for (int32_t c : m.classesOfGrade(static_cast<int>(grade)))
            list.push_back({TimetableKind::Class, c});
        if (list.empty())
            continue;
        if (!m.JiName[grade].empty())
            out += "<h3>" + esc(m.JiName[grade]) + "</h3>\n";
        out += linkList(m, list);
    }
    // The teacher section is written even when there are no teachers; the room section only when
    // rooms exist.
    out += "<h2>教师</h2>\n" + linkList(m, allTargets(m, TimetableKind::Teacher));
    const auto rooms = allTargets(m, TimetableKind::Room);
    if (!rooms.empty())
        out += "<h2>场室</h2>\n" + linkList(m, rooms);
    out += "<p class=\"note noprint\">班级和教师的页面上有日历文件（.ics），可导入或订阅到手机、电脑的日历；"
           "再次发布后订阅的日历随之更新。单双周的课按学期第一周为单周排列。</p>\n";
    out += "<footer>发布于 " + esc(f.published) + "</footer>\n";
    return out + kPageEnd;
}

// ---- Files ----------------------------------------------------------------------------------

class SiteWriter {
public:
    explicit SiteWriter(fs::path dir) : dir_(std::move(dir))
    {
        std::error_code ec;
        // Creating the folder up front turns an unusable target into a PublishError before any
        // page is built. The is_directory test also rejects a path that exists but is not a
        // folder.
        fs::create_directories(dir_, ec);
        if (ec || !fs::is_directory(dir_))
            throw PublishError("无法建立文件夹：" + dir_.string());
    }
    void write(const std::string& name, const std::string& content)
    {
        const fs::path path = dir_ / name;
        // A new file rather than one truncated in place: ext4 flushes a file rewritten over its
        // old contents on close, which made publishing again twenty times slower on a busy disk.
        std::error_code gone;
        // A failed removal is ignored through gone; the file is then opened with trunc, and only a
        // failed flush raises PublishError.
        fs::remove(path, gone);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << content;
            // A failed open or write leaves the stream bad, so this one test covers both. The name
            // and byte count are recorded only after success.
            if (!out.flush())
                throw PublishError("无法写入文件：" + path.string());
        }
        written_.insert(name);
        bytes_ += content.size();
    }
    // Pages and calendars of the site's own names that this run did not write: a class,
    // teacher or room since deleted.
    void removeStale()
    {
        // Listing and removal errors are absorbed by ec, so clearing stale files never makes a
        // publish fail.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_, ec)) {
            const std::string name = entry.path().filename().string();
            if (ownName(name) && !written_.count(name))
                fs::remove(entry.path(), ec);
        }
    }
    std::uintmax_t bytes() const { return bytes_; }

private:
    static bool ownName(const std::string& name)
    {
        // Matches only "class-", "teacher-" or "room-", then at least one digit, then exactly
        // ".html" or ".ics". So "class-12.html" and "room-3.ics" match, while "class-.html",
        // "class-12a.html" and "index.html" do not, and other files in the folder are left alone.
        for (const std::string prefix : {"class-", "teacher-", "room-"}) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            size_t i = prefix.size(), digits = 0;
            while (i < name.size() && name[i] >= '0' && name[i] <= '9')
                ++i, ++digits;
            const std::string rest = name.substr(i);
            // Returns at the first prefix a name starts with; no name can start with two of these
            // prefixes.
            return digits > 0 && (rest == ".html" || rest == ".ics");
        }
        return false;
    }
    fs::path dir_;
    std::set<std::string> written_;
    // Running total of bytes written this run, which publishSite copies into its result for
    // progress and the final report.
    std::uintmax_t bytes_ = 0;
};

// FNV-1a: the same school name gives the same UIDs on every machine and every run.
std::string nameHash(const std::string& s)
{
    // A 64-bit hash over the name's bytes, printed as 16 zero-padded hex digits; the 24-byte
    // buffer holds them and the terminator.
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ULL;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}


}  // namespace

std::optional<PeriodTime> readPeriodTime(const std::string& text)
{
    // Normalises first, then requires a clock, '-', a clock and nothing after, with the end
    // strictly later. "8:00-8:45" gives {480, 525}; "8:45-8:00", "8:00-8:00" and "8:00-8:45am"
    // give nullopt.
    const std::string s = normalisedTime(text);
    size_t pos = 0;
    const auto start = clockAt(s, pos);
    if (!start || pos >= s.size() || s[pos] != '-')
        return std::nullopt;
    ++pos;
    const auto end = clockAt(s, pos);
    if (!end || pos != s.size() || *end <= *start)
        return std::nullopt;
    return PeriodTime{*start, *end};
}

int daysBetween(Date from, Date to) { return static_cast<int>((days(to) - days(from)).count()); }

Date addDays(Date d, int n)
{
    // Adding days to sys_days and converting back normalises across month and year ends; n may be
    // negative.
    const std::chrono::year_month_day ymd{days(d) + std::chrono::days{n}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

Term defaultTerm(Date today)
{
    // The term starts 8 - weekdayOf(today) days ahead and ends kDefaultTermWeeks*7 - 1 days after
    // that Monday. For 20 weeks that is 139 days later, so the inclusive term covers exactly 140
    // days.
    const Date monday = addDays(today, 8 - tmpkb::weekdayOf(today));
    return {monday, addDays(monday, kDefaultTermWeeks * 7 - 1), false};
}

// These prefixes and extensions are also what SiteWriter::ownName recognises. Changing one here
// without changing ownName would leave old files behind, or delete files that are not the site's.
std::string classPage(int id) { return "class-" + std::to_string(id) + ".html"; }
std::string teacherPage(int id) { return "teacher-" + std::to_string(id) + ".html"; }
std::string roomPage(int id) { return "room-" + std::to_string(id) + ".html"; }
std::string classCalendar(int id) { return "class-" + std::to_string(id) + ".ics"; }
std::string teacherCalendar(int id) { return "teacher-" + std::to_string(id) + ".ics"; }

bool loadStoredTimetable(store::Database& db, TimetableModel& m)
{
    // An empty kechenbd table means no stored timetable, and the model is left untouched;
    // otherwise base data is loaded and then LoadKechenMin.
    if (!db.hasRow("select 1 from kechenbd"))
        return false;
    engine::loadBaseData(db, m);
    engine::LoadKechenMin(db, m);
    return true;
}

PublishResult publishSite(store::Database& db, const TimetableModel& m, const std::string& dir,
                          const PublishOptions& o, const PublishStep& step)
{
    // times has one entry per period, with index 0 unused. A period whose text readPeriodTime
    // rejects is stored as nullopt, and its number goes into the result for the index page and the
    // caller.
    const PublicTimes pt = loadPublicTimes(db, m.periodsPerDay());
    const Site site{m, pt};
    PublishResult r;
    std::vector<std::optional<PeriodTime>> times(at(m.periodsPerDay() + 1));
    for (int k = 1; k <= m.periodsPerDay(); ++k) {
        times[at(k)] = readPeriodTime(m.TimeStr[at(k)]);
        if (!times[at(k)])
            r.untimedPeriods.push_back(k);
    }
    // Temporary changes are read before any file is written, because the index, written first,
    // reports their count.
    const TermChanges changes(db, o.term);
    r.changedDates = static_cast<int>(changes.days().size());
    // A zero stamp means now. The same stamp goes into the index's publish line and into every
    // calendar, so one run is consistent throughout.
    const std::time_t stamp = o.stamp ? o.stamp : std::time(nullptr);

    SiteWriter out{fs::path(dir)};
    const auto classes = allTargets(m, TimetableKind::Class);
    const auto teachers = allTargets(m, TimetableKind::Teacher);
    const auto rooms = allTargets(m, TimetableKind::Room);
    // Two files for the index and whole-school page, two per class and teacher (page and
    // calendar), one per room. With 10 classes, 30 teachers and 5 rooms, that is 2+80+5 = 87.
    const int total = 2 + 2 * static_cast<int>(classes.size() + teachers.size()) + static_cast<int>(rooms.size());
    int done = 0;
    // Adds the files just written, refreshes the result's byte count, and asks step whether to go
    // on; an empty step never stops the run.
    auto written = [&](int files) {
        done += files;
        r.bytes = out.bytes();
        return !step || step(done, total);
    };

    out.write(kIndexPage, indexPage(site, o.schoolName, {o.term, r.untimedPeriods, r.changedDates, dates::stampMinutes(dates::localTime(stamp))}));
    out.write(kWholePage, wholePage(site, o.schoolName));
    r.pages = 2;
    if (!written(2))
        return r;
    // One context serves every calendar: the model, the parsed times, the term, the changes, a UID
    // domain built from the school name's hash, and the run's stamp.
    const CalendarContext calendars{m, times, o.term, changes, "school-" + nameHash(o.schoolName) + ".quorvex", stamp};
    // Classes, then teachers, then rooms. Each target writes its page, then its calendar unless it
    // is a room, and reports 1 or 2 files to match the total.
    for (const auto* list : {&classes, &teachers, &rooms})
        for (const TableTarget& t : *list) {
            out.write(pageOf(t.kind, t.id), targetPage(site, o.schoolName, t.kind, t.id));
            ++r.pages;
            if (t.kind != TimetableKind::Room) {
                const std::string file = t.kind == TimetableKind::Class ? classCalendar(t.id) : teacherCalendar(t.id);
                out.write(file, calendarText(calendars, {t.kind, t.id, targetName(m, t.kind, t.id)}));
                ++r.calendars;
            }
            if (!written(t.kind == TimetableKind::Room ? 1 : 2))
                return r;
        }
    // Runs only after every target has been written. A run stopped by step, or ended by a
    // PublishError, returns earlier and leaves older files in place.
    out.removeStale();
    r.bytes = out.bytes();
    return r;
}

}  // namespace qv::exporting
