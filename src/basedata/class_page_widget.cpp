// The classes page "1.班级": a grouped list of grades and classes edited in place.

#include "basedata/class_page.h"
#include "basedata/heban_repair.h"
#include "basedata/page_support.h"
#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "shell/page_table.h"
#include "store/datafile.h"

#include <QCursor>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::basedata {

namespace {

// Grade headers carry their index into page_.grades under this role. rebuild writes these indices,
// and selected, nameEdited and moveClass read them back, so they are valid only until the next
// rebuild.
constexpr int kGradeRole = Qt::UserRole;
constexpr int kClassRole = Qt::UserRole + 1;  // class index within its grade

// Drops of a class onto another class move it; everything else is refused. A click (press and
// release on one item, no drag) starts editing, so a class can be dragged straight away.
class ClassTree : public QTreeWidget {
public:
    // Clicking starts editing, and the page sets edit triggers to the edit key only. A press that
    // turns into a drag therefore never opens an editor.
    explicit ClassTree(QWidget* parent) : QTreeWidget(parent)
    {
        auto* delegate = new EditorDelegate(this);
        // The delegate asks where its editor goes after a key. Return and Enter go to the
        // following item, Up and Down go to the neighbour, and any other key yields an invalid
        // index.
        delegate->nextCell = [this](const QModelIndex& from, int key) {
            QTreeWidgetItem* item = itemFromIndex(from);
            QTreeWidgetItem* to = nullptr;
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                to = following(item);
            else if (key == Qt::Key_Up || key == Qt::Key_Down)
                to = neighbour(item, key);
            return to ? indexFromItem(to) : QModelIndex();
        };
        setItemDelegate(delegate);
        connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { startEditing(item); });
    }
    // Called only by dropEvent, with two different class items. The page sets it to moveClass.
    std::function<void(QTreeWidgetItem* from, QTreeWidgetItem* to)> onMove;

    // The view refuses a second editor on an item already being edited: that one takes the keys.
    void startEditing(QTreeWidgetItem* item)
    {
        if (QWidget* editor = indexWidget(indexFromItem(item)))
            editor->setFocus();
        else
            editItem(item);
    }

protected:
    // Arrows walk the classes and start editing: Left/Right within the grade, Up/Down to the
    // class with the same ordinal in the neighbouring grade (or its last class).
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only class items are walked here. A grade header, or a key that neighbour maps to
        // nothing, such as Home, falls through to the default handling.
        if (QTreeWidgetItem* item = currentItem(); item && item->parent())
            if (QTreeWidgetItem* next = neighbour(item, event->key())) {
                setCurrentItem(next);
                startEditing(next);
                return;
            }
        QTreeWidget::keyPressEvent(event);
    }

private:
    // Enter goes on to the next class of the grade, or from a grade header to the next header.
    QTreeWidgetItem* following(QTreeWidgetItem* item) const
    {
        if (!item)
            return nullptr;
        // A class's Enter stops at the last class of its grade rather than going on into the next
        // grade.
        if (QTreeWidgetItem* grade = item->parent()) {
            const int i = grade->indexOfChild(item);
            return i + 1 < grade->childCount() ? grade->child(i + 1) : nullptr;
        }
        const int g = indexOfTopLevelItem(item);
        return g + 1 < topLevelItemCount() ? topLevelItem(g + 1) : nullptr;
    }

    // Example: from the class at index 3 in a grade of five, Down into a grade of two classes
    // gives child(min(3, 1)), which is that grade's last class. A neighbouring grade with no
    // classes gives null.
    QTreeWidgetItem* neighbour(QTreeWidgetItem* item, int key) const
    {
        if (!item)
            return nullptr;
        if (!item->parent()) {
            // A grade header's editor moves between the headers.
            const int g = indexOfTopLevelItem(item) + (key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0);
            // When g equals the item's own index, the key was neither Up nor Down, so a header
            // gets nothing for Left and Right.
            return g != indexOfTopLevelItem(item) && g >= 0 && g < topLevelItemCount() ? topLevelItem(g) : nullptr;
        }
        QTreeWidgetItem* grade = item->parent();
        const int c = grade->indexOfChild(item);
        if (key == Qt::Key_Left)
            return c > 0 ? grade->child(c - 1) : nullptr;
        if (key == Qt::Key_Right)
            return c + 1 < grade->childCount() ? grade->child(c + 1) : nullptr;
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return nullptr;
        const int g = indexOfTopLevelItem(grade) + (key == Qt::Key_Up ? -1 : 1);
        if (g < 0 || g >= topLevelItemCount() || topLevelItem(g)->childCount() == 0)
            return nullptr;
        QTreeWidgetItem* other = topLevelItem(g);
        return other->child(std::min(c, other->childCount() - 1));
    }

