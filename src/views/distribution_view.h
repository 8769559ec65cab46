#pragma once
// The distribution view "教师、课程分布情况": lessons per period and weekday of every teacher
// and every subject, built each time it is shown.

#include "views/distribution.h"

#include <QDialog>

class QTableWidget;

namespace qv::views {

class TFrmSeePos : public QDialog {
public:
    explicit TFrmSeePos(QWidget* parent);
    void fill(const TimetableModel& m);
    QTableWidget* table() const { return list_; }

private:
    QTableWidget* list_;
};

}  // namespace qv::views
