// The count dialog "修改任课节数": the teachers of one cell with their lesson counts.

#include "basedata/subject_page.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "teachers/teacher_ui.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace qv::teachers {

namespace {

// Digits and one "." only, as the count cells of the subjects page take them.
class CountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Only ASCII digits and at most one '.' are accepted. For example, "2.5" is Acceptable, while
    // "2.5.1" and a full-width "２" are Invalid: the full-width digit passes isDigit but is above
    // 127. Returning Invalid refuses the keystroke outright. An empty string is Acceptable, so a
    // count can be cleared.
    State validate(QString& input, int&) const override
    {
        int dots = 0;
        for (QChar ch : input) {
            if (ch == QLatin1Char('.'))
                ++dots;
            else if (!ch.isDigit() || ch.unicode() > 127)
                return Invalid;
        }
        return dots <= 1 ? Acceptable : Invalid;
    }
};

// The delegate is set for column 1 only, so the validator guards just the counts and never the
// names.
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setValidator(new CountValidator(edit));
        return w;
    }
};

// Enter goes down a row; Delete empties the count.
class CountTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Delete empties a count cell without opening an editor.
        if (e->key() == Qt::Key_Delete && currentItem() && currentColumn() == 1) {
            currentItem()->setText(QString());
            return;
        }
        // Enter always lands on the next row's count column, even when pressed from the name
        // column. On the last row it falls through to the default handling.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() + 1 < rowCount()) {
            setCurrentCell(currentRow() + 1, 1);
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

}  // namespace

// The dialog refuses at once, with a message, when the cell has no teachers. Otherwise it lists
// countRows as name and count. Names are read-only and carry the teacher index in UserRole. OK
// gathers the (teacher, text) pairs still in the table, so rows removed with Delete are left out.
// applyCounts either reports a problem or applies the counts. The function returns true only when
// they were applied.
bool editCellCounts(TeacherSession& session, int banid, int kemuid, QWidget* near)
{
    TeacherPage& page = session.page;
    auto& hooks = session.host.hooks();
    if (cellDemands(page, banid, kemuid).empty()) {
        hooks.inform(near, QString::fromUtf8(kNoTeacherToEdit));
        return false;
    }
    // The dialog's parent is the anchor's window when there is one, otherwise the host's dialog
    // parent.
    QDialog dialog(near ? near->window() : session.host.dialogParent());
    dialog.setObjectName(QStringLiteral("FrmEdtJieshu"));
    dialog.setWindowTitle(QStringLiteral("修改任课节数"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new CountTable(&dialog);
    grid->setObjectName(QStringLiteral("sgJieshu"));
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({QStringLiteral("教师"), QStringLiteral("节数")});
    grid->verticalHeader()->hide();
    grid->setItemDelegateForColumn(1, new CountDelegate(grid));
    grid->horizontalHeader()->setStretchLastSection(true);
    std::vector<CountRow> rows = countRows(page, banid, kemuid);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(q(page.TeaName[static_cast<size_t>(rows[static_cast<size_t>(r)].teacher)]));
        name->setFlags(Qt::ItemIsEnabled);
        name->setData(Qt::UserRole, rows[static_cast<size_t>(r)].teacher);
        grid->setItem(r, 0, name);
        grid->setItem(r, 1, new QTableWidgetItem(q(rows[static_cast<size_t>(r)].count)));
    }
    layout->addWidget(grid);
    auto* bar = new QHBoxLayout;
    QPushButton* del = app::addButton(bar, &dialog, "btnDelRow", "删除(&D)");
    bar->addStretch();
    QPushButton* ok = app::addButton(bar, &dialog, "btnOkJieshu", "确定(&O)");
    QPushButton* cancel = app::addButton(bar, &dialog, "btnCancelJieshu", "取消(&C)");
    layout->addLayout(bar);
    bool applied = false;
    QObject::connect(del, &QPushButton::clicked, &dialog, [grid] {
        if (grid->currentRow() >= 0)
            grid->removeRow(grid->currentRow());
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // Open editors are committed first, so a count still being typed is included.
        app::commitEditors(&dialog);
        std::vector<CountRow> typed;
        for (int r = 0; r < grid->rowCount(); ++r)
            typed.push_back({grid->item(r, 0)->data(Qt::UserRole).toInt(), s8(grid->item(r, 1)->text())});
        // On a problem the dialog stays open with everything typed still in place, and nothing is
        // marked changed.
        if (const auto problem = applyCounts(page, banid, kemuid, typed)) {
            hooks.inform(&dialog, q(*problem));
            return;
        }
        applied = true;
        session.changed();
        dialog.accept();
    });
    if (near)
        dialog.move(near->mapToGlobal(QPoint(near->width(), 0)));
    hooks.exec(&dialog);
    // The redraw runs only after the dialog has closed, and only when the counts were applied.
    if (applied)
        session.redrawAll();
    return applied;
}

}  // namespace qv::teachers
