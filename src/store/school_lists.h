#pragma once
// The school's named rows as the windows list them to choose from, in their shown order.

#include <string>
#include <vector>

namespace qv::store {

class Database;

struct Named {
    int id = 0;
    std::string name;
};

std::vector<Named> gradeList(Database& db);                  // by grade number
std::vector<Named> classList(Database& db);                  // by grade, then class
std::vector<Named> classesOfGrade(Database& db, int grade);  // by class
std::vector<Named> subjectList(Database& db);                // by subject number
std::vector<Named> teacherList(Database& db);                // by teacher number
// Subjects that ask for their lessons to be kept days apart.
int subjectsKeptApart(Database& db);

}  // namespace qv::store
