/*
 * Builds a sample school of one of three sizes and writes it into an empty data file. planSchool
 * works in memory and fixes subjects, weekly lesson units (10 per lesson a week, 5 for a lesson
 * every other week), teachers and head teachers. Its only random input is the teacher names, drawn
 * from a Dice seeded by the caller, so a size and seed give the same school each time. writeSchool
 * then inserts the calendar, classes, subjects, assignments, marks, conditions and options, and
 * writeExamPlan adds an exam plan for the large size only. writeDemoSchool wraps these writes in
 * one transaction, and createDemoFile deletes the new file when anything fails.
 */
#include "engine/demo_school.h"

#include "engine/constraints.h"
#include "store/database.h"
#include "store/datafile.h"
#include "text/utf8.h"
#include "store/school_settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace qv::engine {

namespace {

// Periods a day are mor + aft + nig: the large school has 5 + 4 + 2 = 11 periods over 6 days.
struct Shape {
    int grades;
    int classesPerGrade;
    int days;
    int mor, aft, nig;
    int teacherLoad;  // lessons a week a teacher is given, about
};

// Small is one grade of four classes with eight periods a day; Large is three grades of twenty
// classes.
Shape shapeOf(DemoSize size)
{
    switch (size) {
    case DemoSize::Small: return {1, 4, 5, 4, 4, 0, 16};
    case DemoSize::Medium: return {3, 8, 5, 4, 4, 0, 16};
    case DemoSize::Large: return {3, 20, 6, 5, 4, 2, 30};
    }
    return {};
}

// Weekly lessons: for a week of 40 slots, and for the long week of the large school.
struct SubjectDef {
    const char* name;
    const char* shortName;
    int lessons;
    int lessonsLarge;
};
// A lesson count of 0 leaves the subject out at that size, except 心理健康, which planSchool always
// keeps.
constexpr SubjectDef kSubjects[] = {
    {"语文", "语", 5, 8},     {"数学", "数", 5, 8},     {"英语", "英", 5, 8},     {"物理", "物", 3, 5},
    {"化学", "化", 3, 5},     {"生物", "生", 2, 4},     {"政治", "政", 2, 3},     {"历史", "史", 2, 3},
    {"地理", "地", 2, 3},     {"体育", "体", 2, 3},     {"音乐", "音", 1, 1},     {"美术", "美", 1, 1},
    {"信息技术", "信", 2, 2}, {"通用技术", "通", 0, 2}, {"心理健康", "心", 0, 1}, {"班会", "班", 1, 1},
};

constexpr const char* kGradeNames[] = {"高一", "高二", "高三"};
constexpr const char* kWeekNames[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
constexpr const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
                                     "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
                                     "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "蒋", "蔡",
                                     "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "欧阳"};
constexpr const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                                  "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "英", "华", "玉", "萍", "红",
                                  "玲", "芬", "燕", "彬", "鹏", "辉", "斌", "宇", "浩", "凯", "健", "俊", "帆",
                                  "旭", "宁", "琳", "晨", "欣", "雪", "颖", "倩", "婷", "怡", "思", "文", "博",
                                  "志", "建", "国", "海", "春", "晓", "立", "慧"};

// mt19937 output is fixed by the standard; the distributions are not, so draw by hand.
class Dice {
public:
    explicit Dice(uint32_t seed) : gen_(seed) {}
    // n must not be zero; the result lies in 0..n-1.
    size_t below(size_t n) { return static_cast<size_t>(gen_() % n); }

private:
    std::mt19937 gen_;
};

template <typename T, size_t N>
constexpr size_t countOf(const T (&)[N])
{
    return N;
}

// Minutes since midnight as hours and minutes: 610 gives "10:10".
std::string clockText(int minutes)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
    return buf;
}

struct Teacher {
    int id;
    int subject;  // index into the school's subjects (1-based)
    int grade;
    std::vector<int> classes;
    std::string name;
};

