#pragma once
// The list of invigilation plans "监考表": new, open, rename, clone and delete, and the welcome
// tool "排监考" that opens it.

#include <QDialog>

#include <memory>

namespace qv::app {
class PageHost;
}

namespace qv::invigilation {

class TFrmJianKao_Add;

class TFrmJianKao_List : public QDialog {
public:
    explicit TFrmJianKao_List(app::PageHost& host);
    ~TFrmJianKao_List() override;

    // Fills the list and shows the window until it is closed.
    void showList();
    TFrmJianKao_Add& planWindow();

private:
    void openPlan(int id, const QString& caption);
    void renameSelected();
    void cloneSelected();
    void deleteSelected();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Plugs the plan list into the welcome tool "排监考".
void installInvigilationTools(app::PageHost& host);

}  // namespace qv::invigilation
