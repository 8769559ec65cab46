/*
 * A read-only two-column list dialog. The constructor builds the tree widget once, and ReLoadLv
 * replaces its rows each time the window is shown.
 */
#include "stats/basic_data_window.h"

#include "pagehost/qt_text.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::stats {

TfrmBasicData::TfrmBasicData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBasicData"));
    setWindowTitle(QStringLiteral("基本数据统计结果 (按ESC返回)"));
    resize(400, 220);
    auto* layout = new QVBoxLayout(this);
    lvData = new QTreeWidget(this);
    lvData->setObjectName(QStringLiteral("lvData"));
    // The rows are flat, so no root decoration is drawn, and NoEditTriggers keeps the results from
    // being edited in place.
    lvData->setRootIsDecorated(false);
    lvData->setHeaderLabels({QStringLiteral("统计项目"), QStringLiteral("统计结果")});
    lvData->setColumnWidth(0, 100);
    lvData->setColumnWidth(1, 260);
    lvData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lvData);
}

void TfrmBasicData::ReLoadLv(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Clearing first makes repeated calls show only the latest rows. Each new item is owned by
    // lvData through its parent argument.
    lvData->clear();
    for (const auto& [item, result] : rows)
        new QTreeWidgetItem(lvData, {app::q(item), app::q(result)});
}

}  // namespace qv::stats
