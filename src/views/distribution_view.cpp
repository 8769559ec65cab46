/*
 * Dialog "教师、课程分布情况" that shows countDistribution of the grids the views show in a table. The
 * first column holds the row's name, the second the total, then one column per period and one per
 * taught day, all 70 pixels wide; fill rebuilds everything from the model on each call.
 */
#include "views/distribution_view.h"

#include "pagehost/qt_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::views {

TFrmSeePos::TFrmSeePos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmSeePos"));
    setWindowTitle(QStringLiteral("教师、课程分布情况"));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    list_ = new QTableWidget(this);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOut = new QPushButton(QStringLiteral("导出至电子表格"), this);
    btnOut->setObjectName(QStringLiteral("btnOut"));
    btnOut->setMinimumWidth(130);
    btnOut->setEnabled(false);  // enabled where the module binds the export
    auto* btnExit = new QPushButton(QStringLiteral("关闭"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnOut);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
}

void TFrmSeePos::fill(const TimetableModel& m)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Distribution d = countDistribution(m, shownGrids(m));
    // Clears items and headers, so a second fill does not keep rows of the first.
    list_->clear();
    list_->setColumnCount(static_cast<int>(d.captions.size()) + 1);
    list_->setRowCount(static_cast<int>(d.rows.size()));
    // The empty first caption heads the name column, shifting every caption of the distribution
    // one column right.
    QStringList captions{QString()};
    for (const std::string& c : d.captions)
        captions << app::q(c);
    list_->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < list_->columnCount(); ++c)
        list_->setColumnWidth(c, 70);
    for (size_t r = 0; r < d.rows.size(); ++r) {
        const DistributionRow& row = d.rows[r];
        const int ri = static_cast<int>(r);
        list_->setItem(ri, 0, new QTableWidgetItem(app::q(row.name)));
        list_->setItem(ri, 1, new QTableWidgetItem(app::q(distributionCellText(row.total, true))));
        // Counts start at column 2, after the name and the total; zeros show as empty cells.
        for (size_t c = 0; c < row.counts.size(); ++c)
            list_->setItem(ri, static_cast<int>(c) + 2,
                           new QTableWidgetItem(app::q(distributionCellText(row.counts[c], false))));
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace qv::views
