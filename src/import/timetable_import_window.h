#pragma once
// The window of the reverse import (`TfrmExcelToKb`): choose a whole-school timetable sheet,
// see what it matches and what it would add, then import it.

#include <QDialog>

#include <functional>
#include <memory>

namespace qv::app {
class PageHost;
}

namespace qv::importing {

class TfrmExcelToKb : public QDialog {
public:
    // `writeSample` writes the sample sheet ("示例表模"); empty leaves the button disabled.
    TfrmExcelToKb(app::PageHost& host, std::function<void()> writeSample);
    ~TfrmExcelToKb() override;

    // Fills the class list and shows the window modally.
    void showImport();
    // Checks a chosen file as "选择Excel或Wps总课表" does after its file dialog.
    void checkFile(const std::string& path);
    // "确认导入！".
    void importChecked();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Plugs the reverse import into the welcome tool "总课表反导入" and offers the list imports to
// the other pages.
void installImportTools(app::PageHost& host);

}  // namespace qv::importing
