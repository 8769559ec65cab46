#pragma once
// The painted parts of the timetable page: the grid of the class, teacher or room timetable,
// a small related timetable, the holding area's tiles and the floating translucent timetable.
// Each holds what the core functions returned and paints it; none decides what a cell shows.

#include "views/cell_text.h"
#include "views/grid_layout.h"
#include "views/holding_area.h"
#include "views/whole_school.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qv::views {

// Draws the lines of a text centred in a rectangle, never past its edges: the font shrinks
// (never below 8 points, the smallest that reads on paper and screen) until the lines fit,
// and a line still too wide ends in "…".
void drawFittedText(QPainter& p, const QRect& r, const QString& text);
inline constexpr int kSmallestPointSize = 8;
// Whether the text fits the rectangle whole at the smallest size drawFittedText may take from
// `font`; where it does not, the cell shows its text in a tooltip.
bool fitsWhole(const QFont& font, const QRect& r, const QString& text);

// Draws a cell of the class, teacher or room timetable, or a tile, with its picture.
void paintLessonCell(QPainter& p, const QRect& r, CellPicture picture, bool hasLesson, bool hovered,
                     const QString& text, int fontSize);

// The grid of one class, teacher or room: cells laid out once per size and orientation, refilled
// on every show.
class KebiaoGrid : public QWidget {
public:
    explicit KebiaoGrid(QWidget* parent = nullptr);

    void setWeek(WeekShape week, Orientation o);
    void setHeaders(std::string corner, std::vector<std::string> days, std::vector<std::string> periods);
    // One entry per slot (entry 0 unused).
    void setCells(std::vector<CellView> cells);
    const GridGeometry& geometryOfCells() const { return geo_; }
    const std::vector<CellView>& cells() const { return cells_; }
    int slotAt(QPoint p) const;

    std::function<void(int slot)> onHover;            // 0 when off every cell
    std::function<void(int slot, QPoint global)> onPress;
    std::function<void()> onRelease;
    std::function<void(int slot, QPoint global)> onContextMenu;

    // While a lesson is dragged: the status of every target (entry 0 unused), painted over the
    // cells; a release or Esc ends the drag with the slot under the mouse (0 none, -1 cancelled).
    void setTargets(std::vector<uint8_t> status, int source);
    bool dragging() const { return dragSource_ != 0; }
    std::function<void(int slot, QPoint global)> onDrop;
    std::function<void(int slot, QPoint global)> onDragOver;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void layOut();
    void endDrag(int slot, QPoint global);
    std::vector<uint8_t> targets_;
    int dragSource_ = 0;
    WeekShape week_;
    Orientation orientation_ = Orientation::DaysAsColumns;
    GridGeometry geo_;
    std::string corner_;
    std::vector<std::string> days_, periods_;
    std::vector<CellView> cells_;
    int hovered_ = 0;
};

// A small timetable beside the grid: the teacher of a class (the class of a teacher).
class SmallTimetable : public QWidget {
public:
    explicit SmallTimetable(QWidget* parent = nullptr);
    // `days`: the day captions by ordinal.
    void fill(int id, std::string caption, std::vector<SmallCell> cells, const std::vector<std::string>& days,
              WeekShape week, Orientation o);
    void setHovered(bool on);
    void markSlots(int from, int to);  // the source and target of a drag
    int id() const { return id_; }
    std::function<void(SmallTimetable*)> onEnter;
    std::function<void(int id)> onClick;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int id_ = 0;
    std::string caption_;
    std::vector<SmallCell> cells_;
    std::vector<QString> days_;
    WeekShape week_;
    Orientation orientation_ = Orientation::DaysAsColumns;
    bool hovered_ = false;
    int markFrom_ = 0, markTo_ = 0;
};

// The tiles of the holding area at their places.
class TileArea : public QWidget {
public:
    explicit TileArea(QWidget* parent = nullptr);
    struct Shown {
        Tile tile;
        QString text;
        bool locked = false;
        QRect rect;
    };
    void setTiles(std::vector<Shown> tiles, int fontSize);
    const Shown* tileAt(QPoint p) const;
    std::function<void(const Shown*)> onHover;
    std::function<void(const Shown*, QPoint global)> onContextMenu;
    // A tile pressed, the mouse moved while it is held, and let go (global positions).
    std::function<void(const Shown*, QPoint global)> onPress;
    std::function<void(QPoint global)> onDragMove;
    std::function<void(QPoint global)> onRelease;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    std::vector<Shown> tiles_;
    int fontSize_ = 9;
};

// The borderless translucent timetable of the other party that follows a dragged lesson.
class FloatingTimetable : public QWidget {
public:
    FloatingTimetable();
    // Cells by slot (entry 0 unused), day captions by ordinal; `cellWidth` is the dragged cell's width.
    void fill(std::vector<SmallCell> cells, std::vector<std::string> days, WeekShape week, Orientation o,
              int cellWidth, int alpha);
    // Centred under the dragged cell, 30 pixels below it.
    void follow(const QRect& draggedCellGlobal);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<SmallCell> cells_;
    std::vector<std::string> days_;
    WeekShape week_;
    Orientation orientation_ = Orientation::DaysAsColumns;
    int w_ = 20;
};

}  // namespace qv::views
