#pragma once
// The shared rooms window and the teacher/subject group windows; both write at once.

#include "basedata/rooms_groups.h"

#include <QDialog>

#include <memory>

namespace qv::app {
class PageHost;
}

namespace qv::basedata {

class TfrmRoom : public QDialog {
public:
    explicit TfrmRoom(app::PageHost& host);
    ~TfrmRoom() override;
    void showRooms();
    // The subjects page whose room column follows a save.
    void setSubjectPage(QWidget* page);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TFrmZ_Tea : public QDialog {
public:
    TFrmZ_Tea(app::PageHost& host, GroupKind kind);
    ~TFrmZ_Tea() override;
    void showGroups();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qv::basedata
