#pragma once
// The conditions dialog "自定义排课条件": time-period and per-day limits with their object
// picker and week grid, teacher pairs, same-day and adjacency subject pairs.

#include "scheduling/conditions.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace qv::app {
class PageHost;
}
namespace qv::engine {
class TimetableModel;
}

namespace qv::scheduling {

class TfrmPaiOpt : public QDialog {
public:
    TfrmPaiOpt(app::PageHost& host, QWidget* parent);

    // A new condition, on the per-day tab; an edit replaces `key` once it is saved.
    void openNew(const engine::TimetableModel& names);
    void openEdit(const engine::TimetableModel& names, const ConditionKey& key);
    std::function<void()> onSaved;

    // The pickers' results, also set by tests.
    void setObjects(const LimitCondition& who);
    void setPair(int tab, int32_t first, int32_t second);

private:
    void build();
    void fillCombos();
    void showTab(int index);
    void pickObjects();
    void pickTeacher(int side);
    void pickSubject(int tab, int side);
    void updateCounts();
    void paintWeek();
    void btnOkClick();
    std::optional<Condition> condition() const;
    void showPairLabels();

    app::PageHost& host_;
    const engine::TimetableModel* m_ = nullptr;
    std::optional<ConditionKey> replacing_;  // SaveMustDel
    LimitCondition who_;
    int32_t tea1_ = 0, tea2_ = 0, ke1Day_ = 0, ke2Day_ = 0, ke1Opt_ = 0, ke2Opt_ = 0;

    QTabWidget* pgc1_ = nullptr;
    QLabel *lblA_ = nullptr, *lblB_ = nullptr;
    QComboBox *cbbA1_ = nullptr, *cbbA2_ = nullptr, *cbbA3_ = nullptr;
    QComboBox *cbbB1_ = nullptr, *cbbB2_ = nullptr, *cbbB3_ = nullptr;
    QLabel *lblC1_ = nullptr, *lblC2_ = nullptr, *lblKe1_ = nullptr, *lblKe2_ = nullptr, *lblSelKe1_ = nullptr,
           *lblSelKe2_ = nullptr;
    QTableWidget* week_ = nullptr;
    QLabel* lblWeek_ = nullptr;
};

}  // namespace qv::scheduling