struct School {
    Shape shape;
    std::vector<const SubjectDef*> subjects;  // [1..]
    std::vector<int> classGrade;              // [class id] -> grade
    std::vector<std::vector<int>> units;      // [class][subject]
    std::vector<Teacher> teachers;            // [0] unused
    std::vector<std::vector<int>> teacherOf;  // [class][subject] -> teacher id
    std::vector<int> headTeacher;             // [class] -> teacher of the class meeting
    // Linear search over the chosen subjects; 0 when the name is not among them.
    int subjectId(const char* name) const
    {
        for (size_t k = 1; k < subjects.size(); ++k)
            if (std::string_view(subjects[k]->name) == name)
                return static_cast<int>(k);
        return 0;
    }
    // Classes are numbered grade by grade from 1: with 20 a grade, grade 2 starts at class 21.
    int firstClassOf(int grade) const { return (grade - 1) * shape.classesPerGrade + 1; }
    // Lowest id of that subject and grade, or 0 when there is none.
    int firstTeacher(int subject, int grade) const
    {
        for (const auto& t : teachers)
            if (t.id > 0 && t.subject == subject && t.grade == grade)
                return t.id;
        return 0;
    }
};

School planSchool(DemoSize size, Dice& dice)
{
    School s;
    s.shape = shapeOf(size);
    const bool large = size == DemoSize::Large;
    // Slot 0 stays null so subject ids start at 1. Small and Medium drop 通用技术 and keep 15
    // subjects; Large keeps all 16.
    s.subjects.push_back(nullptr);
    for (const auto& def : kSubjects)
        if ((large ? def.lessonsLarge : def.lessons) > 0 || std::string_view(def.name) == "心理健康")
            s.subjects.push_back(&def);
    const int K = static_cast<int>(s.subjects.size()) - 1;
    const int classes = s.shape.grades * s.shape.classesPerGrade;
    s.classGrade.assign(static_cast<size_t>(classes + 1), 0);
    s.units.assign(static_cast<size_t>(classes + 1), std::vector<int>(static_cast<size_t>(K + 1), 0));
    // Same shape as units, all zeros until teachers are assigned.
    s.teacherOf = s.units;
    s.headTeacher.assign(static_cast<size_t>(classes + 1), 0);
    for (int c = 1; c <= classes; ++c) {
        // With 8 classes a grade, class 9 falls in grade (9 - 1) / 8 + 1 = 2.
        s.classGrade[static_cast<size_t>(c)] = (c - 1) / s.shape.classesPerGrade + 1;
        for (int k = 1; k <= K; ++k)
            s.units[static_cast<size_t>(c)][static_cast<size_t>(k)] =
                10 * (large ? s.subjects[static_cast<size_t>(k)]->lessonsLarge : s.subjects[static_cast<size_t>(k)]->lessons);
    }
    // Two classes of the first grade share one slot between art and mental health, in alternate weeks.
    const int art = s.subjectId("美术"), mind = s.subjectId("心理健康");
    // Classes 3 and 4 are in the first grade at every size, since each has at least four classes a
    // grade.
    for (int c = 3; c <= 4; ++c) {
        s.units[static_cast<size_t>(c)][static_cast<size_t>(art)] = 5;
        s.units[static_cast<size_t>(c)][static_cast<size_t>(mind)] = 5;
    }

    // Teachers: subject by subject and grade by grade, each with a run of neighbouring classes.
    const int meeting = s.subjectId("班会");
    s.teachers.push_back({});
    std::set<std::string> names;
    // Redraws until the name is unused. About two draws in three add a second given-name
    // character.
    auto newName = [&] {
        for (;;) {
            std::string n = kSurnames[dice.below(countOf(kSurnames))];
            n += kGiven[dice.below(countOf(kGiven))];
            if (dice.below(3) != 0)
                n += kGiven[dice.below(countOf(kGiven))];
            if (names.insert(n).second)
                return n;
        }
    };
    for (int k = 1; k <= K; ++k) {
        if (k == meeting)
            continue;
        for (int g = 1; g <= s.shape.grades; ++g) {
            std::vector<int> taught;
            int lessons = 0;
            for (int c = s.firstClassOf(g); c < s.firstClassOf(g) + s.shape.classesPerGrade; ++c)
                if (int u = s.units[static_cast<size_t>(c)][static_cast<size_t>(k)]; u > 0) {
                    taught.push_back(c);
                    // Rounds up, so a 5-unit subject counts as one weekly lesson.
                    lessons = std::max(lessons, (u + 9) / 10);
                }
            if (taught.empty())
                continue;
            // Classes per teacher from the weekly load. Medium Chinese gives 16 / 5 = 3, so 8
            // classes form 3 groups; Large music gives 30 / 1, clamped to 10.
            const int perTeacher = std::clamp(s.shape.teacherLoad / lessons, 2, 10);
            const int n = static_cast<int>(taught.size());
            const int groups = (n + perTeacher - 1) / perTeacher;
            int at = 0;
            for (int i = 0; i < groups; ++i) {
                // The first n % groups groups take one class more: 8 classes in 3 groups give 3, 3
                // and 2.
                const int take = n / groups + (i < n % groups ? 1 : 0);
                // The id is the teacher's position in teachers, which the placeholder at [0] makes
                // 1-based.
                Teacher t{static_cast<int>(s.teachers.size()), k, g, {}, newName()};
                for (int j = 0; j < take; ++j) {
                    const int c = taught[static_cast<size_t>(at++)];
                    t.classes.push_back(c);
                    s.teacherOf[static_cast<size_t>(c)][static_cast<size_t>(k)] = t.id;
                }
                s.teachers.push_back(std::move(t));
            }
        }
    }
    // The class meeting is held by the class's head teacher: one of its Chinese, maths or
    // English teachers, each head of one class only.
    std::set<int> heads;
    for (int c = 1; c <= classes; ++c) {
        for (const char* subj : {"语文", "数学", "英语"}) {
            const int t = s.teacherOf[static_cast<size_t>(c)][static_cast<size_t>(s.subjectId(subj))];
            // The first of the three whose teacher heads no class yet. If one Chinese teacher has
            // classes 1 to 3, class 1 gets that teacher and class 2 falls to its maths teacher.
            if (t > 0 && heads.insert(t).second) {
                s.headTeacher[static_cast<size_t>(c)] = t;
                break;
            }
        }
        // Thrown while still planning, before writeDemoSchool opens its transaction, so nothing is
        // written.
        if (s.headTeacher[static_cast<size_t>(c)] == 0)
            throw std::logic_error("sample school: no head teacher for a class");
        // The class meeting, skipped when teachers were made, is taught by the head teacher.
        s.teacherOf[static_cast<size_t>(c)][static_cast<size_t>(meeting)] = s.headTeacher[static_cast<size_t>(c)];
    }
    return s;
}

