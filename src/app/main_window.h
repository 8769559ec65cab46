#pragma once
// The main window: top bar, one page at a time, the status line, and the commands of the frame
// (start, save/back, close, users, backup and restore, clear commands). Pages plug in through
// the PageHost it implements; the page registry decides which pages exist.

#include "pagehost/page_host.h"

#include <QMainWindow>

#include <memory>

class QMenu;

namespace qv::app {

class TForm1 : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    // `hooks` answers the modal interactions; null for the real ones.
    explicit TForm1(UiHooks* hooks = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Settings, single instance, data file. False when the program must end.
    bool startUp();
    // Shows the window as the settings say (maximized or at the stored bounds).
    void showAsSettings();
    // The login dialog for the open file; false when it was cancelled. With `skipAutoDialog`,
    // the sole default user is logged in without showing the dialog at all.
    bool login(bool skipAutoDialog = false);

    // PageHost
    store::DataFile& dataFile() override;
    shell::AppState& state() override;
    store::Settings& settings() override;
    UiHooks& hooks() override;
    PageServices& services() override;
    QWidget* dialogParent() override;
    void setPageContent(shell::Page page, QWidget* content) override;
    void setPageOps(shell::Page page, PageOps ops) override;
    void setMenuCommand(shell::Page page, shell::Command command, std::function<void()> run) override;
    void setToolHandler(shell::Tool tool, std::function<void()> run) override;
    void openPage(shell::Page page) override;
    void setNavigationEnabled(bool on) override;
    void save() override { btnSaveClick(); }
    bool back() override { return btnCancelClick(); }
    void setDataChanged(bool changed) override;
    void setStatusText(const QString& text) override;
    bool refuseViewer() override;
    void reloadFlags() override { LoadMain(); }
    void showHelp(const std::string& topic) override;

    shell::Page currentPage() const;
    // The command menu of the page showing, as the top bar's menu picture opens it.
    void fillCommandMenu(QMenu& menu);
    QString statusText() const;

    // Reloads the presence flags and redraws the welcome page.
    void LoadMain();

    // Commands.
    void btnSaveClick();
    // Back: true when the page was left.
    bool btnCancelClick();
    void btnBackDataClick();
    void btnReDataClick();
    void btnOpenDataFileClick();
    void clearStep(int step);
    void runTool(shell::Tool tool);
    void switchUser();
    void changePassword();
    void newUser();
    void deleteUser();
    void help();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar();
    void buildPages();
    void connectWelcomePage();
    void bindShortcuts();
    void runPageCommand(shell::Command command);
    void fillWelcomeMenu(QMenu& menu);
    bool takeInstanceLock();
    bool loadDataFile(const std::string& path);
    void showOpenFile();
    void afterLogin();
    void leavePage();
    void writeSettingsFile();

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qv::app
