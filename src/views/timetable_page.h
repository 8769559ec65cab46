#pragma once
// The page "课程表": the class, teacher and room timetables with their tool bar, the related
// small timetables, the holding area, the check window and the floating timetable.

#include "views/check_window.h"
#include "views/holding_area.h"
#include "views/move_check.h"
#include "views/timetable_session.h"
#include "views/view_widgets.h"

#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QVBoxLayout;

namespace qv::views {

// The five view buttons every timetable page carries; `current` shows pressed.
QWidget* makeViewButtons(TimetableSession& s, ViewKind current, QWidget* parent);
// The view shown now, pressed among the buttons (a page that shows several views).
void markCurrentView(QWidget* viewButtons, ViewKind current);

class TimetablePage : public QWidget {
public:
    explicit TimetablePage(TimetableSession& s);

    // After the module opened: drop-downs, history and tile places start afresh.
    void moduleOpened();
    void showView(ViewKind v, bool record = true);
    void showClass(int cls, bool record = true);
    void showTeacher(int teacher, bool record = true);
    void showRoom(int room);
    void historyBack();
    void historyForward();
    // "转至..": the other party of the lesson under the mouse.
    void goToOtherParty();
    // Manual editing: undo/redo (showing the page of the edit), the lock of the shown timetable.
    void undo();
    void redo();
    void lockShown(bool locked);
    // "优化当前课表": the quality stage on the saved timetable, shown as one undo level.
    void optimiseCurrent();
    // After an edit, an undo or a lock change: the data is changed and the view shown again.
    void afterEdit();

    TimetableKind shownKind() const { return shownKind_; }
    int shownId() const { return shownId_; }

    TFrmShowKbInfo* checkWindow() const { return kbInfo_; }
    FloatingTimetable* floating() const { return floating_; }
    KebiaoGrid* grid() const { return grid_; }
    // What a show repaints: the grid, the related timetables in view and the holding area.
    std::vector<QWidget*> refilledParts() const;

protected:
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* viewButtons_ = nullptr;
    QPoint checkWindowPlace() const;
    void buildToolBar(QVBoxLayout* into);
    void buildOptions(QVBoxLayout* into);
    // The date bar of a temporary timetable: its dates, its name and its two tools.
    void buildTemporaryBar(QVBoxLayout* into);
    void showTemporaryBar();
    void barDatesChanged(bool fromMoved);
    void fillCombos();
    void refresh();  // the current view again
    void fillGridFrame(const std::string& corner);
    void fillRelated(TimetableKind kind, int id);
    void fillTiles(TimetableKind kind, int id);
    void layTilesOut();
    void updateHistoryButtons();
    void openHistoryEntry(int32_t entry);
    void updateCheckWindow();
    void selectInCombo(QComboBox* combo, int id);
    void openFromCombo(QComboBox* combo, int index);
    void stepCombo(int delta);
    void search(const QString& text);
    void pressCell(int slot);
    void applyProportions();
    NameOptions nameOptions() const;
    int lessonAt(int slot) const;  // the lesson of the shown class/teacher at a slot, -1 none
    void dragOver(int slot, QPoint global);
    void dropCell(int slot, QPoint global);
    void pressTile(const Tile& tile);
    void dropTile(QPoint global);
    void showPageOfEdit(int32_t page);
    void updateEditButtons();
    QComboBox* visibleCombo() const;

    TimetableSession& s_;
    const TimetableModel& m() const { return s_.m(); }

    QComboBox *cbbBan, *cbbTea, *cbbRoom;
    QLineEdit* edtFnKebiao;
    QPushButton *btnPrevKb, *btnNextKb, *btnJHLB;
    QRadioButton *rbShow1, *rbShow2;
    QCheckBox *chkShow1, *chkShow2, *chkShowMovFrm, *chkShowKbInfo, *chkShowChn;
    QSlider* trckbrAlp;
    QSplitter *outer_, *upper_;
    KebiaoGrid* grid_;
    QScrollArea* related_;
    QWidget* relatedBox_;
    QVBoxLayout* relatedLayout_;
    std::vector<SmallTimetable*> panels_;
    SmallTimetable* hoveredPanel_ = nullptr;
    QScrollArea* tileScroll_;
    TileArea* tiles_;
    TFrmShowKbInfo* kbInfo_;
    FloatingTimetable* floating_;

    DragTargets drag_;
    std::optional<Tile> draggedTile_;
    QLabel* hint_;
    QListWidget* lvChnKe_;
    std::pair<int, int> justMoved_{0, 0};
    void markJustMoved(std::vector<CellView>& cells);
    void holdPanel(const QString& text, QSize size);
    void rememberDroppedTiles(const int32_t (&twins)[2], QPoint drop);
    QLabel* dragPanel_;
    QWidget* changedBox_;
    QPushButton* btnOutTz_;
    QPushButton *btnUndo_, *btnRedo_, *btnLock_, *btnUnLock_, *btnOptimise_ = nullptr;
    QWidget* pnlTmpKb_;
    QCheckBox* chkChnTime;
    QDateEdit *dtpTmpKbFrom, *dtpTmpKbTo;
    QLineEdit* edtChnName;
    QPushButton* btnChnMode;

    TileList tileList_;
    TilePositions classTilePlaces_, teacherTilePlaces_;
    bool gathering_ = false;
    TimetableKind shownKind_ = TimetableKind::Class;
    int shownId_ = 0;
};

}  // namespace qv::views