void writeSchool(store::Database& db, const School& s, DemoSummary& sum)
{
    const Shape& sh = s.shape;
    const int P = sh.mor + sh.aft + sh.nig;
    const int K = static_cast<int>(s.subjects.size()) - 1;
    const int classes = static_cast<int>(s.classGrade.size()) - 1;
    auto subj = [&](const char* name) { return s.subjectId(name); };

    // Week, periods and their clock times.
    for (int w = 1; w <= sh.days; ++w)
        db.exec("insert into daybd(dayid, dayname) values(?, ?)", w, kWeekNames[w]);
    db.exec("insert into jieshu(mor, aft, nig) values(?, ?, ?)", sh.mor, sh.aft, sh.nig);
    // Morning periods start at 8:00, 55 minutes apart, with 20 minutes more from period 3. For
    // example period 3 starts at 480 + 110 + 20 = 610 and reads "10:10～10:55". Afternoon periods
    // start at 14:00 and evening ones at 19:00.
    for (int p = 1; p <= P; ++p) {
        int start;
        if (p <= sh.mor)
            start = 8 * 60 + (p - 1) * 55 + (p > 2 ? 20 : 0);
        else if (p <= sh.mor + sh.aft)
            start = 14 * 60 + (p - sh.mor - 1) * 55;
        else
            start = 19 * 60 + (p - sh.mor - sh.aft - 1) * 55;
        db.exec("insert into timebd(jieid, jietime, JieName) values(?, ?, '')", p,
                clockText(start) + "～" + clockText(start + 45));
    }
    db.exec("insert into publictimebd(beforjie, timestr, timetxt) values(2, '课间操', '9:40～10:00')");
    // The lunch break comes after the last morning period.
    db.exec("insert into publictimebd(beforjie, timestr, timetxt) values(?, '午休', '12:00～14:00')", sh.mor);

    // Grades and classes.
    for (int g = 1; g <= sh.grades; ++g)
        db.exec("insert into jibd(jiid, jiname) values(?, ?)", g, kGradeNames[g - 1]);
    for (int c = 1; c <= classes; ++c) {
        const int g = s.classGrade[static_cast<size_t>(c)];
        // Position within the grade: with 8 a grade, class 10 is "(2)班" of grade 2.
        const int n = c - s.firstClassOf(g) + 1;
        db.exec("insert into banbd(banid, banname, jiid, islock) values(?, ?, ?, 0)", c,
                std::string(kGradeNames[g - 1]) + "(" + std::to_string(n) + ")班", g);
    }
    // Flag raising takes Monday's first period of every class.
    for (int c = 1; c <= classes; ++c)
        db.exec("insert into gudinbd(gudinid, gudinname, theday, thejie, theban) values(?, '升旗', 1, 1, ?)", c, c);

    // Rooms: one kind, the computer rooms, enough of them for every double lesson of the week.
    const int it = subj("信息技术");
    // One computer room per twelve classes, rounded up and at least 1: 60 classes give 5, 4 give
    // 1.
    const int rooms = std::max(1, (classes + 11) / 12);
    db.exec("insert into roombd(roomid, roomname, roomnum, roomsize) values(1, '机房', ?, 1)", rooms);
    store::setRoomsShown(db, true);
    store::setTimetableLayout(db, store::TimetableLayout::DaysAsColumns);

    // Subjects. PE keeps to a parallel limit (in force when rooms are off); IT comes as doubles.
    const int pe = subj("体育");
    for (int k = 1; k <= K; ++k) {
        // Only PE gets a limit: Large 60 classes give 15, Medium 24 give 6, Small 4 give 3.
        const int maxjie = k == pe ? std::max(3, classes / 4) : 0;
        // IT alone gets lianpai 1 and roomid 1, the computer room written above.
        db.exec("insert into kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz, kemuqz) "
                "values(?, ?, ?, ?, ?, ?, 0, 10)",
                k, s.subjects[static_cast<size_t>(k)]->name, s.subjects[static_cast<size_t>(k)]->shortName, maxjie,
                k == it ? 1 : 0, k == it ? 1 : 0);
    }
    for (int c = 1; c <= classes; ++c) {
        // The 10 units of the fixed flag-raising period written above.
        int total = 10;  // flag raising
        for (int k = 1; k <= K; ++k)
            if (int u = s.units[static_cast<size_t>(c)][static_cast<size_t>(k)]; u > 0) {
                db.exec("insert into kemujieshu(kemuid, banid, jieshu) values(?, ?, ?)", k, c, u);
                total += u;
            }
        sum.maxClassUnits = std::max(sum.maxClassUnits, total);
    }

    // Teachers and their assignments, in the order the scheduler reads them, so that difid is
    // the demand number.
    for (size_t i = 1; i < s.teachers.size(); ++i) {
        const auto& t = s.teachers[i];
        db.exec("insert into teabd(teaid, teaname, teaname2, islock) values(?, ?, ?, 0)", t.id, t.name,
                text::utf8Right(t.name, 2));
    }
    const int music = subj("音乐");
    struct Row {
        int keid, teaid, banid, jieshu, heban;
    };
    std::vector<Row> rows;
    for (int c = 1; c <= classes; ++c)
        for (int k = 1; k <= K; ++k)
            if (int u = s.units[static_cast<size_t>(c)][static_cast<size_t>(k)]; u > 0) {
                const int t = s.teacherOf[static_cast<size_t>(c)][static_cast<size_t>(k)];
                // Music of the first two classes of each grade is taught to both together.
                const int g = s.classGrade[static_cast<size_t>(c)];
                const int first = s.firstClassOf(g);
                int heban = 0;
                // Both the first and second class of the grade get heban set to the grade number,
                // and only when one music teacher has both. In the small school one teacher takes
                // all four classes, so classes 1 and 2 get heban 1.
                if (k == music && c <= first + 1 &&
                    s.teacherOf[static_cast<size_t>(first)][static_cast<size_t>(k)] ==
                        s.teacherOf[static_cast<size_t>(first + 1)][static_cast<size_t>(k)])
                    heban = g;
                rows.push_back({k, t, c, u, heban});
            }
    // Rows are ordered by subject, then teacher, then class; difid is the 0-based position in this
    // order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.keid, a.teaid, a.banid) < std::tie(b.keid, b.teaid, b.banid);
    });
    for (size_t i = 0; i < rows.size(); ++i)
        db.exec("insert into renkebd(difid, teaid, banid, keid, jieshu, heban) values(?, ?, ?, ?, ?, ?)",
                static_cast<int>(i), rows[i].teaid, rows[i].banid, rows[i].keid, rows[i].jieshu, rows[i].heban);

    // Preset marks: the class meeting on Friday's last period before the evening, for every
    // class; no PE in the first period; Chinese preferably first; the first grade's maths
    // teachers meet on Wednesday afternoon.
    const char* markSql = "insert into teshuke(kemuid, banid, theday, thejie, teshu) values(?, null, ?, ?, ?)";
    // Friday is day 5, and period mor + aft is the last afternoon period.
    db.exec(markSql, subj("班会"), 5, sh.mor + sh.aft, kMarkMust);
    for (int w = 1; w <= sh.days; ++w) {
        db.exec(markSql, pe, w, 1, kMarkNever);
        db.exec(markSql, subj("语文"), w, 1, kMarkTry);
    }
    const int maths = subj("数学");
    for (const auto& t : s.teachers)
        if (t.id > 0 && t.subject == maths && t.grade == 1)
            for (int p = sh.mor + 1; p <= sh.mor + sh.aft; ++p)
                db.exec("insert into teshutea(teaid, theday, thejie, teshu) values(?, 3, ?, ?)", t.id, p, kMarkNever);

    // Custom conditions: maths at most twice in the afternoons, Chinese at least twice in the
    // mornings, and one English teacher at most a day's share plus one.
    const char* jieSql = "insert into PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) values(?, ?, null, null, ?, ?)";
    // theJie 102 decodes as part 2 and -2 as at most 2; KeId alone is set, so these are class
    // conditions for every class.
    db.exec(jieSql, 1, maths, 102, encodeTheNum(CondKind::AtMost, 2));
    db.exec(jieSql, 2, subj("语文"), 101, encodeTheNum(CondKind::AtLeast, 2));
    // The first English teacher of the last grade.
    const int english = s.firstTeacher(subj("英语"), sh.grades);
    int englishLessons = 0;
    for (int c : s.teachers[static_cast<size_t>(english)].classes)
        englishLessons += s.units[static_cast<size_t>(c)][static_cast<size_t>(subj("英语"))] / 10;
    // The class meeting adds one lesson when this teacher is a head teacher.
    if (s.headTeacher.end() != std::find(s.headTeacher.begin(), s.headTeacher.end(), english))
        ++englishLessons;
    // A share of the lessons per day, rounded up, plus one: 15 English lessons plus the meeting
    // give 16, and over 5 days that is 4 + 1 = 5.
    const int perDay = (englishLessons + sh.days - 1) / sh.days + 1;
    // A null theDay makes LoadMyPaiOpt apply the limit to every day.
    db.exec("insert into PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) values(3, null, null, ?, null, ?)",
            english, encodeTheNum(CondKind::AtMost, perDay));

    // The art teacher of the first grade and the music teacher of the last never teach at once;
    // music and art never fall on one day; PE never right before maths.
    db.exec("insert into teaman(wmid, man) values(1, ?)", s.firstTeacher(subj("美术"), 1));
    db.exec("insert into teawife(wmid, wife) values(1, ?)", s.firstTeacher(music, sh.grades));
    // XorId 1 and 2 make one pair in loadPairs; the NearId rows below pair PE and maths the same
    // way.
    db.exec("insert into KemuXorBd(KemuId, XorId) values(?, 1)", music);
    db.exec("insert into KemuXorBd(KemuId, XorId) values(?, 2)", subj("美术"));
    db.exec("insert into KemuNearBd(KemuId, NearId) values(?, 1)", pe);
    db.exec("insert into KemuNearBd(KemuId, NearId) values(?, 2)", maths);

    PaiOptions options;
    // Item 0 is unused; each value lies within the item's buttons accepted by loadPaiOpt.
    options.ItmVar = {0, 2, 1, 2, 1, 1};
    // Uses no transaction of its own; it runs inside writeDemoSchool's.
    writePaiOptRows(db, options);

    sum.grades = sh.grades;
    sum.classes = classes;
    sum.subjects = K;
    sum.teachers = static_cast<int>(s.teachers.size()) - 1;
    sum.assignments = static_cast<int>(rows.size());
    sum.days = sh.days;
    sum.periodsPerDay = P;
}

