/*
 * Builds "before" and "after" RowSets of one kind, keyed by names a user reads, compares them, and
 * words the result. Each builder flattens one editor's state into such a set. compareRows diffs
 * two sets, changesText summarises the diff, and forceNeeded decides when the command line must be
 * forced. backupBeforeImport copies the data file to a free time-stamped name and throws when that
 * fails, so it has to run before anything is written.
 */
#include "import/import_changes.h"

#include "store/backup.h"
#include "store/datafile.h"
#include "store/paths.h"
#include "text/dates.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace qv::importing {

namespace {

// Units are tenths of a lesson: 25 gives "2.5节", and 30 gives "3节" with no decimal part.
std::string lessons(int units)
{
    const std::string whole = std::to_string(units / 10);
    return (units % 10 ? whole + "." + std::to_string(units % 10) : whole) + "节";
}

// An empty list gives an empty string, so its section vanishes from the summary. With 7 rows and
// first 5, the line gives the count 7, five rows joined by 、, then 等.
std::string listed(const char* title, const std::vector<std::string>& rows, size_t first)
{
    if (rows.empty())
        return {};
    std::string out = std::string(title) + std::to_string(rows.size()) + "条：";
    for (size_t i = 0; i < rows.size() && i < first; ++i)
        out += (i ? "、" : "") + rows[i];
    if (rows.size() > first)
        out += "等";
    return out + "\n";
}

}  // namespace

ImportChanges compareRows(std::string what, const RowSet& before, const RowSet& after)
{
    ImportChanges c;
    c.what = std::move(what);
    // The before set's size is the base that forceNeeded measures removals against.
    c.stored = static_cast<int>(before.size());
    // A key found only in after is added, and a key in both with another value is changed
    // (old→new). Keys found only in before are caught by the second loop.
    for (const auto& [key, value] : after) {
        const auto old = before.find(key);
        if (old == before.end())
            c.added.push_back(value.empty() ? key : key + " " + value);
        else if (old->second != value)
            c.changed.push_back(key + " " + old->second + "→" + value);
    }
    for (const auto& [key, value] : before)
        if (!after.contains(key))
            c.removed.push_back(value.empty() ? key : key + " " + value);
    return c;
}

std::string changesText(const ImportChanges& c, size_t firstRows)
{
    std::string out = c.what + "：原有" + std::to_string(c.stored) + "条，导入后新增" + std::to_string(c.added.size()) +
                      "条，修改" + std::to_string(c.changed.size()) + "条，删除" + std::to_string(c.removed.size()) +
                      "条。\n";
    if (c.matchedNothing)
        out += "表中没有一行或一列与现有数据的名称对应。\n";
    out += listed("新增", c.added, firstRows);
    out += listed("修改", c.changed, firstRows);
    out += listed("删除", c.removed, firstRows);
    return out;
}

std::optional<std::string> forceNeeded(const ImportChanges& c)
{
    if (c.matchedNothing)
        return "表中没有与现有数据对应的名称，导入会清空" + c.what + "。请检查表格（表头应在第1行）。";
    // The test is strictly more than half: with 10 stored rows, 6 removals refuse and 5 do not. An
    // empty store is never refused here.
    if (c.stored > 0 && static_cast<int>(c.removed.size()) * 2 > c.stored)
        return "导入会删除原有" + c.what + "的一半以上（" + std::to_string(c.removed.size()) + "/" +
               std::to_string(c.stored) + "条）。请检查表格是否选对。";
    return std::nullopt;
}

RowSet classRows(const basedata::ClassPage& page)
{
    RowSet rows;
    for (const basedata::GradeGroup& g : page.grades) {
        // Values are empty, so grades and classes can only be added or removed, never changed.
        rows.emplace(g.name, "");
        for (const basedata::ClassItem& c : g.classes)
            rows.emplace(g.name + " " + c.name, "");
    }
    return rows;
}

RowSet lessonCountRows(const basedata::SubjectPage& page)
{
    RowSet rows;
    for (const basedata::SubjectRow& r : page.rows)
        for (size_t i = 0; i < page.classes.size() && i < r.units.size(); ++i)
            if (r.units[i] > 0)
                rows[page.classes[i].name + "<" + r.name + ">"] = lessons(r.units[i]);
    return rows;
}

RowSet roomRows(const std::vector<basedata::RoomRow>& rooms)
{
    RowSet rows;
    for (const basedata::RoomRow& r : rooms) {
        std::string key = r.name;
        // Repeated names get "(2)", "(3)" and so on, so a second entry keeps its own key instead
        // of overwriting the first.
        for (int n = 2; rows.contains(key); ++n)
            key = r.name + "(" + std::to_string(n) + ")";
        rows[key] = "个数" + r.num + " 容量" + r.size;
    }
    return rows;
}

RowSet assignmentRows(const teachers::TeacherPage& page)
{
    std::map<std::string, int> units;
    for (int d = 0; d < page.demandSlots(); ++d) {
        const auto i = static_cast<size_t>(d);
        // Unused slots and slots without lessons are skipped. Slots sharing class, subject and
        // teacher are summed under one key, so splitting a load over two slots is not a change.
        if (!page.inUse(d) || page.RenkeJieshu[i] <= 0)
            continue;
        units[page.className(page.RenkeBan[i]) + "<" + page.subjectName(page.RenkeKe[i]) + ">" +
              page.TeaName[page.RenkeTea[i]]] += page.RenkeJieshu[i];
    }
    RowSet rows;
    for (const auto& [key, u] : units)
        rows[key] = lessons(u);
    return rows;
}

RowSet teacherRows(const teachers::TeacherPage& page)
{
    RowSet rows;
    for (int t : page.rows) {
        const std::string& name = page.TeaName[static_cast<size_t>(t)];
        std::string key = name;
        for (int n = 2; rows.contains(key); ++n)
            key = name + "(" + std::to_string(n) + ")";
        rows[key] = "";
    }
    return rows;
}

std::string backupBeforeImport(store::DataFile& file)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(store::programFolder()) / store::kImportBackupFolder;
    std::error_code ec;
    // Passing an error code keeps this call from throwing; only the backup status below decides
    // whether the import stops.
    fs::create_directories(folder, ec);
    // The name the damaged-file message looks for: the file's stem and the time to the second;
    // a second import within the same second takes the next free second.
    const std::string lead = store::kImportBackupPrefix + fs::path(file.path()).stem().string() + "_";
    fs::path target;
    for (std::time_t t = std::time(nullptr);; ++t) {
        target = folder / (lead + dates::stampCompact(dates::localTime(t)) + ".tqx");
        if (!fs::exists(target, ec))
            break;
    }
    // On any status but Ok, the message carries the status text and the target path.
    const store::BackupStatus status = store::backupDataFile(file, target.string());
    if (status != store::BackupStatus::Ok)
        throw std::runtime_error("导入前无法备份数据文件，没有导入。\n详细信息：" + store::backupMessage(status) + "（" +
                                 target.string() + "）");
    return target.string();
}

}  // namespace qv::importing
