#pragma once
// Small helpers every page and tool window shares.

#include "pagehost/qt_text.h"
#include "text/utf8.h"

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QRect;
class QWidget;

namespace qv::app {

class PageHost;

// Runs a save; an error is shown and reported as failure, the page keeping its edits.
bool runSave(PageHost& host, const std::function<void()>& save);
// The "确定" / "取消" row of a small dialog, wired to accept and reject, the buttons named for
// tests when names are given. 确定 becomes the default button when the dialog is shown, so a tool
// window whose Enter presses no button (noDefaultButton) builds its row with addButton.
QDialogButtonBox* okCancelRow(QDialog* dialog, const char* okName = nullptr, const char* cancelName = nullptr);
// A named push button of `owner`, added to the end of `into`.
QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text);
// Commits an in-place editor of `page` that still has the focus.
void commitEditors(QWidget* page);

// Enter in a tool window edits or searches; it never presses a button of the window.
void noDefaultButton(QDialog* dialog);

// Where a dialog or tool window of `near` may stand: the available area of the screen of its
// window (the primary screen without one) less a window manager's title bar above the window.
QRect windowRoom(const QWidget* near);
// `r` moved into `room` as far as its size allows; one larger than the room keeps its top left
// in it.
QRect keptWithin(QRect r, const QRect& room);

// What a typed name may hold: the text columns' 255 characters.
inline constexpr int kMaxNameLength = static_cast<int>(text::kTextColumnLength);

// The in-place editor of the pages' lists and grids: leaving it by Esc keeps what was typed (every
// change belongs to the cell at once), its text is at most `maxLength` characters and selected
// when it opens, and `nextCell` may take keys that move to another cell, which then opens its
// editor.
class EditorDelegate : public QStyledItemDelegate {
public:
    explicit EditorDelegate(QAbstractItemView* view, int maxLength = kMaxNameLength);
    // The cell a key moves to from the edited cell; invalid: the key stays with the editor.
    std::function<QModelIndex(const QModelIndex& from, int key)> nextCell;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    int maxLength_;
};

inline constexpr const char* kSaveDone = "保存完成";

}  // namespace qv::app
