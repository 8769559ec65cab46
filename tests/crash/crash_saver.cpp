// Saves the classes, periods and subjects pages of a data file over and over, as the program's
// Save does, until it is killed (or for a given number of rounds). Every save of round g ends
// each name it writes with "#g", so a check can tell a whole save from a torn one.

#include "basedata/class_page.h"
#include "basedata/period_page.h"
#include "basedata/subject_page.h"
#include "store/datafile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string tagged(const std::string& name, int round)
{
    return name.substr(0, name.find('#')) + "#" + std::to_string(round);
}

void saveRound(qv::store::Database& db, int round)
{
    using namespace qv::basedata;
    ClassPage classes = loadClassPage(db);
    for (auto& g : classes.grades)
        for (auto& c : g.classes)
            c.name = tagged(c.name, round);
    saveClassPage(db, classes);

    PeriodPage periods = loadPeriodPage(db);
    for (int p = 1; p <= periods.periods(); ++p) {
        auto& name = periods.JieName[static_cast<size_t>(p)];
        name = tagged(name.empty() ? defaultJieName(p) : name, round);
    }
    savePeriodPage(db, periods);

    SubjectPage subjects = loadSubjectPage(db);
    for (auto& row : subjects.rows)
        row.name = tagged(row.name, round);
    saveSubjectPage(db, subjects);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_saver FILE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    qv::store::DataFile file;
    const auto opened = file.open(argv[1]);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.message.c_str());
        return 3;
    }
    for (int round = 1; rounds == 0 || round <= rounds; ++round)
        saveRound(file.db(), round);
    return 0;
}