// Exam plan 1 of the large school: six exams at six different times, every grade sitting
// them at once in rooms of its own (one per class), one invigilator per room, default rules.
void writeExamPlan(store::Database& db, const School& s)
{
    const Shape& sh = s.shape;
    db.exec("insert into JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime) "
            "values(1, '期末考试', '2027-01-04', '2027-01-04')");
    // One exam room per class. Room r belongs to grade (r - 1) / classesPerGrade + 1, so with 20 a
    // grade room 21 is grade 2's.
    const int rooms = sh.grades * sh.classesPerGrade;
    for (int r = 1; r <= rooms; ++r) {
        db.exec("insert into JianKao_Room(RoomID, RoomName, TeaNum, JianKaoID) values(?, ?, 1, 1)", r,
                "第" + std::to_string(r) + "试室");
        db.exec("insert into JianKao_SelRoom(jiid, RoomID, JianKaoId) values(?, ?, 1)",
                (r - 1) / sh.classesPerGrade + 1, r);
    }
    const int defaults[] = {3, 1, 0, 0, 0, 0, 0, 0, 0};
    // Ruler ids run 0 to 8, one per entry of defaults.
    for (int r = 0; r < 9; ++r)
        db.exec("insert into JianKao_Ruler(RulerID, RulerVar, JianKaoID) values(?, ?, 1)", r, defaults[r]);
    struct ExamDef {
        const char* subject;
        const char* date;
        const char* from;
        const char* to;
    };
    const ExamDef exams[] = {
        {"语文", "2027-01-11", "09:00", "11:30"}, {"数学", "2027-01-11", "14:30", "16:30"},
        {"英语", "2027-01-12", "09:00", "11:00"}, {"物理", "2027-01-12", "14:30", "16:00"},
        {"化学", "2027-01-13", "09:00", "10:30"}, {"生物", "2027-01-13", "14:30", "16:00"},
    };
    // Numbered in grade then subject order.
    int n = 0;
    for (int g = 1; g <= sh.grades; ++g) {
        std::vector<const ExamDef*> sorted;
        for (const ExamDef& e : exams)
            sorted.push_back(&e);
        // Sorting by subject id makes the numbering follow the subject order whatever the array
        // order; three grades of six exams give ids 1 to 18.
        std::sort(sorted.begin(), sorted.end(),
                  [&](const ExamDef* a, const ExamDef* b) { return s.subjectId(a->subject) < s.subjectId(b->subject); });
        for (const ExamDef* e : sorted)
            db.exec("insert into JianKao_SelJiKe(SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, JianKaoID) "
                    "values(?, ?, ?, ?, ?, ?, 1)",
                    ++n, g, s.subjectId(e->subject), e->date, e->from, e->to);
    }
}

}  // namespace

