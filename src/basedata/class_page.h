#pragma once
// Grades and classes as the classes page holds them, and their save.

#include <optional>
#include <string>
#include <vector>

namespace qv::store {
class Database;
}

namespace qv::basedata {

struct ClassItem {
    std::string name;
    int banid = 0;  // stored id; 0 for a class added on the page
};

struct GradeGroup {
    int number = 0;  // stored jiid; above 1000 for a grade not yet stored
    std::string name;
    std::vector<ClassItem> classes;
};

struct ClassPage {
    std::vector<GradeGroup> grades;
    int classCount() const;
};

inline constexpr int kFirstNewGrade = 1001;
inline constexpr int kLastNewGrade = 2000;
inline constexpr const char* kUnnamedGrade = "未命名 年级";
inline constexpr const char* kUnnamedClass = "未命名 班级";

ClassPage loadClassPage(store::Database& db);

// The first number from 1001 upward that no group uses; 0 when none is left.
int newGradeNumber(const ClassPage& page);
// Appends a grade with one unnamed class; returns its index, -1 when no number is left.
int addGrade(ClassPage& page);

// A failed check: the message and where the cursor goes (class -1 for a grade header).
struct ClassProblem {
    std::string message;
    int grade = -1;
    int cls = -1;
};
std::optional<ClassProblem> validateClassPage(const ClassPage& page);

// Writes the page in one transaction: grades and classes renumbered 1..n in display order, new
// classes given their grade's fixed slots and lesson counts, the merged groups repaired. Throws
// store::DbError; nothing is written then. Returns true when the merged-group repair changed
// something.
bool saveClassPage(store::Database& db, const ClassPage& page);

// Grade header patterns of the grade-name fill, first grade first; `year` for the college one.
enum class GradeFill { Primary, Junior789, Chu, NineYear, Senior, Complete, College };
std::vector<std::string> gradeFillNames(GradeFill fill, int gradeCount, int year);
void fillGradeNames(ClassPage& page, GradeFill fill, int year);
// Every class becomes grade name + a + ordinal within the grade + b.
void fillClassNames(ClassPage& page, const std::string& a, const std::string& b);

}  // namespace qv::basedata
