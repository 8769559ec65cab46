/*
 * Checks the site publisher from end to end: a stored fixture school is published into a temporary
 * folder, and small readers defined here parse the written HTML pages and ICS calendars back.
 * Those readers check that the output is well formed and turn it into data the tests can compare
 * with the stored lessons: cell text by slot, and the occurrences a calendar program would show on
 * a given day. Other tests cover period time parsing, the default term, ICS escaping and folding,
 * temporary changes as calendar exceptions, hostile names, stale file removal and the command
 * line.
 */
#include "export/publish.h"
#include "export/publish_ics.h"
#include "school_fixture.h"
#include "store/database.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qv::exporting {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p)
{
    // Binary mode keeps the CRLF line ends of the calendars intact, so readCalendar sees exactly
    // what was written.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- A small reader of the pages: tags must balance, text be escaped ---------------------------

struct Page {
    // Once set, the reading loop stops at its next check. A later check in the same step may
    // replace the message, so only emptiness is meaningful.
    std::string error;  // empty: well-formed
    struct Cell {
        int row = 0, slot = 0;
        std::string text;  // entities decoded, <br> as "\n"
    };
    // The slot is the number in data-s. The row counts opening tr tags from the top of the page,
    // starting at 1.
    std::vector<Cell> cells;  // every <td data-s="...">
    std::vector<std::string> links;
};

// Replaces only the five entities in the table. An & with no later semicolon, or with an unknown
// name before it, sets error and returns what was decoded so far. For example "a&lt;b" gives
// "a<b", while "a & b;" fails because " b" is not a known name.
std::string decoded(const std::string& s, std::string& error)
{
    static const std::map<std::string, std::string> entities{
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        // When there is no semicolon, the end iterator stands for an unknown entity, so both cases
        // reach the same error branch.
        const auto it = semi == std::string::npos ? entities.end() : entities.find(s.substr(i + 1, semi - i - 1));
        if (it == entities.end()) {
            error = "bare & in: " + s;
            return out;
        }
        out += it->second;
        // Jumping to the semicolon lets the loop's ++i resume after the entity.
        i = semi;
    }
    return out;
}

// The key starts with a space so that a name cannot match the tail of a longer attribute name. An
// absent attribute and an empty value both give an empty string.
std::string attribute(const std::string& tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = tag.find('"', at + key.size());
    return tag.substr(at + key.size(), end - at - key.size());
}

// Walks the page as alternating text and tags. A stack of open element names checks that every tag
// is closed in order. While a data-s cell is open, its decoded text is collected, and a br inside
// it adds a line break. The page must start with the doctype. It fails on a raw > in text, a bare
// &, a tag without its >, a name that is not lowercase letters and digits, an odd number of quotes
// in a tag, a mismatched close, or elements left open at the end.
Page readPage(const std::string& html)
{
    static const std::set<std::string> voids{"meta", "br", "col", "link", "img", "hr", "input"};
    Page page;
    std::vector<std::string> open;
    // The pointer always refers to page.cells.back(), because it is reassigned right after each
    // push_back. A reallocation therefore never leaves it dangling while it is in use.
    Page::Cell* cell = nullptr;
    int row = 0;
    size_t i = 0;
    // rfind with position 0 acts as a starts-with test. The doctype itself is then skipped up to
    // its first >.
    if (html.rfind("<!DOCTYPE html>", 0) != 0)
        page.error = "no doctype";
    else
        i = html.find('>') + 1;
    while (page.error.empty() && i < html.size()) {
        const size_t lt = html.find('<', i);
        // The text runs up to the next tag, or to the end of the input when no tag follows.
        const std::string text = html.substr(i, lt == std::string::npos ? std::string::npos : lt - i);
        if (text.find('>') != std::string::npos)
            page.error = "bare > in text: " + text;
        // Text outside any cell is still decoded, so a bare & anywhere on the page is reported,
        // but it is not kept.
        const std::string plain = decoded(text, page.error);
        if (cell)
            cell->text += plain;
        if (lt == std::string::npos)
            break;
        const size_t gt = html.find('>', lt);
        if (gt == std::string::npos) {
            page.error = "unclosed tag";
            break;
        }
        const std::string tag = html.substr(lt + 1, gt - lt - 1);
        i = gt + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        // The name stops at the first space or slash. For example, "td data-s=\"3\"" gives "td",
        // "/td" gives "td" and "br/" gives "br".
        const std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" /", closing ? 1 : 0) - (closing ? 1 : 0));
        // Comments, doctype-like tags and uppercase names all fail here, so the publisher must
        // write plain lowercase tags only.
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
            page.error = "bad tag <" + tag + ">";
            break;
        }
        if (std::count(tag.begin(), tag.end(), '"') % 2 != 0)
            page.error = "unbalanced quotes in <" + tag + ">";
        if (closing) {
            if (open.empty() || open.back() != name)
                page.error = "</" + name + "> closes <" + (open.empty() ? "" : open.back()) + ">";
            else
                open.pop_back();
            // The cell is closed even when the close tag was mismatched. The error set just before
            // ends the walk anyway.
            if (name == "td")
                cell = nullptr;
            continue;
        }
        if (name == "br" && cell)
            cell->text += "\n";
        if (name == "tr")
            ++row;
        // Header cells without data-s collect no text, so only timetable cells enter page.cells.
        if (name == "td" && !attribute(tag, "data-s").empty()) {
            // std::stoi throws on a data-s that does not start with a number, which fails the
            // calling test.
            page.cells.push_back({row, std::stoi(attribute(tag, "data-s")), {}});
            cell = &page.cells.back();
        }
        if (name == "a")
            page.links.push_back(attribute(tag, "href"));
        if (name == "style") {  // raw text up to its end tag
            // Skipping the style body keeps CSS selectors and braces out of the text checks. With
            // no closing tag, i becomes npos and the loop ends; the pushed "style" then reports
            // "never closed".
            const size_t end = html.find("</style>", i);
            i = end;
        }
        // Void elements such as meta and br are not pushed, so they need no closing tag.
        if (!voids.count(name))
            open.push_back(name);
    }
    if (page.error.empty() && !open.empty())
        page.error = "<" + open.back() + "> never closed";
    return page;
}

