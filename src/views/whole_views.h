#pragma once
// The pages "总课程表" (every class by every slot, as one big grid or as one small table per
// class) and "总任课表" (every teacher by every slot). Both are painted by one widget each that
// draws only the cells in view, so a school of 1000 classes scrolls as lightly as a small one.

#include "views/timetable_session.h"
#include "views/move_check.h"
#include "views/whole_school.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPainter;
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

// What both whole-school canvases share: cells by (row, slot), the cell menu, and the row drag
// with its painting state. The page says whether a drag may start from a cell, follows it and
// takes the drop; a press released on its own cell is a click.
class WholeCanvas : public QAbstractScrollArea {
public:
    explicit WholeCanvas(QWidget* parent = nullptr);
    // Row (0-based) and slot (1-based) under a viewport point; -1 / 0 when none.
    virtual std::pair<int, int> cellAt(QPoint viewportPoint) const = 0;
    virtual QRect cellRect(int row, int slot) const = 0;  // in viewport coordinates
    const GridSource& source() const { return src_; }

    std::function<void(int row, int slot, QPoint global)> onContextMenu;
    std::function<bool(int row, int slot)> onDragStart;
    std::function<void(int row, int slot, QPoint global)> onDragMove;
    std::function<void(int row, int slot, QPoint global)> onDrop;
    std::function<void(int row, int slot, QPoint global)> onCellClick;

    // What a drag paints: the dragged row's target colours (0 keeps a cell's own), the hovered
    // target and the dragged cell following the mouse.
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

protected:
    // A press on a row's name rather than a cell; true when it was one.
    virtual bool namePressed(QPoint, int) { return false; }
    // The cell under a point while dragging: only body cells count.
    std::pair<int, int> bodyCellAt(QPoint p) const;
    void paintCell(QPainter& p, const QRect& r, int row, int slot, bool hovered) const;
    void paintDragged(QPainter& p, QSize cell) const;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    // A cell whose text the 8-point floor cuts short shows it whole in a tooltip.
    bool viewportEvent(QEvent*) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }
    virtual void hover(int, int) {}

    GridSource src_;
    WholeCellSize size_;

private:
    int pressRow_ = -1, pressSlot_ = 0;
    QPoint pressPoint_;
    DragPaint drag_;
};

class BigGridCanvas : public WholeCanvas {
public:
    explicit BigGridCanvas(QWidget* parent = nullptr);
    void setSource(GridSource source, WholeCellSize size);
    std::pair<int, int> cellAt(QPoint viewportPoint) const override;
    QRect cellRect(int row, int slot) const override;
    QSize contentSize() const;

    std::function<void(int row)> onRowNameClicked;

    static constexpr int kBandHeight = 22, kPeriodHeight = 22;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void leaveEvent(QEvent*) override;
    bool namePressed(QPoint p, int row) override;
    void hover(int row, int slot) override;

private:
    void updateScrollBars();
    int headerHeight() const { return kBandHeight + kPeriodHeight; }
    int hoverRow_ = -1, hoverSlot_ = 0;
};

// "逐班小表": one small table per class, the classes of a grade side by side.
class ClassTablesCanvas : public WholeCanvas {
public:
    explicit ClassTablesCanvas(QWidget* parent = nullptr);
    // `grades` holds, per grade, its row indexes into `source`.
    void setSource(GridSource source, std::vector<std::vector<int>> grades, WholeCellSize size);
    std::pair<int, int> cellAt(QPoint viewportPoint) const override;
    QRect cellRect(int row, int slot) const override;
    // The class title of a row's table, where the holding icon goes.
    QRect titleRect(int row) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int stepX() const { return (size_.width + 1) * (src_.days + 1) + 10; }
    int stepY() const { return size_.height * (src_.periods + 2) + 16; }
    QPoint tableOrigin(int row) const;  // content coordinates; (-1, -1) when not laid out
    void updateScrollBars();
    std::vector<std::vector<int>> grades_;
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
    WholeCanvas* canvas() const;  // the style shown
    void cellMenu(int row, int slot, QPoint global);
    bool startDrag(int row, int slot);
    void moveDrag(int row, int slot, QPoint global);
    void drop(int row, int slot, QPoint global);
    void endDrag();
    bool overHoldIcon(QPoint global) const;
    bool holdTakesDrag() const;
    void placeList(int row, int slot, QPoint global);
    void edited();
    WholeOptions options() const;
    TimetableSession& s_;
    DragTargets targets_;
    int dragClass_ = 0;
    QLabel* holdIcon_;
    QLabel* hint_;
    QPointer<QWidget> placeList_;  // cleared by Qt when the list goes, also while the page itself goes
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
