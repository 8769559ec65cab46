#pragma once
// A data file built row by row for one test.

#include "engine/timetable_model.h"
#include "store/datafile.h"
#include "support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

class SchoolFile {
public:
    // A new data file with the given weekdays taught and periods per part of the day.
    SchoolFile(std::vector<int> weekdays, int mor, int aft, int nig);
    ~SchoolFile();

    store::Database& db() { return file_.db(); }
    const std::string& path() const { return path_; }

    void addGrade(int jiid, const std::string& name);
    void addClass(int banid, int jiid, const std::string& name = {});
    void addSubject(int kemuid, const std::string& name = {}, int maxjie = 0, int lianpai = 0, int roomid = 0);
    void addTeacher(int teaid, const std::string& name = {});
    void addAssignment(int teaid, int banid, int keid, int jieshu, int heban = 0);
    void addLesson(int weekday, int period, int banid, int teaid, int keid, int ishalf = 0, int teshu = 0);
    void addFixed(int weekday, int period, int banid, const std::string& name);

    // Classes 1..classes in grade 1, subjects 1..subjects, teachers 1..teachers.
    void addSchool(int classes, int subjects, int teachers);

    // Rows that name missing parents need the links off while they are written.
    void withoutLinks(const std::function<void()>& fn);

private:
    TempDir dir_;
    std::string path_;
    store::DataFile file_;
};

}  // namespace qv::test