// ---- A small reader of the calendars ----------------------------------------------------------

struct IcsEvent {
    // A property that appears twice in one event keeps its last value. EXDATE is kept apart in
    // exdates because an event can carry several.
    std::map<std::string, std::string> props;  // name (parameters dropped) -> value, unescaped
    std::vector<std::string> exdates;
};

// A backslash drops itself and keeps the next character, and n or N becomes a newline. For example
// "a\\,b\\nc" gives "a,b" followed by a newline and "c". A lone backslash at the very end is kept.
std::string unescaped(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            ++i;
            out += v[i] == 'n' || v[i] == 'N' ? '\n' : v[i];
        } else {
            out += v[i];
        }
    }
    return out;
}

struct Calendar {
    std::string error;
    // Holds every property outside VEVENT blocks, such as VERSION and X-WR-CALNAME. BEGIN and END
    // lines of the calendar land here too, under the name BEGIN or END.
    std::map<std::string, std::string> props;
    std::vector<IcsEvent> events;
};

// Works in two passes. The first splits on CRLF, checks each physical line and joins continuation
// lines onto the previous logical line. The second assigns the logical lines to the calendar or to
// the event whose BEGIN:VEVENT came last. Only the missing-CRLF error returns early; the other
// errors are recorded and reading goes on.
Calendar readCalendar(const std::string& text)
{
    Calendar cal;
    // Every physical line ends in CRLF and holds at most 75 octets; a folded line never starts
    // inside a UTF-8 sequence.
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size();) {
        const size_t crlf = text.find("\r\n", i);
        // Text whose last line lacks CRLF fails at once, because the rest of it cannot be split.
        if (crlf == std::string::npos) {
            cal.error = "line without CRLF";
            return cal;
        }
        std::string physical = text.substr(i, crlf - i);
        i = crlf + 2;
        if (physical.size() > 75)
            cal.error = "line of " + std::to_string(physical.size()) + " octets";
        if (physical.find('\n') != std::string::npos || physical.find('\r') != std::string::npos)
            cal.error = "bare line break";
        // A line starting with a space continues the previous one. If its second byte has the form
        // 10xxxxxx, it is a UTF-8 continuation byte, so the fold split a character.
        if (!physical.empty() && physical[0] == ' ') {
            if (physical.size() > 1 && (static_cast<unsigned char>(physical[1]) & 0xC0) == 0x80)
                cal.error = "fold inside a UTF-8 sequence";
            lines.back() += physical.substr(1);
        } else {
            lines.push_back(physical);
        }
    }
    IcsEvent* ev = nullptr;
    for (const std::string& line : lines) {
        const size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        // Parameters are dropped, so "DTSTART;TZID=X:..." is stored under DTSTART.
        name = name.substr(0, name.find(';'));
        const std::string value = line.substr(colon + 1);
        if (line == "BEGIN:VEVENT") {
            cal.events.emplace_back();
            ev = &cal.events.back();
        } else if (line == "END:VEVENT") {
            ev = nullptr;
        } else if (ev && name == "EXDATE") {
            ev->exdates.push_back(value);
        } else if (ev) {
            // Only the text properties are unescaped. DTSTART, RRULE and the like keep their raw
            // form, and occurrencesOn reads them as written.
            ev->props[name] = name == "SUMMARY" || name == "DESCRIPTION" || name == "LOCATION" ? unescaped(value) : value;
        } else {
            cal.props[name] = unescaped(value);
        }
    }
    return cal;
}

// Reads YYYYMMDD from the first eight characters. For example "20260302T080000" gives 2026-03-02.
// Time and zone are ignored.
Date dateOf(const std::string& stamp)
{
    return {std::stoi(stamp.substr(0, 4)), std::stoi(stamp.substr(4, 2)), std::stoi(stamp.substr(6, 2))};
}

