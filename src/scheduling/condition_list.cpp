/*
 * Builds the list of scheduling conditions shown to the user, each with a key, an image kind and a
 * caption. listConditions reads teacher pairs from teaman and teawife, then subject pairs from
 * KemuXorBd and KemuNearBd through addSubjectPairs. It then reads limits from PaiOptJie and
 * PaiOptDay through addLimits and loadCondition, in that order. conditionCaption and objectLabel
 * compose the texts from the TimetableModel's name tables, and an id outside a table yields an
 * empty name.
 */
#include "scheduling/condition_list.h"

#include "engine/timetable_model.h"
#include "store/database.h"

namespace qv::scheduling {

namespace {

const std::string& nameOf(const std::vector<std::string>& names, int32_t id)
{
    // A static empty string, so the returned reference stays valid for out-of-range ids.
    static const std::string none;
    return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : none;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Names are separated by the list separator. No ids give an empty string.
std::string joined(const std::vector<int32_t>& ids, const std::vector<std::string>& names)
{
    std::string out;
    for (int32_t id : ids) {
        if (!out.empty())
            out += "、";
        out += nameOf(names, id);
    }
    return out;
}

std::string placeText(int32_t theJie, const engine::TimetableModel& m)
{
    // The three special places are checked first. Then 1 to kMaxPeriods index JieName, and
    // anything else gives an empty string.
    switch (theJie) {
    case kMorningPlace: return "上午";
    case kAfternoonPlace: return "下午";
    case kEveningPlace: return "晚上";
    default: break;
    }
    return theJie >= 1 && theJie <= engine::kMaxPeriods ? m.JieName[static_cast<size_t>(theJie)] : std::string();
}

std::string kindVerb(engine::CondKind kind)
{
    return kind == engine::CondKind::AtMost ? "最多上" : kind == engine::CondKind::AtLeast ? "最少上" : "固定上";
}

std::string limitText(const LimitCondition& c, const engine::TimetableModel& m)
{
    const std::string n = std::to_string(c.count);
    if (c.table == LimitTable::Period) {
        const std::string place = placeText(c.place, m);
        if (c.kind == engine::CondKind::Never)
            return place + "不排";
        return "整个星期" + place + kindVerb(c.kind) + n + "次";
    }
    // For day limits, places 1 to 7 index WeekName, and any other place takes a fixed fallback
    // text.
    const std::string day = c.place >= 1 && c.place <= 7 ? m.WeekName[static_cast<size_t>(c.place)] : "每天";
    if (c.kind == engine::CondKind::Never)
        return day + "不排";
    return day + kindVerb(c.kind) + n + "节";
}

// Classes (or "各班") or teachers.
std::string objectsText(const LimitCondition& c, const engine::TimetableModel& m)
{
    // A limit with teachers and no subjects names its teachers. Otherwise it names all classes or
    // the listed classes.
    if (!c.teachers.empty() && c.subjects.empty())
        return joined(c.teachers, m.TeaName);
    return c.allClasses ? std::string("各班") : joined(c.classes, m.BanName);
}

std::vector<int32_t> distinctIds(store::Database& db, const std::string& sql)
{
    std::vector<int32_t> ids;
    auto st = db.prepare(sql);
    while (st.step())
        ids.push_back(static_cast<int32_t>(st.getInt(0)));
    return ids;
}

// Pairs: ids i (odd) and i + 1 both holding a subject.
void addSubjectPairs(store::Database& db, const engine::TimetableModel& m, PairKind kind, const char* sql,
                     std::vector<ConditionItem>& out)
{
    std::vector<int32_t> byId;
    auto st = db.prepare(sql);
    while (st.step()) {
        const auto id = static_cast<int32_t>(st.getInt(0));
        if (id < 1 || id > 100000)
            continue;
        if (byId.size() <= static_cast<size_t>(id) + 1)
            byId.resize(static_cast<size_t>(id) + 2, 0);
        byId[static_cast<size_t>(id)] = static_cast<int32_t>(st.getInt(1));
    }
    for (size_t i = 1; i + 1 < byId.size(); i += 2) {
        if (byId[i] <= 0 || byId[i + 1] <= 0)
            continue;
        const PairCondition c{kind, byId[i], byId[i + 1]};
        out.push_back({{kind == PairKind::SameDay ? "Kmd" : "Kmn", static_cast<int32_t>(i)},
                       ConditionImage::SubjectPair, conditionCaption(c, m)});
    }
}

void addLimits(store::Database& db, const engine::TimetableModel& m, LimitTable table,
               std::vector<ConditionItem>& out)
{
    const std::string name = table == LimitTable::Period ? "PaiOptJie" : "PaiOptDay";
    const char* kind = table == LimitTable::Period ? "Jie" : "Day";
    // Each distinct positive OptId is loaded as one condition. Ids that loadCondition cannot load
    // are left out.
    for (int32_t optId : distinctIds(db, "select distinct OptId from " + name + " where OptId > 0 order by OptId")) {
        const ConditionKey key{kind, optId};
        if (const auto c = loadCondition(db, key))
            out.push_back({key, table == LimitTable::Period ? ConditionImage::PeriodLimit : ConditionImage::DayLimit,
                           conditionCaption(*c, m)});
    }
}

}  // namespace

std::string conditionCaption(const Condition& c, const engine::TimetableModel& m)
{
    if (const auto* limit = std::get_if<LimitCondition>(&c)) {
        const std::string head = limit->table == LimitTable::Period ? "时段分布限制:" : "各天节数限制:";
        return head + objectsText(*limit, m) + "的" + joined(limit->subjects, m.KemuName) + limitText(*limit, m);
    }
    const auto& pair = std::get<PairCondition>(c);
    switch (pair.kind) {
    case PairKind::Teachers:
        return "教师互斥: " + quoted(nameOf(m.TeaName, pair.first)) + "与" + quoted(nameOf(m.TeaName, pair.second)) +
               "不在同一时间上课";
    case PairKind::SameDay:
        return "禁止两科排在同一天: " + quoted(nameOf(m.KemuName, pair.first)) + "与" +
               quoted(nameOf(m.KemuName, pair.second)) + "不排在同一天";
    case PairKind::Adjacent:
        return "禁止科目相邻: " + quoted(nameOf(m.KemuName, pair.first)) + "不排于" +
               quoted(nameOf(m.KemuName, pair.second)) + "前面";
    }
    return {};
}

// Gives only the prefix when there are neither subjects nor teachers-only objects.
std::string objectLabel(const LimitCondition& c, const engine::TimetableModel& m)
{
    if (!c.teachers.empty() && c.subjects.empty())
        return kObjectPrefix + joined(c.teachers, m.TeaName);
    if (c.subjects.empty())
        return kObjectPrefix;
    return kObjectPrefix + objectsText(c, m) + "的" + joined(c.subjects, m.KemuName);
}

std::vector<ConditionItem> listConditions(store::Database& db, const engine::TimetableModel& m)
{
    std::vector<ConditionItem> items;
    {
        // Rows are matched on wmid and listed in teaman's rowid order. Each wmid becomes the key's
        // id.
        auto st = db.prepare("select teaman.wmid, teaman.man, teawife.wife from teaman, teawife "
                             "where teaman.wmid=teawife.wmid order by teaman.rowid");
        while (st.step()) {
            const PairCondition c{PairKind::Teachers, static_cast<int32_t>(st.getInt(1)),
                                  static_cast<int32_t>(st.getInt(2))};
            items.push_back({{"Tea", static_cast<int32_t>(st.getInt(0))}, ConditionImage::TeacherPair,
                             conditionCaption(c, m)});
        }
    }
    addSubjectPairs(db, m, PairKind::SameDay, "select XorId, KemuId from KemuXorBd order by XorId", items);
    addSubjectPairs(db, m, PairKind::Adjacent, "select NearId, KemuId from KemuNearBd order by NearId", items);
    addLimits(db, m, LimitTable::Period, items);
    addLimits(db, m, LimitTable::Day, items);
    return items;
}

std::string jdyzLabel(int n)
{
    // A count of zero gets its own wording instead of a count.
    if (n == 0)
        return "执行课程\"同级进度一致\"强度<未有课程被设置为需一致>";
    return "执行课程\"同级进度一致\"强度<共有" + std::to_string(n) + "个课程被设置为需一致>";
}

}  // namespace qv::scheduling