std::optional<DemoSize> parseDemoSize(std::string_view text)
{
    // Exact lowercase names only; anything else yields no size.
    if (text == "small")
        return DemoSize::Small;
    if (text == "medium")
        return DemoSize::Medium;
    if (text == "large")
        return DemoSize::Large;
    return std::nullopt;
}

DemoSummary writeDemoSchool(store::Database& db, DemoSize size, uint32_t seed)
{
    // Refuses a file that already has a row in any of these six tables.
    for (const char* table : {"banbd", "daybd", "kemubd", "teabd", "renkebd", "kechenbd"})
        if (db.hasRow(std::string("select 1 from ") + table))
            throw std::runtime_error("the data file is not empty");
    Dice dice(seed);
    // Planned before the transaction opens, so a planning failure leaves the database untouched.
    const School school = planSchool(size, dice);
    DemoSummary sum;
    store::Transaction tx(db);
    writeSchool(db, school, sum);
    if (size == DemoSize::Large)
        writeExamPlan(db, school);
    tx.commit();
    return sum;
}

DemoSummary createDemoFile(const std::string& path, DemoSize size, uint32_t seed)
{
    store::createDataFile(path);  // refuses an existing path
    try {
        store::DataFile file;
        auto opened = file.open(path);
        if (!opened.ok())
            throw std::runtime_error(opened.message);
        const DemoSummary sum = writeDemoSchool(file.db(), size, seed);
        file.close();
        return sum;
    } catch (...) {
        // The error_code overloads keep a failed cleanup from replacing the exception being
        // rethrown; the journal file is removed along with the data file.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + "-journal", ec);
        throw;
    }
}

}  // namespace qv::engine