// What a calendar program shows on one day: "HHMM-HHMM summary" for every occurrence.
std::multiset<std::string> occurrencesOn(const Calendar& cal, Date day)
{
    std::multiset<std::string> out;
    std::set<std::pair<std::string, std::string>> overridden;  // (uid, recurrence date)
    for (const IcsEvent& e : cal.events)
        if (e.props.count("RECURRENCE-ID"))
            overridden.insert({e.props.at("UID"), e.props.at("RECURRENCE-ID").substr(0, 8)});
    auto text = [](const IcsEvent& e) {
        // Characters 9 to 12 are the HHMM after the T. For example "20260302T080000" gives "0800".
        return e.props.at("DTSTART").substr(9, 4) + "-" + e.props.at("DTEND").substr(9, 4) + " " + e.props.at("SUMMARY");
    };
    char key[16];
    // The YYYYMMDD key for the day is compared with the date prefixes of overrides and EXDATEs.
    std::snprintf(key, sizeof key, "%04d%02d%02d", day.year, day.month, day.day);
    for (const IcsEvent& e : cal.events) {
        const Date start = dateOf(e.props.at("DTSTART"));
        const auto rule = e.props.find("RRULE");
        if (rule == e.props.end()) {
            if (start == day)
                out.insert(text(e));
            continue;
        }
        const int interval = rule->second.find("INTERVAL=2") != std::string::npos ? 2 : 1;
        const Date until = dateOf(rule->second.substr(rule->second.find("UNTIL=") + 6));
        const int gap = daysBetween(start, day);
        // Take a series starting Monday 2026-03-02 with INTERVAL=2. On 03-16 the gap is 14 and 14
        // % 14 == 0, so the occurrence is shown. On 03-09 the gap is 7 and it is skipped. Days
        // before the start or after UNTIL are always skipped.
        if (gap < 0 || gap % (7 * interval) != 0 || until < day || overridden.count({e.props.at("UID"), key}))
            continue;
        if (std::any_of(e.exdates.begin(), e.exdates.end(), [&](const std::string& x) { return x.substr(0, 8) == key; }))
            continue;
        out.insert(text(e));
    }
    return out;
}

// ---- The school ---------------------------------------------------------------------------

// Monday to Friday, two morning and two afternoon periods; a break before period 1 and after
// period 2. Period 4's time cannot be read.
struct PublishSchool {
    // The output folder is created empty for each test and receives the published site.
    test::SchoolFile f{{1, 2, 3, 4, 5}, 2, 2, 0};
    test::TempDir out;
    // (weekday, period, class, teacher, subject, ishalf) as stored
    std::vector<std::array<int, 6>> lessons{
        {1, 1, 1, 1, 1, 0}, {2, 1, 1, 1, 1, 0}, {3, 3, 1, 1, 1, 0},  // 语文 张老师, class 1
        {1, 2, 1, 2, 2, 1}, {1, 2, 1, 3, 3, 2},                      // 数学 / 英语 alternate weeks
        {2, 2, 2, 1, 1, 0},                                          // 语文 class 2
        {4, 3, 1, 4, 4, 0}, {4, 3, 2, 4, 4, 0},                      // 体育 merged classes 1 and 2
        {5, 4, 2, 2, 2, 0},                                          // in the period without a time
    };

    PublishSchool()
    {
        f.addGrade(1, "初一");
        f.addClass(1, 1, "一班");
        f.addClass(2, 1, "二班");
        f.addSubject(1, "语文");
        f.addSubject(2, "数学");
        f.addSubject(3, "英语");
        f.addSubject(4, "体育", 0, 0, 1);
        // The room row is inserted directly because the fixture has no helper for rooms. The
        // calendar test expects its name as the PE lesson's LOCATION.
        f.db().exec("insert into roombd(roomid, roomname, roomnum, roomsize) values(1, '操场', 1, 4)");
        f.addTeacher(1, "张老师");
        f.addTeacher(2, "李老师");
        f.addTeacher(3, "王老师");
        f.addTeacher(4, "赵老师");
        f.addAssignment(1, 1, 1, 30);
        f.addAssignment(2, 1, 2, 5);
        f.addAssignment(3, 1, 3, 5);
        f.addAssignment(1, 2, 1, 10);
        f.addAssignment(2, 2, 2, 10);
        f.addAssignment(4, 1, 4, 10, 1);
        f.addAssignment(4, 2, 4, 10, 1);
        for (const auto& l : lessons)
            f.addLesson(l[0], l[1], l[2], l[3], l[4], l[5]);
        // The first three texts use different separators and must all parse. The fourth holds no
        // clock time, so period 4 is reported as untimed and left out of the calendars.
        const char* times[] = {"8:00-8:45", "８：５５～９：４０", "14:00 — 14:45", "下午第二节"};
        for (int k = 1; k <= 4; ++k)
            f.db().exec("insert into timebd(jieid, jietime) values(?, ?)", k, times[k - 1]);
        // One break comes before period 1 and one after period 2. The page test checks that they
        // are placed in that order.
        f.db().exec("insert into publictimebd(beforjie, timestr, timetxt) values(0, '早读', '7:30-7:50'), "
                    "(2, '午休', '11:40-14:00')");
    }

