/*
 * Implements UiHooks with Qt message boxes, file dialogs and modal dialog runs, giving every
 * standard button a Chinese caption. Each box is built on the stack, run modally with exec, and
 * its result mapped to a bool or a SaveAnswer. reveal opens the folder of a saved file and falls
 * back to a message box naming it. openHelp hands the file to the shared help window.
 */
#include "app/ui_hooks.h"

#include "app/help_window.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace qv::app {

void UiHooks::inform(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvex"), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool UiHooks::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default button, so pressing Enter answers no.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

bool UiHooks::askOkCancel(QWidget* parent, const QString& title, const QString& text, Preselect preselect)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Only Preselect::Cancel makes Cancel the default; any other value makes OK the default.
    box.setDefaultButton(preselect == Preselect::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

SaveAnswer UiHooks::askSave(QWidget* parent, SaveAnswer preselect)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("是否保存"), QStringLiteral("已修改过，是否保存？"),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* noSave = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Escape returns the cancel button as clickedButton, and any close that is neither save nor
    // noSave falls through to SaveAnswer::Cancel.
    box.setDefaultButton(preselect == SaveAnswer::Cancel ? cancel : preselect == SaveAnswer::NoSave ? noSave : save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == noSave)
        return SaveAnswer::NoSave;
    return SaveAnswer::Cancel;
}

QString UiHooks::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    // An empty start directory leaves the starting folder to Qt; a cancelled dialog returns an
    // empty string.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString UiHooks::saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

// Returns the dialog's result code, for example QDialog::Accepted, so callers can test it against
// that value.
int UiHooks::exec(QDialog* dialog) { return dialog->exec(); }

void UiHooks::reveal(const QString& file)
{
    // Without a file manager the user still learns where the file went.
    const QString folder = QFileInfo(file).absolutePath();
    // openUrl returns false when no handler opens the folder, and the message then shows the full
    // file path in native separators.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        inform(nullptr, QStringLiteral("文件保存在：") + QDir::toNativeSeparators(file));
}

void UiHooks::openHelp(const QString& file) { helpWindow().showPage(file); }

}  // namespace qv::app
