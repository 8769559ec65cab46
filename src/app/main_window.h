#pragma once
// The main window: top bar, one page at a time, the status line, and the commands of the frame
// (start, save/back, close, users, backup and restore, clear commands).

#include "store/shell.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace qv::store {
struct AppState;
class DataFile;
struct Settings;
}  // namespace qv::store

namespace qv::app {

class UiHooks;

// What an editing page offers the frame; pages not built yet offer nothing.
struct PageOps {
    std::function<void()> load;
    std::function<bool()> save;  // true when the save succeeded
};

class TForm1 : public QMainWindow {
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

    store::AppState& state();
    store::DataFile& dataFile();
    store::Settings& settings();
    UiHooks& hooks();

    // Navigation.
    void openPage(store::Page page);
    store::Page currentPage() const;
    void setPageOps(store::Page page, PageOps ops);
    void setPageContent(store::Page page, QWidget* content);
    void setToolHandler(store::Tool tool, std::function<void()> handler);
    // A page's own menu command; menu items without one stay disabled. "保存", "退回"/"返回" and
    // "帮助" are the frame's.
    void setMenuCommand(store::Page page, const QString& item, std::function<void()> command);
    void setDataChanged(bool changed);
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
    void runTool(store::Tool tool);
    void switchUser();
    void changePassword();
    void newUser();
    void deleteUser();
    void help();

    // Refuses a viewer with the message; true when refused.
    bool refuseViewer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loadDataFile(const std::string& path);
    void showOpenFile();
    void afterLogin();
    void leavePage();
    void writeSettingsFile();

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qv::app
