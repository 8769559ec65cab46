#include "sched_fixture.h"

#include "engine/constraints.h"
#include "engine/inputs.h"

#include <gtest/gtest.h>

namespace qv::test {

using namespace engine;

void Sched::load(int effort, uint32_t seed)
{
    loadBaseData(f.db(), m);
    m.allocateRunArrays();
    LoadMyPaiOpt(f.db(), m);
    PaiOptions o;
    o.ItmVar[1] = effort == 1 ? 1 : effort == 5 ? 2 : 3;
    m.applyRunOptions(o);
    ranker = std::make_unique<SlotRanker>(m);
    place = std::make_unique<Placement>(m, *ranker, seed);
}

void Sched::put(int32_t d, int s, int32_t rank)
{
    m.placeWhole(d, s, rank);
}

::testing::AssertionResult Sched::consistent() const
{
    const int N = m.slotCount();
    auto validPair = [](int32_t a, int32_t b) {
        return (a == kEmptyCell && b == kEmptyCell) || (a >= 0 && b == kEmptyCell) || (a >= 0 && b == kVacantHalf) ||
               (a == kVacantHalf && b >= 0) || (a >= 0 && b >= 0);
    };
    std::vector<int32_t> units(static_cast<size_t>(m.RenKeNum), 0);
    for (int c = 1; c <= m.MaxBanID; ++c)
        for (int s = 1; s <= N; ++s) {
            const int32_t a = m.Renke_B(c, s), b = m.Renke_B2(c, s);
            if (!validPair(a, b))
                return ::testing::AssertionFailure() << "class " << c << " slot " << s << ": " << a << "," << b;
            if (a >= 0)
                units[static_cast<size_t>(a)] += b == kEmptyCell ? kWholeUnits : kHalfUnits;
            if (b >= 0)
                units[static_cast<size_t>(b)] += kHalfUnits;
        }
    for (int t = 1; t <= m.TeaOldNum; ++t)
        for (int s = 1; s <= N; ++s)
            if (!validPair(m.Renke_T(t, s), m.Renke_T2(t, s)))
                return ::testing::AssertionFailure() << "teacher " << t << " slot " << s;
    for (int32_t d = 0; d < m.RenKeNum; ++d)
        if (units[static_cast<size_t>(d)] != m.Paied(d))
            return ::testing::AssertionFailure() << "demand " << d << ": grid " << units[static_cast<size_t>(d)]
                                                 << ", Paied " << m.Paied(d);
    for (int c = 0; c <= m.MaxBanID; ++c)
        for (int s = 0; s < m.slotCols(); ++s)
            if (m.ClassBlocked(c, s))
                return ::testing::AssertionFailure() << "bar left on class " << c;
    for (int t = 0; t <= m.TeaOldNum; ++t)
        for (int s = 0; s < m.slotCols(); ++s)
            if (m.TeacherBlocked(t, s))
                return ::testing::AssertionFailure() << "bar left on teacher " << t;
    if (m.RepairDepth != 0)
        return ::testing::AssertionFailure() << "repair depth " << m.RepairDepth;
    return ::testing::AssertionSuccess();
}

DemoFile::DemoFile(DemoSize size, uint32_t seed) : path(dir.file("demo.dat"))
{
    createDemoFile(path, size, seed);
    auto r = file.open(path);
    if (!r.ok())
        throw std::runtime_error(r.message);
}

std::string tablesText(store::Database& db)
{
    std::string out;
    for (const auto& table : db.tableNames()) {
        out += "[" + table + "]\n";
        auto st = db.prepare("select * from " + store::quoteIdent(table) + " order by rowid");
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out += (st.isNull(i) ? std::string("NULL") : st.getText(i)) + "|";
            out += "\n";
        }
    }
    return out;
}

}  // namespace qv::test