protected:
    // The drop is accepted with IgnoreAction so the view never moves items itself; the change goes
    // through onMove into the page data and a rebuild. The dragged item is taken to be the current
    // item. A drop onto a header, onto empty space or onto the same class does nothing.
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* from = currentItem();
        QTreeWidgetItem* to = itemAt(event->position().toPoint());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (from && to && from != to && from->parent() && to->parent() && onMove)
            onMove(from, to);
    }
};

// The count dialog: a number 1..99 with "确定" and "取消".
int askCount(app::PageHost& host, const QString& caption, const QString& label)
{
    // The spin box never goes below 1, so 0 is returned only on cancel, and callers treat 0 as "do
    // nothing".
    QDialog dialog(host.dialogParent());
    dialog.setObjectName(QStringLiteral("TFrmAddBanJi"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, &dialog));
    auto* spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("spnCount"));
    spin->setRange(1, 99);
    spin->setValue(1);
    row->addWidget(spin);
    layout->addLayout(row);
    layout->addWidget(app::okCancelRow(&dialog));
    dialog.move(QCursor::pos() + QPoint(-20, -40));
    return host.hooks().exec(&dialog) == QDialog::Accepted ? spin->value() : 0;
}

// page_ is the model of the page. Each action edits page_, marks the data changed and then calls
// rebuild, which recreates every tree item from it. Nothing is written to the database until save.
class ClassPageWidget : public QWidget {
public:
    explicit ClassPageWidget(app::PageHost& host) : host_(host)
    {
        setObjectName(QStringLiteral("tsBanji"));
        auto* layout = new QVBoxLayout(this);
        lblTitle_ = new QLabel(this);
        lblTitle_->setObjectName(QStringLiteral("lblBanTitle"));
        lblTitle_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #265e9e;"));
        layout->addWidget(lblTitle_);

        auto* bar = new QHBoxLayout;
        // Each button is created by addButton with this widget as parent and added to the tool bar
        // row.
        auto button = [&](const char* name, const char* text) { return addButton(bar, this, name, text); };
        btnAddJi_ = button("btnAddJi", "增级");
        btnAddJis_ = button("btnAddJis", "..");
        btnAddJis_->setMaximumWidth(28);
        btnAddBan_ = button("btnAddBan", "增班");
        btnAddBanTo_ = new QToolButton(this);
        btnAddBanTo_->setObjectName(QStringLiteral("btnAddBanTo"));
        btnAddBanTo_->setArrowType(Qt::DownArrow);
        btnAddBanTo_->setPopupMode(QToolButton::InstantPopup);
        menuAddTo_ = new QMenu(this);
        btnAddBanTo_->setMenu(menuAddTo_);
        bar->addWidget(btnAddBanTo_);
        btnDelBan_ = button("btnDelBan", "删班");
        btnDelJi_ = button("btnDelJi", "删级");
        btnUp_ = button("btnJiUp", "↑上移");
        btnDown_ = button("btnJiDown", "下移↓");
        auto* fillGrade = new QToolButton(this);
        fillGrade->setObjectName(QStringLiteral("btnFillJi"));
        fillGrade->setText(QStringLiteral("填充级名称"));
        fillGrade->setPopupMode(QToolButton::InstantPopup);
        auto* fillMenu = new QMenu(fillGrade);
        const std::pair<const char*, GradeFill> fills[] = {
            {"“小学”格式", GradeFill::Primary},     {"“七、八、九年”格式", GradeFill::Junior789},
            {"“初几”格式", GradeFill::Chu},         {"“九年一贯制”格式", GradeFill::NineYear},
            {"“高中”格式", GradeFill::Senior},      {"“完中”格式", GradeFill::Complete},
            {"“大中专”格式", GradeFill::College}};
        for (const auto& [text, fill] : fills) {
            // The lambda captures its own copy of the fill value, not the loop's binding.
            const GradeFill f = fill;
            fillMenu->addAction(QString::fromUtf8(text), this, [this, f] {
                // The current year is passed for the College pattern, which needs it; the other
                // patterns take it too.
                fillGradeNames(page_, f, QDate::currentDate().year());
                rebuild();  // the grade-name fills leave DataChanged alone
            });
        }
        fillGrade->setMenu(fillMenu);
        bar->addWidget(fillGrade);
        btnFillBan_ = button("btnFillBan", "填充班名称..");
        btnUndoFill_ = button("btnUndoFill", "撤消填充");
        btnImport_ = button("btnImportBan", "导入班级数据..");
        bar->addStretch();
        layout->addLayout(bar);

        // rebuild shows this label instead of the tree while the page has no grades.
        pnlEmpty_ = new QLabel(QStringLiteral("请添加年级和班级"), this);
        pnlEmpty_->setObjectName(QStringLiteral("pnlEmpty"));
        pnlEmpty_->setAlignment(Qt::AlignCenter);
        pnlEmpty_->setStyleSheet(
            QStringLiteral("color: #a0a0a0; font-size: 18px; background: white; border: 1px solid #c8d6e5;"));
        // The empty list keeps the list's place, so the title and tool bar stay at the top.
        layout->addWidget(pnlEmpty_, 1);

        tree_ = new ClassTree(this);
        tree_->setObjectName(QStringLiteral("lvBanji"));
        tree_->setHeaderHidden(true);
        tree_->setRootIsDecorated(false);
        tree_->setEditTriggers(QAbstractItemView::EditKeyPressed);
        // Dragging is enabled, but ClassTree's dropEvent refuses the view's own move and reports
        // it through onMove.
        tree_->setDragDropMode(QAbstractItemView::InternalMove);
        tree_->setStyleSheet(QStringLiteral("QTreeWidget { font-size: 14px; }"));
        tree_->onMove = [this](QTreeWidgetItem* from, QTreeWidgetItem* to) { moveClass(from, to); };
        layout->addWidget(tree_, 1);

        // itemChanged also fires while rebuild creates items; nameEdited ignores those through
        // building_.
        connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { nameEdited(item); });
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
        connect(btnAddJi_, &QPushButton::clicked, this, [this] { addGrades(1); });
        connect(btnAddJis_, &QPushButton::clicked, this, [this] {
            if (int n = askCount(host_, QStringLiteral("增加年级"), QStringLiteral("增加级数：")))
                addGrades(n);
        });
        // Adds one class to the grade of the selected item, whether a class or a header is
        // selected.
        connect(btnAddBan_, &QPushButton::clicked, this, [this] {
            if (auto [g, c] = selected(); g >= 0)
                addClasses(g, 1);
        });
        // The menu is refilled each time it opens, so it lists the current grade names and
        // indices.
        connect(menuAddTo_, &QMenu::aboutToShow, this, [this] { fillAddToMenu(menuAddTo_); });
        connect(btnDelBan_, &QPushButton::clicked, this, [this] { deleteClass(); });
        connect(btnDelJi_, &QPushButton::clicked, this, [this] { deleteGrade(); });
        connect(btnUp_, &QPushButton::clicked, this, [this] { moveGrade(-1); });
        connect(btnDown_, &QPushButton::clicked, this, [this] { moveGrade(1); });
        connect(btnFillBan_, &QPushButton::clicked, this, [this] { fillClasses(); });
        connect(btnUndoFill_, &QPushButton::clicked, this, [this] { undoFill(); });
        connect(btnImport_, &QPushButton::clicked, this, [this] {
            // Open editors are committed first, so a name still being typed reaches page_ before
            // the import reads and changes it. The page is rebuilt and marked changed only when
            // importGrades returns true.
            commitEditors(this);
            if (host_.services().importGrades(host_, page_)) {
                rebuild();
                changed();
            }
        });

