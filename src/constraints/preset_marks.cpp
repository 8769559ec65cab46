#include "constraints/preset_marks.h"

namespace qv::constraints {

uint8_t nextMark(uint8_t mark) { return mark >= 3 ? 0 : static_cast<uint8_t>(mark + 1); }

uint8_t commonMark(const std::vector<const MarkGrid*>& grids, int weekday, int period)
{
    if (grids.empty())
        return 0;
    const uint8_t first = grids.front()->at(weekday, period);
    for (const MarkGrid* g : grids)
        if (g->at(weekday, period) != first)
            return kMixedMark;
    return first;
}

void setMark(const std::vector<MarkGrid*>& grids, int weekday, int period, uint8_t mark)
{
    for (MarkGrid* g : grids)
        g->at(weekday, period) = mark;
}

void clearMarks(const std::vector<MarkGrid*>& grids, const std::vector<int>& weekdays, int periods)
{
    for (int day : weekdays)
        for (int p = 1; p <= periods; ++p)
            setMark(grids, day, p, 0);
}

MarkLook markLook(uint8_t mark, const std::string& mixedText)
{
    switch (mark) {
    case 0: return {"", 0xD9D9D9, 0};
    case 1: return {"尽量排", 0xCFFF6A, 0x000000};
    case 2: return {"一定排", 0x63AB73, 0xFFFFFF};
    case 3: return {"不排", 0x970F0F, 0xFFFFFF};
    default: break;
    }
    return {mixedText, 0xFFD71A, 0x000000};
}

void ensureLayers(std::vector<MarkGrid>& layers, size_t classCount)
{
    if (layers.size() == classCount + 1)
        return;
    const MarkGrid all = layers.empty() ? MarkGrid{} : layers.front();
    layers.assign(classCount + 1, all);
}

}  // namespace qv::constraints
