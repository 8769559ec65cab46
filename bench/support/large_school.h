#pragma once
// A generated large school for the quality figures: 200 classes in ten grades, 35 lessons a week
// on 5 days of 8 periods (4 + 4), twelve subjects of which the two main ones (6 lessons each)
// want two doubles a week; every teacher teaches one subject in a few classes of one grade, and
// every fifth teacher may not teach one afternoon of the week.

#include "store/database.h"

#include <array>
#include <string>

namespace qv::bench {

inline void writeLargeSchool(store::Database& db)
{
    constexpr int kGrades = 10, kClassesPerGrade = 20, kDays = 5, kMorning = 4, kAfternoon = 4;
    // Lessons a week per subject (35 in all), and how many classes one teacher of it takes.
    constexpr std::array<int, 12> kLessons{6, 6, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2};
    constexpr std::array<int, 12> kClassesEach{3, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    store::Transaction tx(db);
    for (const char* t : {"kechenbd", "renkebd", "teshuke", "teshutea", "gudinbd", "kemujieshu", "banbd", "jibd",
                          "kemubd", "teabd", "daybd", "jieshu"})
        db.exec(std::string("delete from ") + t);
    const char* const dayNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五"};
    for (int w = 1; w <= kDays; ++w)
        db.exec("insert into daybd(dayid, dayname) values(?, ?)", w, dayNames[w - 1]);
    db.exec("insert into jieshu(mor, aft, nig) values(?, ?, 0)", kMorning, kAfternoon);
    for (int g = 1; g <= kGrades; ++g)
        db.exec("insert into jibd(jiid, jiname) values(?, ?)", g, std::to_string(g) + "年级");
    for (int k = 1; k <= 12; ++k)
        db.exec("insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz, kemuqz) "
                "values(?, ?, ?, 0, ?, 0, 0, 10)",
                k, "科目" + std::to_string(k), "K" + std::to_string(k), k <= 2 ? 2 : 0);
    int teacher = 0, difid = 0;
    for (int g = 1; g <= kGrades; ++g) {
        for (int i = 1; i <= kClassesPerGrade; ++i) {
            const int c = (g - 1) * kClassesPerGrade + i;
            db.exec("insert into banbd(banid, banname, jiid, islock) values(?, ?, ?, 0)", c,
                    std::to_string(g) + "-" + std::to_string(i), g);
        }
        for (int k = 1; k <= 12; ++k)
            for (int first = 1; first <= kClassesPerGrade; first += kClassesEach[static_cast<size_t>(k - 1)]) {
                ++teacher;
                db.exec("insert into teabd(teaid, teaname, teaname2, islock) values(?, ?, ?, 0)", teacher,
                        "教师" + std::to_string(teacher), "T" + std::to_string(teacher));
                const int last = std::min(kClassesPerGrade, first + kClassesEach[static_cast<size_t>(k - 1)] - 1);
                for (int i = first; i <= last; ++i) {
                    const int c = (g - 1) * kClassesPerGrade + i;
                    const int units = kLessons[static_cast<size_t>(k - 1)] * 10;
                    db.exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(?, ?, ?, ?, ?, 0)", ++difid,
                            teacher, c, k, units);
                    db.exec("insert into kemujieshu(kemuid, banid, jieshu) values(?, ?, ?)", k, c, units);
                }
                if (teacher % 5 == 0)
                    for (int p = kMorning + 1; p <= kMorning + kAfternoon; ++p)
                        db.exec("insert into teshutea(teaid, theday, thejie, teshu) values(?, ?, ?, 3)", teacher,
                                1 + teacher / 5 % kDays, p);
            }
    }
    tx.commit();
}

}  // namespace qv::bench
