#pragma once
// The timetable exports: one table per class, teacher or room in the shape "每日一行" or
// "每节一行" on one of six papers, and the whole-school sheet with its import template. The
// windows and the command line build their workbooks here; nothing below draws a window.

#include "sheets/workbook.h"
#include "views/cell_text.h"
#include "text/dates.h"
#include "views/distribution.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::exporting {

using engine::TimetableModel;
using views::TimetableKind;

// A break between periods: after period k (k = 0: before period 1).
struct PublicTime {
    std::string name;  // timestr
    std::string time;  // timetxt
};
// [0..P]; at most one per position.
using PublicTimes = std::vector<std::optional<PublicTime>>;
PublicTimes loadPublicTimes(store::Database& db, int periodsPerDay);

// The settings row of both export windows.
struct PrintSettings {
    std::string fontName1, fontName2;
    int fontSize1 = 16, fontSize2 = 10;
    std::string paper;  // one of the six codes; anything else reads as "A4"
    std::string timeHead, bottomText;
    bool hasRow = false;  // a stored row replaces the default subtitle and note
    std::string fontNameAll1, fontNameAll2;
    int fontSizeAll1 = 8, fontSizeAll2 = 6;
    std::string paperAll = "A3";
};
PrintSettings loadPrintSettings(store::Database& db);
// Rewrites the one row in one transaction; a subtitle or note of 256 characters or more keeps
// its stored value.
void savePrintSettings(store::Database& db, const PrintSettings& s);

// The school-year subtitle of a date: "2025至2026学年度第二学期" for months 1 to 6.
std::string schoolYearText(dates::Date today);

enum class GridShape { DayRows, PeriodRows };  // "每日一行", "每节一行"

struct Paper {
    const char* code;  // stored in PrintSetting.Paper
    const char* hint;
    sheets::Paper paper;
    sheets::Orientation orientation;
    int tablesPerSheet;  // 2: one under the other on portrait, side by side on landscape
    bool large;          // the large size set
};
// The six papers in button order.
const std::vector<Paper>& papers();
// The paper of a stored code; the first one for any other text.
const Paper& paperOf(const std::string& code);

struct TableOptions {
    GridShape shape = GridShape::PeriodRows;
    std::string paper = "A4";
    bool showSubject = true, showOther = true;  // "显示科目", "显示教师（班级）"
    std::string subjectFont, otherFont, titleFont;
    double subjectSize = 16, otherSize = 10;
    bool showTimes = false;      // "起止时间"
    bool teacherCounts = false;  // "教师节数"
    std::string subtitle, bottomText;
};

// Whether the school names any time: a period's time text or a public time's.
bool hasTimes(const TimetableModel& m, const PublicTimes& pt);

struct TableTarget {
    TimetableKind kind = TimetableKind::Class;
    int id = 0;
};

// A teacher's weekly lessons in shortest decimal form: a whole lesson counts 1, a half 0.5.
std::string teacherLessonCount(const TimetableModel& m, const engine::LessonGrids& g, int teacher);

// The texts of one timetable cell with the part-of-cell fonts, as the export writes it.
struct ExportCell {
    std::string text;
    std::vector<sheets::FontRun> runs;
};
// A room cell as printed: three or more classes at once give each subject once with its
// classes after it ("信息技术\n高一(1)、高一(2)、高一(3)"); `subjectAndClass`: the lines read
// "subject class".
std::string roomCellLines(const std::string& text, bool subjectAndClass);
ExportCell tableCell(const TimetableModel& m, const engine::LessonGrids& g, const TableOptions& o, TableTarget t,
                     int slot);
// The table's name: the class, the teacher (with "(n节)" when counts are asked), the room.
std::string tableName(const TimetableModel& m, const engine::LessonGrids& g, const TableOptions& o, TableTarget t);

// Builds the workbook table by table, so that a window can show progress and stop between
// tables. Targets come classes first, then teachers, then rooms; pairing on a two-table paper
// restarts with each kind.
class TimetableBook {
public:
    TimetableBook(const TimetableModel& m, const engine::LessonGrids& g, PublicTimes pt, TableOptions o);
    void add(TableTarget t);
    // The finished workbook; at least one table must have been added.
    sheets::Workbook finish();
    // Sheets to print one by one (every sheet, in order).
    size_t sheetCount() const { return book_.sheetCount(); }

private:
    void newSheet();
    void fill(sheets::Sheet& sh, int position, TableTarget t);