        tree_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("新增年级组"), this, [this] { addGrades(1); });
            QMenu* to = menu.addMenu(QStringLiteral("新增班级"));
            fillAddToMenu(to);
            // Both delete actions are enabled only while a class is selected; deleteGrade also
            // returns early on a selected header.
            menu.addAction(QStringLiteral("删除班级"), this, [this] { deleteClass(); })->setEnabled(selected().second >= 0);
            menu.addAction(QStringLiteral("删除年级组"), this, [this] { deleteGrade(); })->setEnabled(selected().second >= 0);
            menu.addSeparator();
            menu.addAction(QStringLiteral("自动填充班级名称"), this, [this] { fillClasses(); });
            menu.addSeparator();
            menu.addAction(QStringLiteral("保存"), this, [this] { host_.save(); });
            menu.addAction(QStringLiteral("返回"), this, [this] { host_.back(); });
            menu.exec(tree_->viewport()->mapToGlobal(at));
        });

        // The host calls load when the page is shown and save when it saves; save's bool says
        // whether the save went through.
        host_.setPageOps(shell::Page::Classes, {[this] { load(); }, [this] { return save(); }});
        using shell::Command;
        host_.setMenuCommand(shell::Page::Classes, Command::AddGrade, [this] { addGrades(1); });
        // The command pops the same per-grade menu used by the arrow button, at the mouse
        // position.
        host_.setMenuCommand(shell::Page::Classes, Command::AddClassTo, [this] {
            QMenu grades(this);
            fillAddToMenu(&grades);
            grades.exec(QCursor::pos());
        });
        host_.setMenuCommand(shell::Page::Classes, Command::DeleteClass, [this] { deleteClass(); });
        host_.setMenuCommand(shell::Page::Classes, Command::DeleteGrade, [this] { deleteGrade(); });
        host_.setMenuCommand(shell::Page::Classes, Command::FillClassNames, [this] { fillClasses(); });
    }

