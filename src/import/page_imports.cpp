/*
 * Runs each list import the windows offer, from the file dialog with its sample grid to the
 * closing message that names the backup. Five imports go through readThenApply. It reads the sheet
 * into a copy of the editor's state, shows the changes and asks for confirmation, backs up the
 * data file, and only then moves the copy into the caller's state. The groups import reads and
 * confirms in a similar way, but writeGroups writes straight to the database after the backup.
 * installImportServices puts the six runners into the host's PageServices so other pages can start
 * them.
 */
#include "import/page_imports.h"

#include "import/import_changes.h"
#include "import/list_imports.h"
#include "import/teacher_imports.h"
#include "pagehost/import_dialog.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "store/datafile.h"
#include "store/users.h"
#include "text/names.h"

#include <QApplication>

#include <optional>

namespace qv::importing {

using app::askForSheet;
using app::chooseImportFile;
using app::ImportDialogSpec;
using app::q;
using app::readFirstSheet;

namespace {

void tell(app::PageHost& host, const std::string& text) { host.hooks().inform(host.dialogParent(), q(text)); }

bool confirm(app::PageHost& host, const char* title, const std::string& question)
{
    // Cancel is passed as the preselected answer, and the result is true only when the hook
    // reports OK.
    return host.hooks().askOkCancel(host.dialogParent(), q(title), q(question), app::Preselect::Cancel);
}

// The question before an import: `lead` (the import's own question, when it has one), the
// changes, and the warning the command line would refuse on.
std::string changesQuestion(const std::string& lead, const ImportChanges& changes)
{
    // With an empty lead the question starts directly with the change list; otherwise the lead is
    // followed by a blank line, e.g. "Q" gives "Q\n\n" plus the changes.
    std::string question = (lead.empty() ? "" : lead + "\n\n") + changesText(changes);
    // When forceNeeded gives a reason, it is appended as a marked note after the changes.
    if (const auto why = forceNeeded(changes))
        question += "\n注意：" + *why + "\n";
    return question;
}

// Every list import in the window goes this way: the sheet is read into a copy of the editor's
// state, the user sees what will change and confirms ("取消" preselected), the data file is
// backed up, and only then does the editor take the rows. Returns the backup's path, or empty
// when nothing was imported.
template <typename State, typename Read, typename Rows>
std::string readThenApply(app::PageHost& host, const sheets::Sheet& sheet, State& state, const char* title,
                          const std::string& lead, const std::string& what, Read read, Rows rows)
{
    // Optional because readSheet may throw before there is a value; r is dereferenced only after
    // the try block has completed.
    std::optional<ReadSheet<State>> r;
    try {
        r = readSheet(sheet, state, what, read, rows);
    } catch (const text::SheetRefusal& e) {
        // A refused sheet ends the import with the refusal text and the note that nothing changed;
        // `state` has not been touched at this point.
        tell(host, std::string(e.what()) + "\n没有导入，数据未作修改。");
        return {};
    }
    const ImportChanges& changes = r->changes;
    // With no changes, count.added chooses between the two messages: rows were read but equal what
    // exists, or no usable rows were found. When matchedNothing is set, the question is still
    // asked even without changes.
    if (changes.none() && !changes.matchedNothing) {
        tell(host, r->count.added > 0 ? "表中的数据与现有数据相同，数据未作修改。" : "表中没有可导入的数据，数据未作修改。");
        return {};
    }
    // The confirmation text is the changes question with a final "import?" line appended.
    if (!confirm(host, title, changesQuestion(lead, changes) + "\n确定导入吗？"))
        return {};
    std::string backup;
    try {
        // A failed backup is reported and returns empty, so the editor never takes rows without a
        // backup.
        backup = backupBeforeImport(host.dataFile());
    } catch (const std::exception& e) {
        tell(host, e.what());
        return {};
    }
    // Moving the work copy is the last step. It is reached only after both the confirmation and
    // the backup have succeeded.
    state = std::move(r->work);
    return backup;
}

// Appended to every success message: a newline, the backup lead text, then the backup path.
std::string backupNote(const std::string& backup) { return std::string("\n") + kBackupMadeLead + backup; }

}  // namespace

bool runGradesImport(app::PageHost& host, basedata::ClassPage& page)
{
    // The sample grid has one column per grade: grade name in row 1, class names below. The third
    // grade lists only three classes, so its last cell is empty.
    const auto sheet = askForSheet(host, {"FrmExcelToBan",
                                          "从EXCEL或WPS表格导入年级、班级名称",
                                          "注意:每级一列，第1行填年级名称，第2行起填各班名称。",
                                          {{"初一", "初二", "初三"}, {"1班", "1班", "1班"}, {"2班", "2班", "2班"},
                                           {"3班", "3班", ""}},
                                          "从Excel或Wps导入",
                                          {}});
    if (!sheet)
        return false;
    // The page itself is the state that readThenApply copies and replaces; the empty lead makes
    // the question begin with the changes.
    const std::string backup = readThenApply(host, *sheet, page, "导入班级", {}, "年级和班级", importGradesAndClasses,
                                             classRows);
    if (backup.empty())
        return false;
    tell(host, kClassesImported + backupNote(backup));
    return true;
}

bool runLessonCountsImport(app::PageHost& host, basedata::SubjectPage& page)
{
    // The template callback captures host and page by reference, so it can only be used while this
    // call is running.
    ImportDialogSpec spec{"FrmExcelToKe", "从EXCEL或WPS导入科目节数", {},
                          {{"科目", "初一", "初二"}, {"语文", "5", "5"}, {"数学", "5", "4,5,5"}, {"英语", "4", "4"}},
                          {}, [&host, &page] {
                              app::showTemplate(host, lessonCountsTemplate(page), "科目节数表模.xlsx");
                          }};
    const auto sheet = askForSheet(host, spec);
    if (!sheet)
        return false;
    const std::string backup = readThenApply(host, *sheet, page, "导入科目节数", {}, "科目节数", importLessonCounts,
                                             lessonCountRows);
    if (backup.empty())
        return false;
    tell(host, kImportDone + backupNote(backup));
    return true;
}

bool runRoomsImport(app::PageHost& host, std::vector<basedata::RoomRow>& rooms)
{
    const auto sheet = askForSheet(host, {"FrmExcelToRoom",
                                          "从EXCEL或WPS导入公共场室",
                                          {},
                                          {{"公共场室名称", "个数", "容量"}, {"电脑室", "2", "1"}, {"实验室", "1", "1"},
                                           {"操场", "1", "3"}},
                                          "导入...",
                                          {}});
    if (!sheet)
        return false;
    // Here the state is the rooms vector itself rather than a page.
    const std::string backup =
        readThenApply(host, *sheet, rooms, "导入公共场室", {}, "公共场室", importRooms, roomRows);
    if (backup.empty())
        return false;
    tell(host, kRoomsImported + backupNote(backup));
    return true;
}

bool runGroupsImport(app::PageHost& host, basedata::GroupKind kind)
{
    // The kind only chooses between the teacher and subject sample grids; readGroups and
    // writeGroups are passed the kind directly.
    const bool teachers = kind == basedata::GroupKind::Teacher;
    ImportDialogSpec spec{"FrmExcelToZu", "从EXCEL或WPS导入分组", {},
                          teachers ? std::vector<std::vector<std::string>>{{"语文组", "数学组", "英语组"},
                                                                         {"王老师", "李老师", "赵老师"},
                                                                         {"张老师", "刘老师", ""}}
                                   : std::vector<std::vector<std::string>>{{"主科", "副科"}, {"语文", "音乐"},
                                                                         {"数学", "美术"}, {"英语", "体育"}},
                          "导入...", {}};
    // The file is chosen and read in two steps, because the rows are read from the database's
    // point of view rather than into an editor copy.
    const std::string path = chooseImportFile(host, spec);
    if (path.empty())
        return false;
    store::Database& db = host.dataFile().db();
    const auto sheet = readFirstSheet(host, path);
    if (!sheet)
        return false;
    GroupsPlan plan;
    try {
        plan = readGroups(db, *sheet, kind);
    } catch (const text::SheetRefusal& e) {
        tell(host, std::string(e.what()) + "\n没有导入，数据未作修改。");
        return false;
    }
    // The overwrite question leads only when groups of this kind already exist. This path has no
    // check for an empty change list.
    if (!confirm(host, "是否覆盖",
                 changesQuestion(groupsExist(db, kind) ? groupsOverwriteQuestion(kind) : std::string(),
                                 groupChanges(db, plan))))
        return false;
    // Backup and write share one try block: a failure in either is reported as "groups unchanged"
    // and returns false. writeGroups' own result text becomes the success message.
    try {
        const std::string backup = backupBeforeImport(host.dataFile());
        tell(host, writeGroups(db, plan) + backupNote(backup));
    } catch (const std::exception& e) {
        tell(host, std::string("导入失败，分组未作修改：") + e.what());
        return false;
    }
    return true;
}

bool runAssignmentsImport(app::PageHost& host, teachers::TeacherPage& page)
{
    ImportDialogSpec spec{"frmExcelToTea", "从EXCEL或WPS导入教师任课数据", {},
                          {{"科目", "1班", "2班", "3班"}, {"语文", "王老师", "王老师", "李老师"},
                           {"数学", "张老师", "张老师,3,刘老师,2", "刘老师"}},
                          {}, [&host, &page] {
                              app::showTemplate(host, assignmentsTemplate(page), "任课数据表模.xlsx");
                          }};
    const auto sheet = askForSheet(host, spec);
    if (!sheet)
        return false;
    // kAssignmentsQuestion leads the confirmation, warning that existing assignments are replaced.
    const std::string backup = readThenApply(host, *sheet, page, kAssignmentsQuestionTitle, kAssignmentsQuestion, "任课",
                                             importAssignments, assignmentRows);
    if (backup.empty())
        return false;
    tell(host, kImportDone + backupNote(backup));
    return true;
}

bool runTeacherNamesImport(app::PageHost& host, teachers::TeacherPage& page)
{
    ImportDialogSpec spec{"FrmExcelToTeaName", "从EXCEL或WPS导入教师姓名",
                          "说明:\r\n此处只导入教师姓\r\n名和简称，不包含\r\n任课。",
                          {{"姓名", "简称"}, {"王小明", "王"}, {"李红", "李"}, {"张伟", "张"}},
                          "导入...", {}};
    const std::string path = chooseImportFile(host, spec);
    if (path.empty())
        return false;
    // The wait cursor covers only the file read and is restored before the result is checked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto sheet = readFirstSheet(host, path);
    QApplication::restoreOverrideCursor();
    if (!sheet)
        return false;
    const std::string backup =
        readThenApply(host, *sheet, page, kTeacherNamesQuestionTitle, page.TeaOldNum >= 1 ? kTeacherNamesQuestion : "",
                      "教师", importTeacherNames, teacherRows);
    if (backup.empty())
        return false;
    tell(host, kTeacherNamesDone + backupNote(backup));
    return true;
}

void installImportServices(app::PageHost& host)
{
    // Stores plain function pointers, so the runners stay callable for as long as the host's
    // services exist.
    app::PageServices& s = host.services();
    s.importGrades = &runGradesImport;
    s.importLessonCounts = &runLessonCountsImport;
    s.importRooms = &runRoomsImport;
    s.importGroups = &runGroupsImport;
    s.importAssignments = &runAssignmentsImport;
    s.importTeacherNames = &runTeacherNamesImport;
}

}  // namespace qv::importing