    const TimetableModel& m_;
    const engine::LessonGrids& g_;
    PublicTimes pt_;
    TableOptions o_;
    const Paper& paper_;
    sheets::Workbook book_;
    TimetableKind lastKind_ = TimetableKind::Class;
    int onSheet_ = 0;  // tables on the last sheet
    bool any_ = false;
};

// Every target of `kind` in list order: classes grade by grade, teachers and rooms by id.
std::vector<TableTarget> allTargets(const TimetableModel& m, TimetableKind kind);

// Whether a spreadsheet takes the text as a sheet name.
bool validSheetName(const std::string& name);

// ---- The whole school on one sheet ----------------------------------------------------------

enum class WholeShape { ObjectRows = 1, ObjectColumns = 2, Blocks = 3 };

struct WholeOptions {
    bool teachers = false;  // "总任课表": one line per teacher
    WholeShape shape = WholeShape::ObjectRows;
    bool showSubject = true, subjectFull = true;
    bool showOther = true, otherFull = true;
    std::string subjectFont, otherFont, titleFont;
    double subjectSize = 8, otherSize = 6;
    bool fixedNames = false;  // "无课位置名称"
    std::string paper = "A3";  // or "A4"
    std::string subtitle;
    std::vector<int> objects;  // ticked classes or teachers, in list order
    std::vector<bool> subjects;  // ticked subjects by id; empty: all
    bool templateMode = false;   // the sheet the reverse import reads
    bool withLessons = true;     // template mode: fill the stored timetable
};

// One cell of the whole-school sheet.
ExportCell wholeCell(const TimetableModel& m, const engine::LessonGrids& g, const WholeOptions& o, int object,
                     int slot);
// A period's label: "第3节" gives "3"; other names stay; the template keeps the full name.
std::string wholePeriodLabel(const std::string& name, bool templateMode);
// The lessons of a teacher in ticked subjects (slots where the teacher grid holds one).
int teacherTotal(const TimetableModel& m, const engine::LessonGrids& g, const WholeOptions& o, int teacher);

sheets::Workbook wholeSchoolBook(const TimetableModel& m, const engine::LessonGrids& g, const PublicTimes& pt,
                                 const WholeOptions& o);

// The template the reverse import reads ("总课程表待导入空表模"), every class, with the stored
// timetable filled in or empty, from the data file as it is stored.
sheets::Workbook wholeTemplateBook(store::Database& db, bool withLessons);

// The window's opening options from the stored row: the stored fonts, sizes, paper, subtitle and
// note, with `titleFont` for empty or "楷体" names; times shown when the school names any.
TableOptions tableOptions(const PrintSettings& s, const TimetableModel& m, const PublicTimes& pt,
                          const std::string& titleFont, dates::Date today);
WholeOptions wholeOptions(const PrintSettings& s, const std::string& titleFont, dates::Date today);

// All the tables in one workbook. `step` runs after each table with the count done; returning
// false cancels, and the result is then empty.
using ExportStep = std::function<bool(size_t done)>;
std::optional<sheets::Workbook> timetableWorkbook(const TimetableModel& m, const engine::LessonGrids& g,
                                                  const PublicTimes& pt, const TableOptions& o,
                                                  const std::vector<TableTarget>& targets,
                                                  const ExportStep& step = {});

// The distribution view's table: captions from column 2 of row 1, one row per teacher and subject.
sheets::Workbook distributionBook(const views::Distribution& d);

inline constexpr const char* kTemplateTitle = "总课程表待导入空表模";
inline constexpr const char* kTemplateNote = "注意：科目与教师之间一定要用“Alt+回车”分隔为两行";
inline constexpr const char* kTemplateDone = "表模生成完毕，可以随意调整表格大小，但不要修改第1至5行内容。";
inline constexpr const char* kExportDone = "课程表导出已完成。（点“确定”后显示）";
inline constexpr const char* kCancelled = "已取消";
inline constexpr const char* kSelectOne = "请至少选择一张表。";

}  // namespace qv::exporting
