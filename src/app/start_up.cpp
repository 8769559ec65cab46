// Start and end: settings, one program per program folder, the data file, login, and the
// close that writes the settings and puts the closed marker back.
#include "main_window_impl.h"

#include "pagehost/page_helpers.h"
#include "pagehost/qt_text.h"
#include "store/paths.h"
#include "store/users.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

namespace qv::app {

using shell::Page;

// One program per program folder: the lock's name is "quorvex" + a hash of the folder. The lock
// only goes with its holder.
bool TForm1::takeInstanceLock()
{
    const QString folder = QDir(q(d->home)).canonicalPath();
    const QByteArray path = (folder.isEmpty() ? q(d->home) : folder).toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16));
    d->instanceLock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/quorvex") + hash +
                                                  QStringLiteral(".lock"));
    d->instanceLock->setStaleLockTime(0);
    if (d->instanceLock->tryLock(0))
        return true;
    d->instanceLock.reset();
    d->hooks->inform(this, QStringLiteral("请勿重复运行！"));
    return false;
}

bool TForm1::startUp()
{
    shell::AppState& s = d->state;
    s = {};
    d->home = store::programFolder();
    d->iniPath = (std::filesystem::path(d->home) / "info.ini").string();
    const bool firstStart = !std::filesystem::exists(d->iniPath);
    d->settings = store::readSettings(d->iniPath, store::defaultDataFilePath());
    s.DataFilePath = d->settings.DataFilePathName;

    if (!takeInstanceLock())
        return false;

    d->stack->setCurrentWidget(d->welcome.page);
    d->current = Page::Welcome;

    // A compaction of an older build may have been cut off with the data file set aside.
    if (!s.DataFilePath.empty()) {
        for (const auto& note : store::recoverInterruptedCompaction(store::resolvePath(s.DataFilePath)))
            d->hooks->inform(this, q(note));
    }

    // A first start of a fresh install finds the empty data file an install ships with.
    if (firstStart && !QFileInfo::exists(q(s.DataFilePath)) && s.DataFilePath == store::defaultDataFilePath()) {
        try {
            store::createDataFile(s.DataFilePath);
        } catch (const store::DbError&) {
            // Then the file dialog below asks for one, as when the file is gone.
        }
    }

    // Asks for a data file; false when the one picked does not exist (the program then ends).
    auto chooseFile = [&] {
        s.DataFilePath.clear();
        const QString chosen = d->hooks->openFile(this, QStringLiteral("打开数据库文件..."), kOpenFilter);
        if (chosen.isEmpty())
            return true;
        s.DataFilePath = s8(chosen);
        return QFileInfo::exists(chosen);
    };
    if (!QFileInfo::exists(q(s.DataFilePath)) && !chooseFile())
        return false;

    bool loaded = !s.DataFilePath.empty() && loadDataFile(s.DataFilePath);
    // A damaged file has been told with its newest backup; another file is asked for, as for a
    // missing one, rather than ending the program.
    while (!loaded && d->lastOpen == store::OpenStatus::Damaged) {
        if (!chooseFile())
            return false;
        if (s.DataFilePath.empty())
            break;
        loaded = loadDataFile(s.DataFilePath);
    }

    if (!loaded) {
        // A file held by another program is still the right file: keep it for the next start.
        if (d->lastOpen != store::OpenStatus::InUse) {
            s.DataFilePath.clear();
            s.login.theUserType = store::kOperator;
            s.DataLoaded = true;
            writeSettingsFile();
        }
        return false;
    }

    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(QStringLiteral("楷体"))) {
            s.KaiTiName = s8(family);
            break;
        }
    s.highlightTurn = 0;
    return true;
}

