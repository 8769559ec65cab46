/*
 * Impl holds every widget pointer, per-page table and piece of state that the window's
 * implementation files share through d. The per-page arrays are sized kPageCount and indexed by
 * idx(page), and toolHandlers is indexed by the Tool value. Widgets belong to their Qt parents;
 * Impl itself owns only ownHooks and instanceLock.
 */
#pragma once
// The main window's parts and state, shared by the files that implement it (frame and
// navigation, start-up, users, whole-file commands, status line). Not for pages.

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "app/welcome_page.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "shell/page_table.h"
#include "store/datafile.h"
#include "store/settings.h"

#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace qv::app {

// Turns a page into the index of the per-page arrays below.
inline size_t idx(shell::Page p) { return static_cast<size_t>(p); }

// Opening accepts .tqx and .dat files, while the backup filter lists .tqx only.
inline const QString kOpenFilter = QStringLiteral("排课备份文件 (*.tqx *.dat)");
inline const QString kBackupFilter = QStringLiteral("排课备份文件 (*.tqx)");

struct TForm1::Impl {
    // Set only when the constructor got no hooks, and hooks then points into it.
    std::unique_ptr<UiHooks> ownHooks;
    UiHooks* hooks = nullptr;
    PageServices services;
    shell::AppState state;
    store::DataFile file;
    store::Settings settings;
    std::string home;
    std::string iniPath;
    // Held from startUp until closeEvent unlocks it.
    std::unique_ptr<QLockFile> instanceLock;
    // The outcome of the last loadDataFile, which startUp reads to ask again after a damaged file
    // or to keep the path of one in use.
    store::OpenStatus lastOpen = store::OpenStatus::Ok;

    QWidget* topBar = nullptr;
    QToolButton* btnMenu = nullptr;
    QLabel* lblTab = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    bool navigationOff = false;  // a page must not be left (PageHost::setNavigationEnabled)
    QStackedWidget* stack = nullptr;
    std::array<QWidget*, shell::kPageCount> pages{};
    std::array<PageOps, shell::kPageCount> ops{};
    std::array<std::function<void()>, shell::kToolCount> toolHandlers{};
    std::array<std::map<shell::Command, std::function<void()>>, shell::kPageCount> menuCommands{};
    WelcomeWidgets welcome;
    QLabel* lblStatus = nullptr;
    QLabel* pnlLoading = nullptr;
    TfrmLogin* loginDialog = nullptr;
    shell::Page current = shell::Page::Welcome;
};

}  // namespace qv::app
