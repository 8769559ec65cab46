/*
 * Shared helpers for pages and tool windows: a save wrapper that reports exceptions, builders for
 * button rows, focus-driven editor commits, on-screen placement of windows, and an item delegate
 * that limits and selects editor text and can move between cells by key. windowRoom and keptWithin
 * work as a pair: the first gives the screen area, the second pulls a rectangle into it.
 */
#include "pagehost/page_helpers.h"

#include "pagehost/page_host.h"
#include "pagehost/ui_hooks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace qv::app {

bool runSave(PageHost& host, const std::function<void()>& save)
{
    // Only std::exception is caught; anything else propagates. The message is shown over
    // host.dialogParent(), with e.what() read as UTF-8.
    try {
        save();
        return true;
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), QStringLiteral("保存失败，数据未作修改：") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The buttons and the box are owned by `dialog`; a null name leaves that button unnamed. Because
// accepted and rejected are wired to accept and reject, exec returns Accepted or Rejected.
QDialogButtonBox* okCancelRow(QDialog* dialog, const char* okName, const char* cancelName)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    if (okName)
        ok->setObjectName(QLatin1String(okName));
    if (cancelName)
        cancel->setObjectName(QLatin1String(cancelName));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text)
{
    // The text is read as UTF-8 but the object name as Latin-1.
    auto* b = new QPushButton(QString::fromUtf8(text), owner);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

void commitEditors(QWidget* page)
{
    // Only a focus widget inside `page` is touched. Clearing its focus sends a focus-out, on which
    // a Qt item delegate commits the editor's text.
    QWidget* focus = QApplication::focusWidget();
    if (focus && page->isAncestorOf(focus))
        focus->clearFocus();
}

QRect windowRoom(const QWidget* near)
{
    // A null `near` falls back to the primary screen. With no screen the result is an empty
    // rectangle. Example: available (0,0,1920,1040) becomes (0,32,1920,1008).
    const QScreen* screen = near ? near->window()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    constexpr int kTitleBar = 32;
    return screen->availableGeometry().adjusted(0, kTitleBar, 0, 0);
}

QRect keptWithin(QRect r, const QRect& room)
{
    // The max keeps the upper bound of std::clamp at or above the lower one. Example: a room
    // spanning 0–1919 and a 400-wide r at 1800 give a bound of 1520, so r moves to 1520; a
    // 2000-wide r gives max(0,-80)=0.
    r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() + 1 - r.height())));
    return r;
}

void noDefaultButton(QDialog* dialog)
{
    // findChildren searches the whole tree. Clearing autoDefault as well as default stops a
    // focused button from becoming the default again.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

// The view is the parent, so the delegate lives as long as the view.
EditorDelegate::EditorDelegate(QAbstractItemView* view, int maxLength)
    : QStyledItemDelegate(view), view_(view), maxLength_(maxLength)
{
}

QWidget* EditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only QLineEdit editors get the length limit; other editors are returned unchanged.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(maxLength_);
    return editor;
}

void EditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
}

bool EditorDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Everything but key presses on widgets goes to the base filter, which keeps its focus-out
    // commit and its Tab and Enter handling.
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Esc commits instead of reverting. commitData comes before closeEditor so the model receives
    // the text before the editor goes, and focus returns to the view so the keyboard keeps
    // working.
    if (key == Qt::Key_Escape) {
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
        view_->setFocus();
        return true;
    }
    if (!nextCell || !qobject_cast<QLineEdit*>(editor))
        return QStyledItemDelegate::eventFilter(watched, event);
    // The view's current index is taken as the edited cell.
    const QModelIndex to = nextCell(view_->currentIndex(), key);
    if (!to.isValid())
        return QStyledItemDelegate::eventFilter(watched, event);
    emit commitData(editor);
    emit closeEditor(editor, NoHint);
    view_->setCurrentIndex(to);
    // When CurrentChanged is an edit trigger, setCurrentIndex has already opened the editor, so
    // edit is called only otherwise. Returning true consumes the key.
    if (!(view_->editTriggers() & QAbstractItemView::CurrentChanged))
        view_->edit(to);
    return true;
}

}  // namespace qv::app
