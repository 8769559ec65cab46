#pragma once
// The basic-data summary "基本数据统计结果 (按ESC返回)": six rows about the school's week,
// classes, subjects, teachers and how much of the teaching is placed.

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QTreeWidget;

namespace qv::stats {

class TfrmBasicData : public QDialog {
public:
    explicit TfrmBasicData(QWidget* parent);
    void ReLoadLv(const std::vector<std::pair<std::string, std::string>>& rows);
    QTreeWidget* list() const { return lvData; }

private:
    QTreeWidget* lvData = nullptr;
};

}  // namespace qv::stats