bool TForm1::loadDataFile(const std::string& path)
{
    d->lastOpen = store::OpenStatus::Missing;
    if (path.empty() || !QFileInfo::exists(q(path)))
        return false;
    const store::OpenResult r = d->file.open(path);
    d->lastOpen = r.status;
    // What the opening put right or found (an interrupted compaction, rows pointing nowhere).
    if (!r.notes.empty()) {
        std::string text;
        for (const auto& note : r.notes)
            text += (text.empty() ? "" : "\n") + note;
        d->hooks->inform(this, q(text));
    }
    if (!r.ok()) {
        d->state.DataLoaded = false;
        if (!r.message.empty())
            d->hooks->inform(this, q(r.message));
        LoadMain();
        return false;
    }
    d->state.DataLoaded = true;
    showOpenFile();
    return true;
}

void TForm1::showOpenFile()
{
    const std::string& path = d->file.path();
    setWindowTitle(q(shell::windowCaption(path)));
    d->welcome.lblDataFile->setText(q(path));
    d->welcome.lblDataFile->setToolTip(q(path));
    LoadMain();
}

void TForm1::showAsSettings()
{
    const store::Settings& s = d->settings;
    if (s.window == 1) {
        showMaximized();
        return;
    }
    if (s.width > 0 && s.height > 0) {
        // The stored size as it was; a place on a screen that is gone (a projector, a second
        // monitor) comes back onto the primary screen, as whole as the size allows.
        QRect r(s.left, s.top, s.width, s.height);
        const QScreen* screen = QGuiApplication::screenAt(r.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        setGeometry(screen ? keptWithin(r, screen->availableGeometry()) : r);
    }
    show();
}

bool TForm1::login(bool skipAutoDialog)
{
    if (!d->file.isOpen())
        return false;
    bool autoLogin = false;
    try {
        autoLogin = d->loginDialog->prepare(d->file.db());
    } catch (const store::DbError&) {
        return false;
    }
    if (!(autoLogin && skipAutoDialog) && d->hooks->exec(d->loginDialog) != QDialog::Accepted)
        return false;
    d->state.login = d->loginDialog->result();
    d->welcome.lblUser->setText(q(d->state.login.userLabel));
    afterLogin();
    return true;
}

void TForm1::afterLogin()
{
    // Filling short names writes to the file, so only an operator is asked.
    if (d->state.login.theUserType != store::kOperator || !d->file.shortNameQuestionDue())
        return;
    d->file.shortNameQuestionAnswered();
    if (!d->hooks->askYesNo(this, QStringLiteral("简称未填"),
                            QStringLiteral("发现科目简称、教师简称未填充，是否自动填充？")))
        return;
    try {
        store::fillShortNames(d->file.db());
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("填充简称时出错。"));
    }
}

void TForm1::writeSettingsFile()
{
    store::Settings& s = d->settings;
    const bool maximized = isVisible() ? isMaximized() : s.window == 1;
    if (isVisible() && !maximized) {
        const QRect g = geometry();
        s.width = g.width();
        s.height = g.height();
        s.left = g.x();
        s.top = g.y();
    }
    s.DataFilePathName = d->state.DataFilePath;
    store::writeSettings(d->iniPath, s,
                         {maximized, d->state.login.theUserType == store::kOperator && d->state.DataLoaded});
}

void TForm1::closeEvent(QCloseEvent* event)
{
    for (const PageOps& ops : d->ops)
        if (ops.mayClose && !ops.mayClose()) {
            event->ignore();
            return;
        }
    shell::AppState& s = d->state;
    s.Closing = true;
    if (!d->iniPath.empty())
        writeSettingsFile();
    bool allow = false;
    if (s.DataChanged) {
        btnCancelClick();
        allow = !s.DataChanged;
    } else if (s.QuitWithoutAsking) {
        allow = true;
    } else {
        allow = d->hooks->askOkCancel(this, QStringLiteral("退出"), QStringLiteral("确定要退出Quorvex吗？"),
                                      Preselect::Ok);
    }
    s.Closing = false;
    if (!allow) {
        event->ignore();
        return;
    }
    event->accept();
    d->file.close();
    if (d->instanceLock)
        d->instanceLock->unlock();
}
}  // namespace qv::app
