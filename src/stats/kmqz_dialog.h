#pragma once
// The subject weights dialog "科目权重（只用于统计工作量）": one row per subject with its weight,
// written back in one transaction on "确定".

#include "stats/subject_weights.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace qv::app {
class PageHost;
}

namespace qv::stats {

class TFrmKmqz : public QDialog {
public:
    TFrmKmqz(app::PageHost& host, QWidget* parent);
    // Shows the weights modally; true when they were saved.
    bool showWeights();
    QTableWidget* grid() const { return StringGrid1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnOKClick();

    app::PageHost& host_;
    std::vector<WeightRow> rows_;
    QTableWidget* StringGrid1 = nullptr;
};

}  // namespace qv::stats
