/*
 * An editor for subject weights. showWeights loads the rows into rows_, fills a grid whose row 0
 * is a painted header, and runs the dialog modally through the host's hooks. An event filter makes
 * Enter move down the weight column and Delete blank a weight. On 确定, btnOKClick commits open
 * editors, copies the grid texts back into rows_ and saves them. A weight that is not a number
 * keeps the dialog open with a message.
 */
#include "stats/kmqz_dialog.h"

#include "pagehost/page_helpers.h"
#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "store/datafile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::stats {

using app::q;

namespace {

// Column 1 holds the weights; column 0 holds subject names, which are never editable.
constexpr int kWeightColumn = 1;

// Every cell is centred; it is made read-only by clearing ItemIsEditable unless editable is set.
QTableWidgetItem* cellItem(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

TFrmKmqz::TFrmKmqz(app::PageHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TFrmKmqz"));
    setWindowTitle(QStringLiteral("科目权重（只用于统计工作量）"));
    resize(300, 420);
    auto* layout = new QVBoxLayout(this);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(2);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->setWordWrap(false);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setItemDelegate(new app::EditorDelegate(StringGrid1, 20));
    // Routes the grid's key presses through eventFilter before the grid handles them.
    StringGrid1->installEventFilter(this);
    layout->addWidget(StringGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    connect(app::addButton(buttons, this, "btnOK", "确定"), &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(app::addButton(buttons, this, "btnCancel", "取消"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    app::noDefaultButton(this);
}

bool TFrmKmqz::showWeights()
{
    rows_ = loadWeightRows(host_.dataFile().db());
    // One extra row holds the header, so data row r sits in grid row r+1; btnOKClick reads back
    // with the same offset.
    StringGrid1->setRowCount(static_cast<int>(rows_.size()) + 1);
    // The header row is a row of the grid, painted dark grey with white text.
    for (int c = 0; c < 2; ++c) {
        auto* head = cellItem(c == 0 ? QStringLiteral("科目") : QStringLiteral("权重"), false);
        head->setBackground(QColor(0x55, 0x55, 0x55));
        head->setForeground(Qt::white);
        StringGrid1->setItem(0, c, head);
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        StringGrid1->setItem(static_cast<int>(r) + 1, 0, cellItem(q(rows_[r].name), false));
        StringGrid1->setItem(static_cast<int>(r) + 1, kWeightColumn, cellItem(q(rows_[r].weight), true));
    }
    // Starting on the first weight lets typing edit it at once. With no subjects the grid holds
    // only the header row.
    if (!rows_.empty())
        StringGrid1->setCurrentCell(1, kWeightColumn);
    return host_.hooks().exec(this) == QDialog::Accepted;
}

bool TFrmKmqz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = StringGrid1->currentRow(), col = StringGrid1->currentColumn();
        // Row 0 is the header, so only rows from 1 down count as weight cells.
        const bool weightCell = row >= 1 && col == kWeightColumn;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && weightCell) {
            // On the last row Enter is still consumed, and the cursor stays where it is.
            if (row + 1 < StringGrid1->rowCount())
                StringGrid1->setCurrentCell(row + 1, kWeightColumn);
            return true;
        }
        if (key == Qt::Key_Delete && weightCell) {
            // The item is blanked rather than removed, so btnOKClick can always read its text. An
            // empty weight is then rejected as not a number when saving.
            StringGrid1->item(row, col)->setText(QString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmKmqz::btnOKClick()
{
    // Commits any open editor first, so text typed but not yet confirmed reaches the items read
    // below.
    app::commitEditors(this);
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r].weight = app::s8(StringGrid1->item(static_cast<int>(r) + 1, kWeightColumn)->text());
    std::optional<std::string> problem;
    // The save's message comes back through problem from inside the lambda. When runSave returns
    // false the dialog stays open and is not accepted.
    if (!app::runSave(host_, [&] { problem = saveSubjectWeights(host_.dataFile().db(), rows_); }))
        return;
    // Nothing was written; the dialog stays open so the weight can be corrected.
    if (problem) {
        host_.hooks().inform(this, q(*problem));
        return;
    }
    accept();
}

}  // namespace qv::stats
