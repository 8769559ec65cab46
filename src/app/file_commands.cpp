// Commands on the whole data file: backup, restore, open another file, and the clear commands.
#include "main_window_impl.h"

#include "pagehost/qt_text.h"
#include "store/backup.h"
#include "store/paths.h"
#include "store/users.h"
#include "text/dates.h"

#include <QDir>
#include <QFileInfo>

namespace qv::app {

void TForm1::btnBackDataClick()
{
    // Viewers get a message and no backup; this check comes before the one for an open file.
    if (d->state.login.isViewer()) {
        d->hooks->inform(this, QString::fromUtf8(store::kViewerMayNotBackup));
        return;
    }
    // With no file open there is nothing to back up, and no message is shown.
    if (!d->file.isOpen())
        return;
    const QString proposed = QDir::home().filePath(q(store::proposedBackupName(dates::localNow())));
    QString name = d->hooks->saveFile(this, QStringLiteral("备份数据"), proposed, kBackupFilter);
    // An empty name means the save dialog was cancelled.
    if (name.isEmpty())
        return;
    // The suffix is applied to the chosen name, and this adjusted path is both written and later
    // revealed.
    const std::string target = store::withTqxSuffix(s8(name));
    const store::BackupStatus r = store::backupDataFile(d->file, target);
    d->hooks->inform(this, q(store::backupMessage(r)));
    if (r == store::BackupStatus::Ok)
        d->hooks->reveal(q(target));
}

void TForm1::btnReDataClick()
{
    if (refuseViewer() || !d->file.isOpen())
        return;
    const QString chosen = d->hooks->openFile(this, QStringLiteral("读取数据进行恢复..."), kBackupFilter);
    // A name that no longer exists on disk is dropped without a message.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    const std::string source = s8(chosen);
    // The source is checked against the file in use before the user is asked to confirm the
    // overwrite.
    const store::RestoreCheck check = store::checkRestoreSource(source, d->state.DataFilePath);
    if (check != store::RestoreCheck::Ok) {
        d->hooks->inform(this, q(store::restoreCheckMessage(check)));
        return;
    }
    if (!d->hooks->askOkCancel(this, QStringLiteral("读取数据"),
                               QStringLiteral("读取载入数据会覆盖现有数据，确定吗？请慎重操作！")))
        return;
    const store::RestoreResult r = store::restoreDataFile(d->file, source, d->home, dates::localNow());
    switch (r.status) {
    // After a restore the user must log in again; if that login fails, the window closes without
    // asking.
    case store::RestoreStatus::Ok:
        d->state.DataLoaded = true;
        showOpenFile();
        d->hooks->inform(this, q(store::restoreDoneMessage()));
        if (!login()) {
            d->state.QuitWithoutAsking = true;
            close();
        }
        return;
    // On CopyFailed and OpenFailed the view is refreshed from the file still open.
    case store::RestoreStatus::CopyFailed:
        showOpenFile();
        d->hooks->inform(this, QString::fromUtf8(store::kRestoreCopyFailed));
        return;
    case store::RestoreStatus::OpenFailed:
        showOpenFile();
        d->hooks->inform(this, q(r.openMessage) + QStringLiteral("\n恢复数据失败，原数据已重新打开。"));
        return;
    case store::RestoreStatus::Lost:
        d->state.DataLoaded = false;
        // When the open gave no message of its own, the damaged-file message is shown.
        d->hooks->inform(this, q(r.openMessage.empty() ? store::damagedMessage() : r.openMessage));
        d->state.QuitWithoutAsking = true;
        close();
        return;
    }
}

void TForm1::btnOpenDataFileClick()
{
    const QString chosen = d->hooks->openFile(this, QStringLiteral("打开数据库文件..."), kOpenFilter);
    // Choosing the file already in use does nothing.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen) || store::samePath(s8(chosen), d->state.DataFilePath))
        return;
    const std::string previous = d->state.DataFilePath;
    if (!loadDataFile(s8(chosen))) {
        // The message said what is wrong with the chosen file; the one in use stays open. A
        // damaged file is found only after the current one was let go, so that one is reopened.
        if (d->file.isOpen() || (!previous.empty() && d->file.open(previous).ok())) {
            d->state.DataLoaded = true;
            showOpenFile();
            return;
        }
        d->state.QuitWithoutAsking = true;
        d->state.DataLoaded = false;
        close();
        return;
    }
    // The path is recorded only after the load succeeds, and previous is kept until then so the
    // old file can be reopened.
    d->state.DataFilePath = s8(chosen);
    if (!login()) {
        d->state.QuitWithoutAsking = true;
        d->state.DataLoaded = false;
        close();
    }
}

void TForm1::clearStep(int step)
{
    const store::ClearCommand* cmd = store::clearCommand(step);
    // A step with no clear command, a viewer or a closed file ends here without a question.
    if (!cmd || refuseViewer() || !d->file.isOpen())
        return;
    if (!d->hooks->askYesNo(this, QStringLiteral("清除数据"), q(cmd->question)))
        return;
    // The second question is asked always for commands with secondAlways, and otherwise only when
    // the file's HasDays flag is set.
    if ((cmd->secondAlways || d->file.flags().HasDays) &&
        !d->hooks->askYesNo(this, q(cmd->secondTitle), q(cmd->secondQuestion)))
        return;
    try {
        store::runClear(d->file.db(), *cmd);
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("清除数据时出错，数据未改动。"));
        return;
    }
    // The views are reloaded from the file before success is reported.
    LoadMain();
    d->hooks->inform(this, QStringLiteral("清除完成。"));
}

}  // namespace qv::app