    // The default term runs from Monday 2026-03-02 to Sunday 03-29, four weeks with given dates.
    // The stored timetable must load before publishing.
    PublishResult publish(Term term = {{2026, 3, 2}, {2026, 3, 29}, true})
    {
        engine::TimetableModel m;
        EXPECT_TRUE(loadStoredTimetable(f.db(), m));
        return publishSite(f.db(), m, out.path().string(), {"实验中学", term, 1772000000});
    }
    std::string file(const std::string& name) const { return readFile(out.path() / name); }
};

const std::map<int, std::string> kSubjects{{1, "语文"}, {2, "数学"}, {3, "英语"}, {4, "体育"}};
const std::map<int, std::string> kTeachers{{1, "张老师"}, {2, "李老师"}, {3, "王老师"}, {4, "赵老师"}};
// There are four periods a day, so slots run from 1 to 20. For example, Monday period 1 is 1,
// Tuesday period 2 is 6 and Thursday period 3 is 15.
int slotOf(int weekday, int period) { return (weekday - 1) * 4 + period; }

// Times are counted in minutes after midnight, so 8:00 is 480 and 8:45 is 525. Accepted forms
// allow ASCII or full-width digits and separators, and ASCII or ideographic blanks around them.
// Rejected forms include an end not after the start, minute 60, hour 24, one-digit minutes,
// three-digit hours, dot separators and any extra words.
TEST(PeriodTime, ReadsClockRangesWithAsciiOrFullWidthSeparatorsAndRefusesTheRest)
{
    const std::pair<const char*, std::optional<PeriodTime>> cases[] = {
        {"8:00-8:45", PeriodTime{480, 525}},
        {"08:00-08:45", PeriodTime{480, 525}},
        {" 8:00 - 8:45 ", PeriodTime{480, 525}},
        {"8:00–8:45", PeriodTime{480, 525}},    // en dash
        {"8:00—8:45", PeriodTime{480, 525}},    // em dash
        {"8:00~8:45", PeriodTime{480, 525}},
        {"8:00～8:45", PeriodTime{480, 525}},   // full-width tilde
        {"8:00－8:45", PeriodTime{480, 525}},   // full-width hyphen
        {"8：00-8：45", PeriodTime{480, 525}},  // full-width colon
        {"１４：００～１４：４５", PeriodTime{840, 885}},
        {"　13:30-14:15　", PeriodTime{810, 855}},  // ideographic blanks
        {"23:00-23:59", PeriodTime{1380, 1439}},
        {"", std::nullopt},
        {"8:00", std::nullopt},
        {"8:00-", std::nullopt},
        {"8:45-8:00", std::nullopt},   // ends before it starts
        {"8:00-8:00", std::nullopt},
        {"8:60-9:10", std::nullopt},
        {"24:00-24:30", std::nullopt},
        {"8.00-8.45", std::nullopt},
        {"8:0-8:45", std::nullopt},
        {"8:00-8:45上课", std::nullopt},
        {"108:00-108:45", std::nullopt},
        {"8:00至8:45", std::nullopt},
        {"上午第一节", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(readPeriodTime(text), want) << text;
}

// Each term starts on the first Monday after today; a Monday itself moves on a week. It covers 20
// weeks, so the end is 139 days later and falls on a Sunday. Such a term is marked as not given.
TEST(PeriodTime, DefaultTermIsTwentyWeeksFromTheComingMonday)
{
    const std::pair<Date, Date> cases[] = {
        {{2026, 3, 4}, {2026, 3, 9}},     // Wednesday
        {{2026, 3, 9}, {2026, 3, 16}},    // a Monday: the next one
        {{2026, 3, 8}, {2026, 3, 9}},     // Sunday
        {{2025, 12, 30}, {2026, 1, 5}},   // across the year
    };
    for (const auto& [today, monday] : cases) {
        const Term t = defaultTerm(today);
        EXPECT_EQ(t.from, monday) << tmpkb::isoDate(today);
        EXPECT_EQ(daysBetween(t.from, t.to), 20 * 7 - 1);
        EXPECT_EQ(tmpkb::weekdayOf(t.to), 7);
        EXPECT_FALSE(t.given);
    }
}

TEST(IcsText, EscapesTextAndFoldsAtSeventyFiveOctetsBetweenCharacters)
{
    const std::pair<const char*, const char*> escapes[] = {
        {"a,b;c\\d", "a\\,b\\;c\\\\d"}, {"一\n二", "一\\n二"}, {"一\r\n二", "一\\n二"}, {"x:y\"z", "x:y\"z"}};
    for (const auto& [raw, want] : escapes)
        EXPECT_EQ(icsEscape(raw), want) << raw;

    // The prefix is 8 octets plus lead x's, followed by 60 three-octet characters. Varying lead
    // from 0 to 3 puts the 75-octet limit before, inside and after a character, so every fold
    // position is tested.
    for (size_t lead = 0; lead < 4; ++lead) {  // every position of a 3-octet character at the cut
        const std::string line = "SUMMARY:" + std::string(lead, 'x') + [] {
            std::string s;
            for (int i = 0; i < 60; ++i)
                s += "课";
            return s;
        }();
        const std::string folded = icsLine(line);
        const Calendar c = readCalendar(folded);
        EXPECT_EQ(c.error, "") << lead;
        std::string unfolded = folded;
        // Removing each CRLF-plus-space must give back the original line, so folding may insert
        // nothing else.
        for (size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;)
            unfolded.erase(at, 3);
        EXPECT_EQ(unfolded, line + "\r\n");
    }
    EXPECT_EQ(icsLine(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
    // A 76-octet line splits into 75 octets and a continuation made of a space and the last octet.
    EXPECT_EQ(icsLine(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
}

TEST(PublishSite, PagesAreWellFormedAndHoldEveryStoredLessonOnceInItsCell)
{
    PublishSchool s;
    const PublishResult r = s.publish();
    // The site has nine pages: index and whole-school page, two classes, four teachers and one
    // room. It has six calendars, one for each class and teacher and none for the room.
    EXPECT_EQ(r.pages, 2 + 2 + 4 + 1);
    EXPECT_EQ(r.calendars, 2 + 4);
    EXPECT_EQ(r.untimedPeriods, std::vector<int>{4});

    struct Timetable {
        std::string page;
        std::function<bool(const std::array<int, 6>&)> holds;
        // Class pages name the teacher, teacher pages the short class name, and the room page the
        // full class name.
        std::function<std::string(const std::array<int, 6>&)> other;  // the other party shown
    };
    std::vector<Timetable> timetables;
    for (int c : {1, 2})
        timetables.push_back({classPage(c), [c](const auto& l) { return l[2] == c; },
                              [](const auto& l) { return kTeachers.at(l[3]); }});
    for (int t : {1, 2, 3, 4})
        timetables.push_back({teacherPage(t), [t](const auto& l) { return l[3] == t; },
                              [](const auto& l) { return std::string(l[2] == 1 ? "一" : "二"); }});
    timetables.push_back({roomPage(1), [](const auto& l) { return l[4] == 4; },
                          [](const auto& l) { return std::string(l[2] == 1 ? "一班" : "二班"); }});
    for (const Timetable& t : timetables) {
        SCOPED_TRACE(t.page);
        const Page page = readPage(s.file(t.page));
        ASSERT_EQ(page.error, "");
        std::map<int, std::string> cells;
        for (const auto& cell : page.cells)
            cells[cell.slot] += cell.text;
        // Every page has all 20 slots, empty ones included.
        EXPECT_EQ(cells.size(), 20u);
        // Each subject named as often as the timetable holds lessons there: a room lists each class.
        std::map<int, std::multiset<std::string>> want;
        for (const auto& l : s.lessons)
            if (t.holds(l))
                want[slotOf(l[0], l[1])].insert(kSubjects.at(l[4]));
        if (t.page == teacherPage(4))
            want[slotOf(4, 3)] = {"体育"};  // the merged group is one lesson of the teacher
        // Occurrences of each subject name are counted, so a slot listing a subject twice must
        // have two lessons there. The room's Thursday period 3 lists 体育 for both classes.
        for (const auto& [slot, text] : cells) {
            std::multiset<std::string> found;
            for (const auto& [id, subject] : kSubjects)
                for (size_t at = text.find(subject); at != std::string::npos; at = text.find(subject, at + 1))
                    found.insert(subject);
            EXPECT_EQ(found, want[slot]) << "slot " << slot << ": " << text;
        }
        for (const auto& l : s.lessons) {
            if (!t.holds(l))
                continue;
            const std::string& text = cells[slotOf(l[0], l[1])];
            EXPECT_NE(text.find(t.other(l)), std::string::npos) << text;
        }
    }

    const Page whole = readPage(s.file(kWholePage));
    ASSERT_EQ(whole.error, "");
    std::map<std::pair<int, int>, std::string> wholeCells;  // (class row, slot)
    for (const auto& cell : whole.cells)
        wholeCells[{cell.row - 2, cell.slot}] += cell.text;  // two header rows
    EXPECT_EQ(wholeCells.size(), 40u);
    for (const auto& [key, text] : wholeCells) {
        std::multiset<std::string> want, found;
        for (const auto& l : s.lessons)
            if (l[2] == key.first && slotOf(l[0], l[1]) == key.second)
                want.insert(kSubjects.at(l[4]));
        // Only presence is checked here, so each subject counts once per cell however often it
        // appears.
        for (const auto& [id, subject] : kSubjects)
            if (text.find(subject) != std::string::npos)
                found.insert(subject);
        EXPECT_EQ(found, want) << key.first << "/" << key.second << ": " << text;
    }

    const std::string index = s.file(kIndexPage);
    const Page indexPage = readPage(index);
    ASSERT_EQ(indexPage.error, "");
    // A sample of pages must each be linked from the index exactly once.
    for (const std::string& page : {std::string(kWholePage), classPage(1), classPage(2), teacherPage(4), roomPage(1)})
        EXPECT_EQ(std::count(indexPage.links.begin(), indexPage.links.end(), page), 1) << page;
    EXPECT_NE(index.find("<html lang=\"zh-CN\">"), std::string::npos);
    // The index gives the term dates with their week count, 4 for the fixture's term.
    EXPECT_NE(index.find("2026年3月2日至2026年3月29日（4周）"), std::string::npos);
    // The untimed period is named together with its stored text.
    EXPECT_NE(index.find("第4节（“下午第二节”）"), std::string::npos);
    // The default-term notice is absent because this term's dates were given.
    EXPECT_EQ(index.find("未指定学期日期"), std::string::npos);
    const Page classOne = readPage(s.file(classPage(1)));
    EXPECT_EQ(std::count(classOne.links.begin(), classOne.links.end(), classCalendar(1)), 1);
    // The breaks stand between their periods with their times.
    const std::string page = s.file(classPage(1));
    EXPECT_LT(page.find("早读"), page.find("第1节"));
    EXPECT_LT(page.find("第2节"), page.find("午休"));
    EXPECT_LT(page.find("11:40-14:00"), page.find("第3节"));
}

TEST(PublishSite, CalendarsGiveEachWeeksLessonsAtTheirPeriodsTimes)
{
    PublishSchool s;
    s.publish();
    // Period 4 is missing from this map, so lessons in it are expected in no calendar (see the
    // check below).
    const std::map<int, std::string> times{{1, "0800-0845"}, {2, "0855-0940"}, {3, "1400-1445"}};
    for (const auto& [file, kind, id] : std::vector<std::tuple<std::string, int, int>>{
             {classCalendar(1), 0, 1}, {classCalendar(2), 0, 2}, {teacherCalendar(1), 1, 1},
             {teacherCalendar(2), 1, 2}, {teacherCalendar(3), 1, 3}, {teacherCalendar(4), 1, 4}}) {
        SCOPED_TRACE(file);
        const Calendar cal = readCalendar(s.file(file));
        ASSERT_EQ(cal.error, "");
        EXPECT_EQ(cal.props.at("VERSION"), "2.0");
        for (const IcsEvent& e : cal.events) {
            // DTSTAMP is in UTC, while lesson times carry no Z and stay in the reader's local
            // time.
            EXPECT_EQ(e.props.at("DTSTAMP").back(), 'Z');
            EXPECT_EQ(e.props.at("DTSTART").find_first_of("Z"), std::string::npos);  // floating local time
        }
        // For each day of the four weeks from Monday 03-02, the expected occurrences are built
        // from the stored lessons and compared.
        for (int week = 0; week < 4; ++week)
            for (int weekday = 1; weekday <= 7; ++weekday) {
                const Date day = addDays({2026, 3, 2}, week * 7 + weekday - 1);
                std::multiset<std::string> want;
                std::set<std::pair<int, int>> merged;
                for (const auto& l : s.lessons) {
                    if ((kind == 0 ? l[2] : l[3]) != id || l[0] != weekday || !times.count(l[1]))
                        continue;
                    // Weeks are counted from 0. The first half (value 1) is taught in weeks 0 and
                    // 2, the second half (value 2) in weeks 1 and 3.
                    if ((l[5] == 1 && week % 2 == 1) || (l[5] == 2 && week % 2 == 0))
                        continue;  // alternate weeks: the first half in weeks 1, 3, ...
                    // A teacher's calendar gets one event for the merged PE group at a slot,
                    // labelled with both classes as "一/二".
                    if (kind == 1 && l[4] == 4 && !merged.insert({l[0], l[1]}).second)
                        continue;  // one event for the merged group
                    const std::string other = kind == 0                ? kTeachers.at(l[3])
                                              : kind == 1 && l[4] == 4 ? std::string("一/二")
                                                                       : std::string(l[2] == 1 ? "一班" : "二班");
                    want.insert(times.at(l[1]) + " " + kSubjects.at(l[4]) + " " + other);
                }
                EXPECT_EQ(occurrencesOn(cal, day), want) << tmpkb::isoDate(day);
            }
        // Nothing outside the term.
        EXPECT_TRUE(occurrencesOn(cal, {2026, 3, 30}).empty());
        EXPECT_TRUE(occurrencesOn(cal, {2026, 2, 23}).empty());
    }
    const Calendar cal = readCalendar(s.file(classCalendar(1)));
    const auto pe = std::find_if(cal.events.begin(), cal.events.end(),
                                 [](const IcsEvent& e) { return e.props.at("SUMMARY").rfind("体育", 0) == 0; });
    ASSERT_NE(pe, cal.events.end());
    EXPECT_EQ(pe->props.at("LOCATION"), "操场");
}

TEST(PublishSite, PublishingAgainKeepsEveryUidAndUidsAreUniquePerCalendar)
{
    PublishSchool s;
    s.publish();
    const std::string first = s.file(classCalendar(1));
    s.publish();
    // A second publish writes the same bytes, so the UIDs are derived from the data and stay
    // stable for subscribers.
    EXPECT_EQ(s.file(classCalendar(1)), first);
    for (const std::string& file : {classCalendar(1), classCalendar(2), teacherCalendar(4)}) {
        std::set<std::string> uids;
        for (const IcsEvent& e : readCalendar(s.file(file)).events)
            EXPECT_TRUE(uids.insert(e.props.at("UID")).second) << e.props.at("UID");
    }
}

TEST(PublishSite, TemporaryTimetableChangesBecomeExceptionsOnTheirDates)
{
    PublishSchool s;
    // Monday 2026-03-09 to Tuesday 03-10: class 1's Monday period 1 taught by 李老师 (数学), its
    // Tuesday period 1 removed, its empty Monday period 3 given 英语.
    s.f.db().exec("insert into kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) "
                  "values(1, '调课', '2026-03-09', '2026-03-10', '2026-03-01', 0)");
    // The three temporary rows are: Monday period 1 of class 1 taught by teacher 2 in subject 2;
    // Tuesday period 1 of class 1 with null teacher and subject, which removes it; and Monday
    // period 3 given teacher 3 and subject 3.
    s.f.withoutLinks([&] {
        s.f.db().exec("insert into kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) "
                      "values(0, 1, 1, 1, 2, 2, 0, 1), (0, 2, 1, 1, null, null, 0, 1), (0, 1, 3, 1, 3, 3, 0, 1)");
    });
    const PublishResult r = s.publish();
    // Two dates are changed, 03-09 and 03-10.
    EXPECT_EQ(r.changedDates, 2);
    const Calendar cal = readCalendar(s.file(classCalendar(1)));
    ASSERT_EQ(cal.error, "");
    using Set = std::multiset<std::string>;
    EXPECT_EQ(occurrencesOn(cal, {2026, 3, 9}),
              (Set{"0800-0845 数学 李老师", "0855-0940 英语 王老师", "1400-1445 英语 王老师"}));
    // Class 1's only Tuesday lesson was removed, so nothing is left on 03-10.
    EXPECT_EQ(occurrencesOn(cal, {2026, 3, 10}), Set{});
    EXPECT_EQ(occurrencesOn(cal, {2026, 3, 2}), (Set{"0800-0845 语文 张老师", "0855-0940 数学 李老师"}));
    EXPECT_EQ(occurrencesOn(cal, {2026, 3, 16}), (Set{"0800-0845 语文 张老师", "0855-0940 数学 李老师"}));
    EXPECT_EQ(occurrencesOn(cal, {2026, 3, 17}), Set{"0800-0845 语文 张老师"});
    // The teachers' calendars follow: 张老师 loses both, 李老师 gains Monday's.
    const Calendar zhang = readCalendar(s.file(teacherCalendar(1)));
    EXPECT_EQ(occurrencesOn(zhang, {2026, 3, 9}), Set{});
    // On 03-10 张老师 keeps class 2's Tuesday period 2 but loses class 1's period 1.
    EXPECT_EQ(occurrencesOn(zhang, {2026, 3, 10}), Set{"0855-0940 语文 二班"});
    EXPECT_EQ(occurrencesOn(zhang, {2026, 3, 3}), (Set{"0800-0845 语文 一班", "0855-0940 语文 二班"}));
    const Calendar li = readCalendar(s.file(teacherCalendar(2)));
    EXPECT_EQ(occurrencesOn(li, {2026, 3, 9}), Set{"0800-0845 数学 一班"});
    EXPECT_EQ(occurrencesOn(li, {2026, 3, 2}), Set{"0855-0940 数学 一班"});
    // The stored pages still show the stored timetable.
    EXPECT_EQ(readPage(s.file(classPage(1))).cells[0].text, "语文\n张老师");
}

TEST(PublishSite, NamesAreEscapedAndNeverBecomePaths)
{
    // The string holds HTML special characters and a path climb. It is used for the school, grade,
    // class, subject and teacher names.
    const std::string hostile = "<&\">/../../x";
    test::SchoolFile f({1}, 1, 0, 0);
    f.addGrade(1, hostile);
    f.addClass(1, 1, hostile);
    f.addSubject(1, "a,b;c\\" + hostile);
    f.addTeacher(1, hostile);
    f.addAssignment(1, 1, 1, 10);
    f.addLesson(1, 1, 1, 1, 1);
    f.db().exec("insert into timebd(jieid, jietime) values(1, '8:00-8:45')");
    test::TempDir dir;
    const fs::path out = dir.path() / "site";
    engine::TimetableModel m;
    ASSERT_TRUE(loadStoredTimetable(f.db(), m));
    publishSite(f.db(), m, out.string(), {hostile, {{2026, 3, 2}, {2026, 3, 8}, true}, 1772000000});

    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        names.insert(fs::relative(e.path(), dir.path()).string());
    // Files are named by ids only, and no entry appears outside the site folder. There is no room
    // page because the school has no rooms.
    EXPECT_EQ(names, (std::set<std::string>{"site", "site/index.html", "site/school.html", "site/class-1.html",
                                            "site/class-1.ics", "site/teacher-1.html", "site/teacher-1.ics"}));
    for (const char* name : {"index.html", "school.html", "class-1.html", "teacher-1.html"}) {
        const std::string html = readFile(out / name);
        const Page page = readPage(html);
        EXPECT_EQ(page.error, "") << name;
        EXPECT_EQ(html.find(hostile), std::string::npos) << name;
        // The escaped form must appear in every page, showing that the name was written and not
        // just dropped.
        EXPECT_NE(html.find("&lt;&amp;&quot;&gt;/../../x"), std::string::npos) << name;
    }
    const Calendar cal = readCalendar(readFile(out / "class-1.ics"));
    ASSERT_EQ(cal.error, "");
    EXPECT_EQ(cal.props.at("X-WR-CALNAME"), hostile);
    ASSERT_EQ(cal.events.size(), 1u);
    // The summary joins the subject and teacher names with a space. Commas, semicolons and
    // backslashes come back intact after ICS escaping.
    EXPECT_EQ(cal.events[0].props.at("SUMMARY"), "a,b;c\\" + hostile + " " + hostile);
}

TEST(PublishSite, RemovesOnlyItsOwnStaleFiles)
{
    PublishSchool s;
    // Files matching the publisher's name patterns with ids not in the school must go. Non-numeric
    // ids, extra suffixes, other prefixes and other file types must stay.
    for (const char* name : {"class-9.html", "class-9.ics", "teacher-77.ics", "room-5.html", "notes.txt",
                             "class-x.html", "class-9.html.bak", "my-class-9.html"})
        std::ofstream(s.out.path() / name) << "x";
    s.publish();
    for (const char* gone : {"class-9.html", "class-9.ics", "teacher-77.ics", "room-5.html"})
        EXPECT_FALSE(fs::exists(s.out.path() / gone)) << gone;
    // class-2.html is a current page and must exist after publishing.
    for (const char* kept : {"notes.txt", "class-x.html", "class-9.html.bak", "my-class-9.html", "class-2.html"})
        EXPECT_TRUE(fs::exists(s.out.path() / kept)) << kept;
}

TEST(PublishSite, WithoutTermDatesTheIndexSaysTheDefaultWeeks)
{
    PublishSchool s;
    // From Wednesday 2026-03-04 the term starts Monday 03-09 and ends Sunday 07-26.
    s.publish(defaultTerm({2026, 3, 4}));
    const std::string index = s.file(kIndexPage);
    EXPECT_NE(index.find("未指定学期日期，日历按下周一起的20周计算"), std::string::npos);
    EXPECT_NE(index.find("2026年3月9日至2026年7月26日（20周）"), std::string::npos);
}

TEST(PublishCli, WritesTheSiteAndRefusesBadDatesEmptySchoolsAndUnwritableFolders)
{
    test::TempDir dir;
    const std::string school = test::shellQuote(dir.file("school.dat"));
    ASSERT_EQ(test::runCli("demo " + school + " --size small").exitCode, 0);
    ASSERT_EQ(test::runCli("schedule " + school + " --seed 7").exitCode, 0);
    const std::string out = test::shellQuote(dir.file("site"));
    // A plain file named "plain" makes the folder "plain/site" impossible to create.
    std::ofstream(dir.path() / "plain") << "x";
    struct Case {
        std::string args;
        int exit;
        std::string says;
    } cases[] = {
        {"--out " + out + " --from 2026-03-02 --to 2026-07-12", 0, "index.html"},
        {"--out " + out + " --from 2026-02-30 --to 2026-07-12", 2, "YYYY-MM-DD"},
        {"--out " + out + " --from 2026-3-2 --to 2026-07-12", 2, "YYYY-MM-DD"},
        {"--out " + out + " --from 2026-03-02", 2, "--from 和 --to"},
        {"--out " + out + " --from 2026-07-12 --to 2026-03-02", 2, "早于"},
        {"--from 2026-03-02 --to 2026-07-12", 2, "--out"},
        {"--out " + test::shellQuote(dir.file("plain/site")), 3, "无法建立文件夹"},
    };
    for (const Case& c : cases) {
        const test::CliRun r = test::runCli("publish " + school + " " + c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "site" / classCalendar(1)));
    // From 03-02 to 07-12 is 133 days, which is 19 weeks.
    EXPECT_NE(readFile(dir.path() / "site" / kIndexPage).find("2026年3月2日至2026年7月12日（19周）"), std::string::npos);

    const std::string empty = test::shellQuote(dir.file("empty.dat"));
    ASSERT_EQ(test::runCli("init " + empty).exitCode, 0);
    const test::CliRun r = test::runCli("publish " + empty + " --out " + out);
    // A freshly initialised school has no timetable, so publishing is refused with code 2 and the
    // kNoTimetable message.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find(kNoTimetable), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv::exporting