private:
    // Reloading drops the fill snapshot, because its positions belong to the data that was
    // replaced. It also leaves nothing selected, so the selection-bound buttons start disabled.
    void load()
    {
        page_ = loadClassPage(host_.dataFile().db());
        undo_.clear();
        rebuild();
        tree_->setCurrentItem(nullptr);
        updateButtons();
    }

    void changed() { host_.setDataChanged(true); }

    // The result is {grade, class} for a class item, {grade, -1} for a header and {-1, -1} when
    // nothing is current.
    std::pair<int, int> selected() const
    {
        QTreeWidgetItem* item = tree_->currentItem();
        if (!item)
            return {-1, -1};
        if (!item->parent())
            return {item->data(0, kGradeRole).toInt(), -1};
        return {item->parent()->data(0, kGradeRole).toInt(), item->data(0, kClassRole).toInt()};
    }

    // A negative c selects the grade header itself. Any index out of range gives null, which
    // callers use to skip selecting.
    QTreeWidgetItem* itemOf(int g, int c) const
    {
        if (g < 0 || g >= tree_->topLevelItemCount())
            return nullptr;
        QTreeWidgetItem* grade = tree_->topLevelItem(g);
        return c < 0 ? grade : c < grade->childCount() ? grade->child(c) : nullptr;
    }

    // Rebuilding from page_ rewrites every stored index, which keeps the roles matching page_
    // after inserts, erases and swaps. The selection is then restored by position, and edit opens
    // an editor on it.
    void rebuild(int selectGrade = -1, int selectClass = -1, bool edit = false)
    {
        building_ = true;
        tree_->clear();
        for (size_t g = 0; g < page_.grades.size(); ++g) {
            auto* grade = new QTreeWidgetItem(tree_, {q(page_.grades[g].name)});
            grade->setData(0, kGradeRole, static_cast<int>(g));
            grade->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            QFont f = grade->font(0);
            f.setBold(true);
            grade->setFont(0, f);
            grade->setBackground(0, QColor(226, 236, 248));
            for (size_t c = 0; c < page_.grades[g].classes.size(); ++c) {
                auto* cls = new QTreeWidgetItem(grade, {q(page_.grades[g].classes[c].name)});
                cls->setData(0, kClassRole, static_cast<int>(c));
                // A class's tooltip shows its stored banid, which is 0 for a class added on the
                // page.
                cls->setData(0, Qt::ToolTipRole, page_.grades[g].classes[c].banid);
                // Only classes get drag and drop flags, so headers can be neither dragged nor
                // dropped on.
                cls->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                              Qt::ItemIsDropEnabled);
            }
            grade->setExpanded(true);
        }
        building_ = false;
        const int n = page_.classCount();
        // The title shows the class count when there is at least one class, for example "（共12班）"
        // for 12 classes.
        lblTitle_->setText(n > 0 ? QStringLiteral("     班级管理（共%1班）").arg(n) : QStringLiteral("     班级管理"));
        pnlEmpty_->setVisible(page_.grades.empty());
        tree_->setVisible(!page_.grades.empty());
        if (QTreeWidgetItem* item = itemOf(selectGrade, selectClass)) {
            tree_->setCurrentItem(item);
            tree_->scrollToItem(item);
            if (edit)
                tree_->startEditing(item);
        }
        updateButtons();
    }

    void updateButtons()
    {
        // All five buttons, adding a class included, need a class selected; a selected header
        // disables them as well.
        const bool onClass = selected().second >= 0;
        for (QPushButton* b : {btnDelBan_, btnDelJi_, btnUp_, btnDown_, btnAddBan_})
            b->setEnabled(onClass);
        btnUndoFill_->setEnabled(!undo_.empty());
    }

    void nameEdited(QTreeWidgetItem* item)
    {
        // Skips the item changes that rebuild itself causes, which would otherwise mark unchanged
        // data as changed.
        if (building_)
            return;
        // The edited text is copied into page_ by the item's stored indices. Empty or repeated
        // names are accepted here and are left to validateClassPage at save.
        const std::string text = s8(item->text(0));
        if (!item->parent()) {
            page_.grades[static_cast<size_t>(item->data(0, kGradeRole).toInt())].name = text;
        } else {
            const int g = item->parent()->data(0, kGradeRole).toInt();
            page_.grades[static_cast<size_t>(g)].classes[static_cast<size_t>(item->data(0, kClassRole).toInt())].name =
                text;
        }
        changed();
    }

    // Adds grades until count is reached or addGrade runs out of numbers and returns -1. If not
    // one grade was added, nothing is marked changed. Otherwise the last new header is selected
    // and opened for editing; for count 3, that is the third new grade.
    void addGrades(int count)
    {
        int last = -1;
        for (int i = 0; i < count; ++i) {
            const int g = addGrade(page_);
            if (g < 0)
                break;
            last = g;
        }
        if (last < 0)
            return;
        changed();
        rebuild(last, -1, true);
    }

    // New classes get banid 0, so save treats them as not yet stored. The selection lands on the
    // first new class: with four classes and count 3 the size becomes 7, and 7 - 3 selects index
    // 4.
    void addClasses(int g, int count)
    {
        auto& classes = page_.grades[static_cast<size_t>(g)].classes;
        for (int i = 0; i < count; ++i)
            classes.push_back({kUnnamedClass, 0});
        changed();
        rebuild(g, static_cast<int>(classes.size()) - count, true);
    }

    // Each action captures the grade's index, not a reference. It reads the grade again when
    // triggered and shows its current class count in the dialog, such as "班数：4+".
    void fillAddToMenu(QMenu* menu)
    {
        menu->clear();
        for (size_t g = 0; g < page_.grades.size(); ++g) {
            const int gi = static_cast<int>(g);
            menu->addAction(QStringLiteral("至：") + q(page_.grades[g].name), this, [this, gi] {
                const auto& grade = page_.grades[static_cast<size_t>(gi)];
                const int n = askCount(host_, QStringLiteral("增加班级至→") + q(grade.name),
                                       QStringLiteral("班数：%1+").arg(grade.classes.size()));
                if (n > 0)
                    addClasses(gi, n);
            });
        }
    }

    // Removing the last class of a grade removes the grade too, so no grade is left empty here.
    // Otherwise the class now at the same index is selected, or the new last class when the
    // removed one was last.
    void deleteClass()
    {
        auto [g, c] = selected();
        if (c < 0)
            return;
        auto& classes = page_.grades[static_cast<size_t>(g)].classes;
        classes.erase(classes.begin() + c);
        changed();
        if (classes.empty()) {
            page_.grades.erase(page_.grades.begin() + g);
            rebuild();
            return;
        }
        rebuild(g, std::min(c, static_cast<int>(classes.size()) - 1));
    }

    // Needs a selected class and the user's confirmation; the grade is removed together with all
    // its classes.
    void deleteGrade()
    {
        auto [g, c] = selected();
        if (c < 0 || !host_.hooks().askOkCancel(this, QStringLiteral("删除级组"),
                                                 QStringLiteral("删除级组时，会将下属的班级一概删除，真的要删除吗？")))
            return;
        page_.grades.erase(page_.grades.begin() + g);
        changed();
        rebuild();
    }

    // Swaps the selected grade with its neighbour and keeps the same class index selected in the
    // moved grade. For example, grade 2 with step -1 swaps grades 2 and 1 and selects (1, c).
    // Moves past either end are ignored.
    void moveGrade(int step)
    {
        auto [g, c] = selected();
        const int to = g + step;
        if (c < 0 || to < 0 || to >= static_cast<int>(page_.grades.size()))
            return;
        std::swap(page_.grades[static_cast<size_t>(g)], page_.grades[static_cast<size_t>(to)]);
        changed();
        rebuild(to, c);
    }

    // The moved class is copied before it is erased, then inserted at the target's old index,
    // clamped to the target's size.
    void moveClass(QTreeWidgetItem* from, QTreeWidgetItem* to)
    {
        const int fg = from->parent()->data(0, kGradeRole).toInt(), fc = from->data(0, kClassRole).toInt();
        int tg = to->parent()->data(0, kGradeRole).toInt(), tc = to->data(0, kClassRole).toInt();
        auto& source = page_.grades[static_cast<size_t>(fg)].classes;
        const ClassItem moved = source[static_cast<size_t>(fc)];
        source.erase(source.begin() + fc);
        auto& target = page_.grades[static_cast<size_t>(tg)].classes;
        target.insert(target.begin() + std::min(tc, static_cast<int>(target.size())), moved);
        // When the source grade becomes empty it is removed. A target grade after it then moves up
        // one: with fg 0 and tg 2, tg becomes 1.
        if (source.empty()) {
            page_.grades.erase(page_.grades.begin() + fg);
            if (tg > fg)
                --tg;
        }
        changed();
        rebuild(tg, tc);
    }

    void fillClasses()
    {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("TFrmFillBanName"));
        dialog.setWindowTitle(QStringLiteral("班名填充规则"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        auto* a = new QLineEdit(&dialog);
        a->setObjectName(QStringLiteral("edtA"));
        auto* b = new QLineEdit(QStringLiteral("班"), &dialog);
        b->setObjectName(QStringLiteral("edtB"));
        row->addWidget(new QLabel(QStringLiteral("年级名+"), &dialog));
        row->addWidget(a);
        row->addWidget(new QLabel(QStringLiteral("+班序+"), &dialog));
        row->addWidget(b);
        layout->addLayout(row);
        layout->addWidget(app::okCancelRow(&dialog));
        // The dialog's result is kept until the status text is restored, so the text comes back on
        // cancel too.
        const int answer = host_.hooks().exec(&dialog);
        // Reached from the command menu, the menu button's leave has blanked the status line.
        host_.setStatusText(q(shell::pageTip(shell::Page::Classes)));
        if (answer != QDialog::Accepted)
            return;
        // Only one snapshot is kept: each fill replaces it with the current names, grade by grade
        // and class by class in display order.
        undo_.clear();
        for (const auto& g : page_.grades) {
            undo_.emplace_back();
            for (const auto& c : g.classes)
                undo_.back().push_back(c.name);
        }
        // With a left empty and b at its default "班", each class becomes its grade's name, its
        // ordinal within the grade, then "班".
        fillClassNames(page_, s8(a->text()), s8(b->text()));
        changed();
        rebuild();
    }

    // Names are restored by position, and only where both the page and the snapshot have that
    // grade and class. Classes or grades added after the fill keep their names. The snapshot is
    // kept, so the undo can be applied again.
    void undoFill()
    {
        for (size_t g = 0; g < page_.grades.size() && g < undo_.size(); ++g)
            for (size_t c = 0; c < page_.grades[g].classes.size() && c < undo_[g].size(); ++c)
                page_.grades[g].classes[c].name = undo_[g][c];
        changed();
        rebuild();
    }

    bool save()
    {
        // Open editors are committed first so their text is part of the check and the save.
        commitEditors(this);
        // On a failed check the message is shown, and the offending header or class is selected
        // and opened for editing. Nothing is written then.
        if (const auto problem = validateClassPage(page_)) {
            host_.hooks().inform(host_.dialogParent(), q(problem->message));
            if (QTreeWidgetItem* item = itemOf(problem->grade, problem->cls)) {
                tree_->setCurrentItem(item);
                tree_->startEditing(item);
            }
            return false;
        }
        bool repaired = false;
        // When runSave returns false, the page stays as it is and neither message is shown.
        if (!runSave(host_, [&] { repaired = saveClassPage(host_.dataFile().db(), page_); }))
            return false;
        if (repaired)
            host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(kHebanBrokenMessage));
        host_.setDataChanged(false);
        host_.hooks().inform(host_.dialogParent(), QString::fromUtf8(kSaveDone));
        // Reloading shows the ids and numbering that the save just stored and clears the fill
        // snapshot.
        load();
        return true;
    }

    app::PageHost& host_;
    ClassPage page_;
    // The names from before the last class-name fill, one list per grade in display order.
    std::vector<std::vector<std::string>> undo_;
    // True only while rebuild creates the items.
    bool building_ = false;
    QLabel* lblTitle_ = nullptr;
    QLabel* pnlEmpty_ = nullptr;
    ClassTree* tree_ = nullptr;
    QPushButton *btnAddJi_ = nullptr, *btnAddJis_ = nullptr, *btnAddBan_ = nullptr, *btnDelBan_ = nullptr,
                *btnDelJi_ = nullptr, *btnUp_ = nullptr, *btnDown_ = nullptr, *btnFillBan_ = nullptr,
                *btnUndoFill_ = nullptr, *btnImport_ = nullptr;
    QToolButton* btnAddBanTo_ = nullptr;
    QMenu* menuAddTo_ = nullptr;
};

}  // namespace

QWidget* buildClassPage(app::PageHost& host) { return new ClassPageWidget(host); }

}  // namespace qv::basedata
