/*
 * Default versions of the program's modal interactions: message boxes with Chinese button texts,
 * file dialogs, running dialogs, and showing a file's folder. After each modal call, returnFocus
 * activates the caller's window again. Before a dialog runs, exec first sizes and places it inside
 * its screen through placeOnScreen, which uses windowRoom and keptWithin.
 */
#include "pagehost/ui_hooks.h"

#include "pagehost/help_window.h"
#include "pagehost/page_helpers.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace qv::app {

namespace {

// The window the question came from gets the keyboard back, so that its shortcuts (Ctrl+S)
// work at once, without a click first.
int returnFocus(QWidget* parent, int result)
{
    // A hidden window is not activated. The result passes through unchanged so the call can wrap
    // exec.
    if (parent && parent->window()->isVisible())
        parent->window()->activateWindow();
    return result;
}

// A dialog opens where its caller put it (beside a cell) or over the window it belongs to, and
// always whole on that window's screen, also when the place is at the screen's edge.
void placeOnScreen(QDialog* dialog)
{
    // The parent's top-level window decides the screen; with no parent, windowRoom falls back to
    // the primary screen.
    QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QRect room = windowRoom(parent);
    // With no screen found, the dialog is left where Qt would put it.
    if (room.isEmpty())
        return;
    // A size the caller set (WA_Resized) is kept; otherwise the size hint is used. The room is
    // applied last, so it wins: a 600×1200 hint in a 1920×1008 room becomes 600×1008.
    QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    size = size.expandedTo(dialog->minimumSizeHint()).boundedTo(room.size());
    QRect r(QPoint(0, 0), size);
    // A position the caller set (WA_Moved) is kept. Otherwise the dialog is centred on a visible
    // parent window, or on the room.
    if (dialog->testAttribute(Qt::WA_Moved))
        r.moveTopLeft(dialog->pos());
    else
        r.moveCenter(parent && parent->isVisible() ? parent->geometry().center() : room.center());
    dialog->setGeometry(keptWithin(r, room));
}

}  // namespace

void UiHooks::inform(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvex"), text, QMessageBox::Ok, parent);
    // Only the Ok button exists; its text is replaced and the result is ignored.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    returnFocus(parent, box.exec());
}

bool UiHooks::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default so a stray Enter never answers Yes. The box also stays on top of other
    // windows.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return returnFocus(parent, box.exec()) == QMessageBox::Yes;
}

bool UiHooks::askOkCancel(QWidget* parent, const QString& title, const QString& text, Preselect preselect)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(preselect == Preselect::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return returnFocus(parent, box.exec()) == QMessageBox::Ok;
}

SaveAnswer UiHooks::askSave(QWidget* parent)
{
    // The buttons are custom, so the answer comes from comparing clickedButton. Esc, closing the
    // box or any button not matched all give Cancel.
    QMessageBox box(QMessageBox::Question, QStringLiteral("是否保存"), QStringLiteral("已修改过，是否保存？"),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* noSave = box.addButton(QStringLiteral("不保存(&N)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消(&C)"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    returnFocus(parent, box.exec());
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == noSave)
        return SaveAnswer::NoSave;
    return SaveAnswer::Cancel;
}

QString UiHooks::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    // The dialog starts in the default folder and returns an empty string on cancel.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString UiHooks::saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

int UiHooks::exec(QDialog* dialog)
{
    placeOnScreen(dialog);
    // Focus goes back to the dialog's parent window.
    return returnFocus(dialog->parentWidget(), dialog->exec());
}

void UiHooks::reveal(const QString& file)
{
    // Without a file manager the user still learns where the file went.
    const QString folder = QFileInfo(file).absolutePath();
    // When the folder cannot be opened, the message gives the file's own path in native
    // separators, with no parent window.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        inform(nullptr, QStringLiteral("文件保存在：") + QDir::toNativeSeparators(file));
}

void UiHooks::openHelp(const QString& file) { helpWindow().showPage(file); }

}  // namespace qv::app
