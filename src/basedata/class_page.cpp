/*
 * Loads the grades (jibd) and classes (banbd) into a ClassPage, checks its names, lets fill
 * helpers rename them in bulk, and writes the page back in one transaction. Saving renumbers
 * grades and classes to match display order. It moves teshuke rows and condition ids along with
 * their classes. Depending on the presence flags, it copies gudinbd and kemujieshu rows of a model
 * class to each new class, and it runs ClearErrHeban.
 */
#include "basedata/class_page.h"

#include "basedata/follow_ids.h"
#include "basedata/heban_repair.h"
#include "store/database.h"
#include "store/datafile.h"
#include "text/names.h"
#include "text/utf8.h"

#include <map>
#include <set>

namespace qv::basedata {

int ClassPage::classCount() const
{
    int n = 0;
    for (const auto& g : grades)
        n += static_cast<int>(g.classes.size());
    return n;
}

ClassPage loadClassPage(store::Database& db)
{
    ClassPage page;
    // gradeIndex maps each jiid to its position in page.grades, so the class query can attach
    // every class to its grade in one pass.
    std::map<int, size_t> gradeIndex;
    {
        auto st = db.prepare("select jiid, jiname from jibd order by jiid");
        while (st.step()) {
            gradeIndex[static_cast<int>(st.getInt(0))] = page.grades.size();
            page.grades.push_back({static_cast<int>(st.getInt(0)), st.getText(1), {}});
        }
    }
    auto st = db.prepare("select banid, banname, jiid from banbd order by banid");
    while (st.step()) {
        // A class whose jiid has no matching grade is left off the page.
        auto it = gradeIndex.find(static_cast<int>(st.getInt(2)));
        if (it != gradeIndex.end())
            page.grades[it->second].classes.push_back({st.getText(1), static_cast<int>(st.getInt(0))});
    }
    return page;
}

int newGradeNumber(const ClassPage& page)
{
    std::set<int> used;
    for (const auto& g : page.grades)
        used.insert(g.number);
    // Returns the smallest number in [kFirstNewGrade, kLastNewGrade] not yet used, or 0 when all
    // are taken.
    for (int n = kFirstNewGrade; n <= kLastNewGrade; ++n)
        if (!used.contains(n))
            return n;
    return 0;
}

int addGrade(ClassPage& page)
{
    const int number = newGradeNumber(page);
    // -1 means no number is free. A new grade starts with one unnamed class whose banid 0 marks it
    // for insertion on save.
    if (number == 0)
        return -1;
    page.grades.push_back({number, kUnnamedGrade, {{kUnnamedClass, 0}}});
    return static_cast<int>(page.grades.size()) - 1;
}

// Checks run in a fixed order and only the first problem is returned: empty names, then
// nameProblem, then placeholder names, then duplicates. Grades are checked before classes within
// each kind, and a grade problem carries class index -1.
std::optional<ClassProblem> validateClassPage(const ClassPage& page)
{
    const auto& gs = page.grades;
    for (size_t g = 0; g < gs.size(); ++g)
        if (gs[g].name.empty())
            return ClassProblem{"年级名称不能为空白", static_cast<int>(g), -1};
    for (size_t g = 0; g < gs.size(); ++g)
        for (size_t c = 0; c < gs[g].classes.size(); ++c)
            if (gs[g].classes[c].name.empty())
                return ClassProblem{"班级名称不能为空白", static_cast<int>(g), static_cast<int>(c)};
    for (size_t g = 0; g < gs.size(); ++g)
        if (const auto p = text::nameProblem(gs[g].name, text::kTextColumnLength))
            return ClassProblem{"年级名称" + *p, static_cast<int>(g), -1};
    for (size_t g = 0; g < gs.size(); ++g)
        for (size_t c = 0; c < gs[g].classes.size(); ++c)
            if (const auto p = text::nameProblem(gs[g].classes[c].name, text::kTextColumnLength))
                return ClassProblem{"班级名称" + *p, static_cast<int>(g), static_cast<int>(c)};
    for (size_t g = 0; g < gs.size(); ++g)
        if (gs[g].name.find("未命名") != std::string::npos)
            return ClassProblem{"请填好年级名称", static_cast<int>(g), -1};
    for (size_t g = 0; g < gs.size(); ++g)
        for (size_t c = 0; c < gs[g].classes.size(); ++c)
            if (gs[g].classes[c].name.find("未命名") != std::string::npos)
                return ClassProblem{"请填好班级名称（可以批量填充）", static_cast<int>(g), static_cast<int>(c)};
    // Class names must be unique across the whole page, not only within a grade, and the second
    // occurrence is the one reported.
    std::set<std::string> seen;
    for (size_t g = 0; g < gs.size(); ++g)
        for (size_t c = 0; c < gs[g].classes.size(); ++c)
            if (!seen.insert(gs[g].classes[c].name).second)
                return ClassProblem{"班级名称不能重复，请修正。", static_cast<int>(g), static_cast<int>(c)};
    return std::nullopt;
}

bool saveClassPage(store::Database& db, const ClassPage& page)
{
    const store::PresenceFlags flags = store::readPresenceFlags(db);
    store::Transaction tx(db);

    // Grades: kept ones to position + 2001, dropped ones negative, new ones at position + 1.
    std::map<int, size_t> gradePos;
    for (size_t g = 0; g < page.grades.size(); ++g)
        gradePos[page.grades[g].number] = g;
    std::vector<int> storedGrades;
    {
        auto st = db.prepare("select jiid from jibd order by jiid");
        while (st.step())
            storedGrades.push_back(static_cast<int>(st.getInt(0)));
    }
    // Updating one row at a time could hit an id still held by another row, so kept grades park at
    // position + 2001 and dropped ones turn negative. Stored jiid 7 shown first, for example,
    // becomes 2001 and then 1 at the subtraction below.
    for (int jiid : storedGrades) {
        auto it = gradePos.find(jiid);
        if (it == gradePos.end())
            db.exec("update jibd set jiid=? where jiid=?", -jiid, jiid);
        else
            db.exec("update jibd set jiname=?, jiid=? where jiid=?", page.grades[it->second].name,
                    static_cast<int>(it->second) + 2001, jiid);
    }
    // Grades numbered above 1000 come from newGradeNumber and are inserted at position + 1, which
    // cannot collide because every stored id is now above 2000 or negative.
    for (size_t g = 0; g < page.grades.size(); ++g)
        if (page.grades[g].number > 1000)
            db.exec("insert into jibd(jiid, jiname) values(?,?)", static_cast<int>(g) + 1, page.grades[g].name);
    db.exec("update jibd set jiid=jiid-2000 where jiid>2000");

    // Classes: position of every item in display order. Kept classes pass through position +
    // 10001, above every stored id, so no two ever meet.
    struct Placed {
        // position is the class's index across all grades in display order; gradePosition is its
        // grade's index.
        const ClassItem* item;
        int position;
        int gradePosition;
    };
    std::vector<Placed> items;
    std::map<int, size_t> itemOfBanid;
    for (size_t g = 0; g < page.grades.size(); ++g)
        for (const ClassItem& c : page.grades[g].classes) {
            // banid 0 marks a class added on the page, so it has no stored row to match.
            if (c.banid > 0)
                itemOfBanid[c.banid] = items.size();
            items.push_back({&c, static_cast<int>(items.size()), static_cast<int>(g)});
        }

    std::vector<int> storedClasses;
    {
        auto st = db.prepare("select banid from banbd");
        while (st.step())
            storedClasses.push_back(static_cast<int>(st.getInt(0)));
    }
    // Per-class marks have no link of their own: they follow the class by hand.
    db.exec("update teshuke set banid=-banid where banid>0");
    for (int banid : storedClasses) {
        auto it = itemOfBanid.find(banid);
        if (it == itemOfBanid.end()) {
            db.exec("delete from banbd where banid=?", banid);
            db.exec("delete from teshuke where banid=?", -banid);
            continue;
        }
        const Placed& p = items[it->second];
        // A class shown third overall in the second grade, for example, gets jiid 2 and banid
        // 10003, which becomes 3 below.
        db.exec("update banbd set banname=?, jiid=?, banid=? where banid=?", p.item->name, p.gradePosition + 1,
                p.position + 10001, banid);
        db.exec("update teshuke set banid=? where banid=?", p.position + 1, -banid);
    }
    db.exec("update banbd set banid=banid-10000 where banid>10000");
    db.exec("delete from teshuke where banid<0");
    {
        std::map<int, int> newNumberOf;
        for (int banid : storedClasses)
            if (auto it = itemOfBanid.find(banid); it != itemOfBanid.end())
                newNumberOf[banid] = items[it->second].position + 1;
        // Only kept classes are in the map from old to new class number.
        followConditionIds(db, "BanId", newNumberOf);
    }

    // The model class of a grade is its class with the highest id.
    std::map<int, int> modelOfGrade;
    // Rows come in banid order, so each grade ends mapped to its highest banid. The query runs
    // before new classes are inserted, so a model is always an existing class. A grade with no
    // kept class has no model.
    if (flags.HasLessonCounts || flags.HasDays) {
        auto st = db.prepare("select banid, jiid from banbd order by banid");
        while (st.step())
            modelOfGrade[static_cast<int>(st.getInt(1))] = static_cast<int>(st.getInt(0));
    }
    struct NewClass {
        int banid, jiid;
    };
    std::vector<NewClass> added;
    for (const Placed& p : items)
        if (p.item->banid == 0) {
            db.exec("insert into banbd(banid, banname, jiid, islock) values(?,?,?,0)", p.position + 1, p.item->name,
                    p.gradePosition + 1);
            added.push_back({p.position + 1, p.gradePosition + 1});
        }
    // Dropped grades are deleted only now; their classes were not on the page and were removed
    // with the other dropped classes.
    db.exec("delete from jibd where jiid<0");

    if (flags.HasDays) {
        // Each added class takes gudinid max + m, where m counts every added class, including
        // skipped ones. All rows copied for one class share that id; with max 40, the third added
        // class uses 43.
        const auto maxGudin = db.queryInt("select max(gudinid) from gudinbd");
        int m = 0;
        for (const NewClass& c : added) {
            ++m;
            auto model = modelOfGrade.find(c.jiid);
            if (model == modelOfGrade.end())
                continue;
            db.exec("insert into gudinbd(gudinid, gudinname, theday, thejie, theban) "
                    "select ?, gudinname, theday, thejie, ? from gudinbd where theban=?",
                    maxGudin + m, c.banid, model->second);
        }
    }
    if (flags.HasLessonCounts)
        for (const NewClass& c : added) {
            auto model = modelOfGrade.find(c.jiid);
            if (model != modelOfGrade.end())
                db.exec("insert into kemujieshu(kemuid, banid, jieshu) select kemuid, ?, jieshu from kemujieshu "
                        "where banid=?",
                        c.banid, model->second);
        }

    // Ids already follow display order; the final dense pass keeps them so whatever came before.
    db.exec("update banbd set banid=banid+10000");
    {
        std::vector<int> order;
        {
            auto st = db.prepare("select banid from banbd order by jiid, banid");
            while (st.step())
                order.push_back(static_cast<int>(st.getInt(0)));
        }
        auto st = db.prepare("update banbd set banid=? where banid=?");
        for (size_t i = 0; i < order.size(); ++i) {
            // The statement is reset before each rebind, and the empty loop steps it until the
            // update has run.
            st.reset();
            st.bindAll(static_cast<int>(i) + 1, order[i]);
            while (st.step()) {
            }
        }
    }

    // ClearErrHeban runs only when assignments exist, inside the same transaction, so its changes
    // commit with the rest, and its result becomes the return value.
    const bool repaired = flags.HasAssignments && ClearErrHeban(db);
    tx.commit();
    return repaired;
}

std::vector<std::string> gradeFillNames(GradeFill fill, int gradeCount, int year)
{
    switch (fill) {
    // Lists run from the highest grade down; fillGradeNames stops at the shorter of list and page,
    // so extra grades keep their names.
    case GradeFill::Primary: return {"六", "五", "四", "三", "二", "一"};
    case GradeFill::Junior789: return {"九", "八", "七"};
    case GradeFill::Chu: return {"初三", "初二", "初一"};
    case GradeFill::NineYear: return {"九", "八", "七", "六", "五", "四", "三", "二", "一"};
    case GradeFill::Senior: return {"高三", "高二", "高一"};
    case GradeFill::Complete: return {"高三", "高二", "高一", "九年", "八年", "七年"};
    case GradeFill::College: {
        std::vector<std::string> names;
        for (int i = 0; i < gradeCount; ++i)
            names.push_back(std::to_string(year - (gradeCount - 1 - i)) + "级    专业");
        return names;
    }
    }
    return {};
}

void fillGradeNames(ClassPage& page, GradeFill fill, int year)
{
    const auto names = gradeFillNames(fill, static_cast<int>(page.grades.size()), year);
    for (size_t g = 0; g < page.grades.size() && g < names.size(); ++g)
        page.grades[g].name = names[g];
}

void fillClassNames(ClassPage& page, const std::string& a, const std::string& b)
{
    for (auto& g : page.grades)
        for (size_t c = 0; c < g.classes.size(); ++c)
            g.classes[c].name = g.name + a + std::to_string(c + 1) + b;
}

}  // namespace qv::basedata
