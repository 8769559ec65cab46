#pragma once
// The pages "总课程表" (every class by every slot, as one big grid or as one small table per
// class) and "总任课表" (every teacher by every slot). Both are painted by one widget each that
// draws only the cells in view, so a school of 1000 classes scrolls as lightly as a small one.

#include "views/timetable_session.h"
#include "views/move_check.h"
#include "views/whole_school.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qv::views {

// What a big grid shows: rows (classes or teachers) by the week's slots.
struct GridSource {
    int rows = 0;
    int days = 0, periods = 0;
    QString title;                        // the corner band
    std::vector<QString> dayNames;        // by day ordinal
    std::vector<QString> periodNames;     // by period
    std::vector<uint8_t> periodPart;      // by period: 1 morning, 2 afternoon, 3 evening
    std::function<QString(int row)> rowName;
    std::function<bool(int row)> rowLocked;
    std::function<QString(int row, int slot)> text;
    std::function<CellColours(int row, int slot)> colours;
};

class BigGridCanvas : public QAbstractScrollArea {
public:
    explicit BigGridCanvas(QWidget* parent = nullptr);
    void setSource(GridSource source, WholeCellSize size);
    const GridSource& source() const { return src_; }
    // Row (0-based) and slot (1-based) under a viewport point; -1 / 0 when none.
    std::pair<int, int> cellAt(QPoint viewportPoint) const;
    QSize contentSize() const;

    std::function<void(int row, int slot, QPoint global)> onContextMenu;
    std::function<void(int row)> onRowNameClicked;
    // Row drags: the page says whether a drag may start from a cell, follows it and takes the
    // drop; a press released on its own cell is a click.
    std::function<bool(int row, int slot)> onDragStart;
    std::function<void(int row, int slot, QPoint global)> onDragMove;
    std::function<void(int row, int slot, QPoint global)> onDrop;
    std::function<void(int row, int slot, QPoint global)> onCellClick;

    // What a drag paints over the grid: the dragged row's target colours (0 keeps a cell's own),
    // the hovered target and the dragged cell following the mouse.
    struct DragPaint {
        int row = -1, source = 0, target = 0;
        bool accepted = false;
        std::vector<Rgb> colours;
        QString text;
        QPoint mouse;  // viewport point
    };
    void setDragPaint(DragPaint paint);
    const DragPaint& dragPaint() const { return drag_; }
    bool dragging() const { return drag_.row >= 0; }
    void cancelDrag();
    QRect cellRect(int row, int slot) const;  // in viewport coordinates

    static constexpr int kBandHeight = 22, kPeriodHeight = 22;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    void updateScrollBars();
    int headerHeight() const { return kBandHeight + kPeriodHeight; }
    GridSource src_;
    WholeCellSize size_;
    int hoverRow_ = -1, hoverSlot_ = 0;
    int pressRow_ = -1, pressSlot_ = 0;
    QPoint pressPoint_;
    DragPaint drag_;
};

// "逐班小表": one small table per class, the classes of a grade side by side.
class ClassTablesCanvas : public QAbstractScrollArea {
public:
    explicit ClassTablesCanvas(QWidget* parent = nullptr);
    // `grades` holds, per grade, its row indexes into `source`.
    void setSource(GridSource source, std::vector<std::vector<int>> grades, WholeCellSize size);
    std::pair<int, int> cellAt(QPoint viewportPoint) const;
    std::function<void(int row, int slot, QPoint global)> onContextMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    int stepX() const { return (size_.width + 1) * (src_.days + 1) + 10; }
    int stepY() const { return size_.height * (src_.periods + 2) + 16; }
    void updateScrollBars();
    GridSource src_;
    std::vector<std::vector<int>> grades_;
    WholeCellSize size_;
};

// The page "总课程表".
class WholeTimetablePage : public QWidget {
public:
    explicit WholeTimetablePage(TimetableSession& s);
    // Built on first use after the module opened, re-filled afterwards.
    void showWhole();
    BigGridCanvas* grid() const { return grid_; }
    ClassTablesCanvas* tables() const { return tables_; }

    // Undo (false) or redo (true), set by the module that owns the history.
    std::function<void(bool redo)> step;

private:
    void build();
    void cellMenu(int row, int slot, QPoint global);
    bool startDrag(int row, int slot);
    void moveDrag(int row, int slot, QPoint global);
    void drop(int row, int slot, QPoint global);
    void endDrag();
    void placeList(int row, int slot, QPoint global);
    void edited();
    WholeOptions options() const;
    TimetableSession& s_;
    DragTargets targets_;
    int dragClass_ = 0;
    QLabel* holdIcon_;
    QLabel* hint_;
    QWidget* placeList_ = nullptr;
    std::pair<int, int> placeCell_{-1, 0};
    QPushButton *btnUndo_, *btnRedo_;
    QRadioButton *rbKbAll1, *rbKbAll2, *rbKbAllType1, *rbKbAllType2;
    QCheckBox *chkKbAllShow1, *chkKbAllShow2;
    QStackedWidget* stack_;
    BigGridCanvas* grid_;
    ClassTablesCanvas* tables_;
    QLabel* tooMany_;
    std::vector<int> rowClass_;  // class id of each row
    int builtGeneration_ = -1;
};

// The page "总任课表": browse only.
class MasterTablePage : public QWidget {
public:
    explicit MasterTablePage(TimetableSession& s);
    void showMaster();
    BigGridCanvas* grid() const { return grid_; }

private:
    void build();
    TimetableSession& s_;
    QCheckBox *chkKbRkShow1, *chkKbRkShow2;
    BigGridCanvas* grid_;
    int builtGeneration_ = -1;
};

// The data of a big grid from the model: class rows or teacher rows.
GridSource wholeSource(const TimetableSession& s, std::vector<int> classes, std::function<WholeOptions()> options);
GridSource masterSource(const TimetableSession& s, std::function<std::pair<bool, bool>()> options);

}  // namespace qv::views
