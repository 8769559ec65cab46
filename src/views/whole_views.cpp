/*
 * Qt canvases and pages for the whole-school timetable and the master table. WholeCanvas turns
 * press, move and release into click, drag-start, drag-move and drop callbacks, and shows tooltips
 * for clipped cell text. BigGridCanvas paints one row per class or teacher under day and period
 * headers. ClassTablesCanvas paints one small table per class, with grade lines stacked downward.
 * Both read cells through GridSource callbacks into the session's model at paint time.
 * WholeTimetablePage turns those callbacks into model edits (moves within a class, drops into the
 * holding area, placements from it, locks, highlights). MasterTablePage only displays.
 */
#include "views/whole_views.h"

#include "pagehost/page_host.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "shell/app_state.h"
#include "store/settings.h"
#include "text/index.h"
#include "views/edit_history.h"
#include "views/holding_area.h"
#include "views/manual_edit.h"
#include "views/timetable_page.h"
#include "views/view_widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv::views {

using app::q;

namespace {

// Example: a wheel delta of 240 is 2 notches, so the bar moves back by 20 pixels.
constexpr int kWheelStep = 10;  // pixels per notch

void scrollByWheel(QAbstractScrollArea* area, QWheelEvent* e)
{
    // The integer division drops deltas under 120, so a fine-grained wheel can scroll nothing
    // until it reports a whole notch.
    const int notches = e->angleDelta().y() / 120;
    QScrollBar* bar = (e->modifiers() & Qt::ControlModifier) ? area->horizontalScrollBar() : area->verticalScrollBar();
    bar->setValue(bar->value() - notches * kWheelStep);
    e->accept();
}

// The border rectangle is shrunk by one pixel so its right and bottom edges stay inside r.
void paintHeaderCell(QPainter& p, const QRect& r, const QString& text, bool hovered)
{
    p.fillRect(r, colour(hovered ? lighten(kHeaderGrey, kHeaderHoverLighten) : kHeaderGrey));
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    drawFittedText(p, r.adjusted(1, 1, -1, -1), text);
}

// Hover lightens the fill only when the colours allow it. Empty text draws no text at all.
void paintBodyCell(QPainter& p, const QRect& r, const QString& text, CellColours c, bool hovered)
{
    const Rgb fill = hovered && c.reactsToHover ? lighten(c.background, kHoverLighten) : c.background;
    p.fillRect(r, colour(fill));
    p.setPen(QColor(0xF4, 0xF4, 0xF4));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (!text.isEmpty()) {
        p.setPen(colour(c.text));
        drawFittedText(p, r.adjusted(1, 1, -1, -1), text);
    }
}

// A cell of the dragged row: the target's colour, the hover colours on the source and the hovered
// target, white text.
CellColours dragColours(const WholeCanvas::DragPaint& d, int slot, CellColours own)
{
    // Starts from the cell's own colours with white text and no hover. Each slot with a nonzero
    // target colour shows it. Once a target is hovered or the drop is accepted, the source and the
    // hovered slot take the hover colours.
    CellColours c = own;
    c.text = 0xFFFFFF;
    c.reactsToHover = false;
    if (const Rgb t = at(slot) < d.colours.size() ? d.colours[at(slot)] : 0)
        c.background = t;
    if (d.target > 0 || d.accepted) {
        const HoverColours hover = wholeHoverColours(d.accepted);
        if (slot == d.source)
            c.background = hover.source;
        else if (slot == d.target)
            c.background = hover.target;
    }
    return c;
}

// The same 8-point font is used for painting and for the tooltip fit test, so the two agree on
// what is clipped.
QFont cellFont(const QFont& base)
{
    QFont f = base;
    f.setPointSize(8);
    return f;
}

// Makes the two radio buttons exclusive. The group is owned by `owner`.
QButtonGroup* pairGroup(QWidget* owner, QRadioButton* a, QRadioButton* b)
{
    auto* g = new QButtonGroup(owner);
    g->addButton(a);
    g->addButton(b);
    return g;
}

template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// ---- WholeCanvas -----------------------------------------------------------------------------

WholeCanvas::WholeCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Each paint fills the whole viewport white first, so Qt need not clear the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// endDrag passes an empty DragPaint here to clear the drag picture.
void WholeCanvas::setDragPaint(DragPaint paint)
{
    drag_ = std::move(paint);
    viewport()->update();
}

// Reports a drop at row -1 with a null point, so the page's drop handler runs its clean-up and
// moves nothing.
void WholeCanvas::cancelDrag()
{
    if (!dragging())
        return;
    drag_ = {};
    pressRow_ = -1;
    viewport()->update();
    if (onDrop)
        onDrop(-1, 0, QPoint());
}

// cellAt gives slot 0 for the name column. Only a cell with both a row and a slot counts as a body
// cell.
std::pair<int, int> WholeCanvas::bodyCellAt(QPoint p) const
{
    const auto [row, slot] = cellAt(p);
    return row >= 0 && slot > 0 ? std::pair{row, slot} : std::pair{-1, 0};
}

// The dragged row is painted with drag colours. Other rows lose their hover highlight while a drag
// is on.
void WholeCanvas::paintCell(QPainter& p, const QRect& r, int row, int slot, bool hovered) const
{
    if (row == drag_.row)
        paintBodyCell(p, r, src_.text(row, slot), dragColours(drag_, slot, src_.colours(row, slot)), false);
    else
        paintBodyCell(p, r, src_.text(row, slot), src_.colours(row, slot), hovered && !dragging());
}

// Painted after everything else, centred on the mouse at 85% opacity, in the source slot's
// colours.
void WholeCanvas::paintDragged(QPainter& p, QSize cell) const
{
    if (!dragging())
        return;
    // The dragged cell follows the mouse.
    const QRect moving(drag_.mouse - QPoint(cell.width() / 2, cell.height() / 2), cell);
    p.setOpacity(0.85);
    paintBodyCell(p, moving, drag_.text, dragColours(drag_, drag_.source, src_.colours(drag_.row, drag_.source)), false);
    p.setOpacity(1);
}

// Every press clears the pending press first. Only a left press on a body cell is recorded. A
// press on a row name goes to namePressed and never starts a drag.
void WholeCanvas::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const auto [row, slot] = cellAt(at);
    pressRow_ = -1;
    if (e->button() != Qt::LeftButton || row < 0 || namePressed(at, row))
        return;
    if (slot > 0) {
        setFocus(Qt::MouseFocusReason);
        pressRow_ = row;
        pressSlot_ = slot;
        pressPoint_ = at;
    }
}

void WholeCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    // A drag starts after the pointer moves startDragDistance in Manhattan length. If onDragStart
    // refuses, the press is dropped so the refusal is not asked again on every move.
    if ((e->buttons() & Qt::LeftButton) && pressRow_ >= 0 && !dragging() &&
        (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance() && onDragStart &&
        !onDragStart(pressRow_, pressSlot_))
        pressRow_ = -1;
    if (dragging()) {
        drag_.mouse = point;
        const auto [row, slot] = bodyCellAt(point);
        if (onDragMove)
            onDragMove(row, slot, e->globalPosition().toPoint());
        viewport()->update();
        return;
    }
    const auto [row, slot] = bodyCellAt(point);
    hover(row, slot);
}

// During a drag the release becomes a drop. Otherwise it is a click only when released on the same
// cell that was pressed.
void WholeCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const auto [row, slot] = bodyCellAt(e->position().toPoint());
    if (dragging()) {
        drag_ = {};
        pressRow_ = -1;
        viewport()->update();
        if (onDrop)
            onDrop(row, slot, e->globalPosition().toPoint());
        return;
    }
    if (pressRow_ >= 0 && row == pressRow_ && slot == pressSlot_ && onCellClick)
        onCellClick(row, slot, e->globalPosition().toPoint());
    pressRow_ = -1;
}

void WholeCanvas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && dragging()) {
        cancelDrag();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void WholeCanvas::contextMenuEvent(QContextMenuEvent* e)
{
    // bodyCellAt gives a row only together with a slot, so the name column and the headers get no
    // menu.
    const auto [row, slot] = bodyCellAt(viewport()->mapFromGlobal(e->globalPos()));
    if (row >= 0 && onContextMenu)
        onContextMenu(row, slot, e->globalPos());
}

void WholeCanvas::wheelEvent(QWheelEvent* e) { scrollByWheel(this, e); }

// Shows the full text only when it does not fit the cell's inner rectangle. Returning true keeps
// the default tooltip away.
bool WholeCanvas::viewportEvent(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const auto [row, slot] = bodyCellAt(help->pos());
    const QString text = row >= 0 ? src_.text(row, slot) : QString();
    if (!text.isEmpty() && !fitsWhole(cellFont(font()), cellRect(row, slot).adjusted(1, 1, -1, -1), text))
        QToolTip::showText(help->globalPos(), text, viewport());
    else
        QToolTip::hideText();
    return true;
}

// ---- BigGridCanvas ---------------------------------------------------------------------------

BigGridCanvas::BigGridCanvas(QWidget* parent) : WholeCanvas(parent)
{
    // Tracking lets hover highlights follow the mouse with no button held.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Hover is reset because row indices may mean different things in the new source.
void BigGridCanvas::setSource(GridSource source, WholeCellSize size)
{
    src_ = std::move(source);
    size_ = size;
    hoverRow_ = -1;
    hoverSlot_ = 0;
    updateScrollBars();
    viewport()->update();
}

// Width is the name column plus every slot, and height is the header plus every row.
QSize BigGridCanvas::contentSize() const
{
    return {size_.nameWidth + src_.days * src_.periods * size_.width, headerHeight() + src_.rows * size_.height};
}

// A range of 0 means the content fits. One arrow step scrolls one cell.
void BigGridCanvas::updateScrollBars()
{
    const QSize content = contentSize(), view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(size_.width);
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(size_.height);
}

// Row -1 means the header area and slot 0 means the name column. Example: nameWidth 50, width 29,
// no scroll, x = 108 gives (108-50)/29 + 1 = slot 3. Points past the last row or slot count as
// outside.
std::pair<int, int> BigGridCanvas::cellAt(QPoint p) const
{
    if (size_.width <= 0 || size_.height <= 0)
        return {-1, 0};
    int row = -1, slot = 0;
    if (p.y() >= headerHeight()) {
        row = (p.y() - headerHeight() + verticalScrollBar()->value()) / size_.height;
        if (row >= src_.rows)
            row = -1;
    }
    if (p.x() >= size_.nameWidth) {
        slot = (p.x() - size_.nameWidth + horizontalScrollBar()->value()) / size_.width + 1;
        if (slot > src_.days * src_.periods)
            slot = 0;
    }
    return {row, slot};
}

// The inverse of cellAt, with slot 1 starting right of the name column.
QRect BigGridCanvas::cellRect(int row, int slot) const
{
    return {size_.nameWidth + (slot - 1) * size_.width - horizontalScrollBar()->value(),
            headerHeight() + row * size_.height - verticalScrollBar()->value(), size_.width, size_.height};
}

void BigGridCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const int slotCount = src_.days * src_.periods;
    if (slotCount == 0 || size_.width <= 0)
        return;
    p.setFont(cellFont(font()));
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const int W = size_.width, H = size_.height, nameW = size_.nameWidth, top = headerHeight();
    const int vw = viewport()->width(), vh = viewport()->height();
    // Only visible cells are painted. Example: sx 0, viewport 500 wide, nameW 50, W 29 gives slots
    // 1 to 450/29 + 1 = 16.
    const int firstSlot = std::max(1, sx / W + 1), lastSlot = std::min(slotCount, (sx + vw - nameW) / W + 1);
    const int firstRow = std::max(0, sy / H), lastRow = std::min(src_.rows - 1, (sy + vh - top) / H);

    // Body first, headers over it.
    p.setClipRect(nameW, top, vw - nameW, vh - top);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int s = firstSlot; s <= lastSlot; ++s)
            paintCell(p, cellRect(r, s), r, s, r == hoverRow_ && s == hoverSlot_);
    p.setClipRect(nameW, 0, vw - nameW, top);
    for (int d = 1; d <= src_.days; ++d) {
        // Each day band spans all its periods and is skipped when it lies fully off screen.
        const QRect band(nameW + (d - 1) * src_.periods * W - sx, 0, src_.periods * W, kBandHeight);
        if (band.right() >= nameW && band.left() < vw)
            paintHeaderCell(p, band, d < static_cast<int>(src_.dayNames.size()) ? src_.dayNames[at(d)] : QString(), false);
    }
    for (int s = firstSlot; s <= lastSlot; ++s) {
        // Periods repeat per day. Example: with 7 periods, slot 8 is period 1.
        const int period = (s - 1) % src_.periods + 1;
        paintHeaderCell(p, QRect(nameW + (s - 1) * W - sx, kBandHeight, W, kPeriodHeight), src_.periodNames[at(period)],
                        s == hoverSlot_ && hoverRow_ >= 0);
    }
    p.setClipRect(0, top, nameW, vh - top);
    for (int r = firstRow; r <= lastRow; ++r) {
        const QRect name(0, top + r * H - sy, nameW, H);
        const bool locked = src_.rowLocked && src_.rowLocked(r);
        // A locked row name is gold. Otherwise it lightens while the hover sits on a body cell of
        // that row.
        p.fillRect(name, locked ? QColor(0xF0, 0xC0, 0x00) : colour(r == hoverRow_ && hoverSlot_ ? lighten(kHeaderGrey, kHeaderHoverLighten) : kHeaderGrey));
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawRect(name.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        drawFittedText(p, name.adjusted(2, 1, -2, -1), src_.rowName(r));
    }
    p.setClipping(false);
    paintHeaderCell(p, QRect(0, 0, nameW, top), src_.title, false);
    paintDragged(p, QSize(W, H));
}

void BigGridCanvas::resizeEvent(QResizeEvent*) { updateScrollBars(); }

// Repaints only when the hovered cell changes.
void BigGridCanvas::hover(int row, int slot)
{
    if (row == hoverRow_ && slot == hoverSlot_)
        return;
    hoverRow_ = row;
    hoverSlot_ = slot;
    viewport()->update();
}

// A press in the name column reports the row and returns true, so mousePressEvent records no
// press.
bool BigGridCanvas::namePressed(QPoint p, int row)
{
    if (p.x() >= size_.nameWidth)
        return false;
    if (onRowNameClicked)
        onRowNameClicked(row);
    return true;
}

// Leaving the canvas clears the hover highlight.
void BigGridCanvas::leaveEvent(QEvent*) { hover(-1, 0); }

// ---- ClassTablesCanvas -----------------------------------------------------------------------

ClassTablesCanvas::ClassTablesCanvas(QWidget* parent) : WholeCanvas(parent) {}

// `grades` lists row indices, one inner list per line of tables.
void ClassTablesCanvas::setSource(GridSource source, std::vector<std::vector<int>> grades, WholeCellSize size)
{
    src_ = std::move(source);
    grades_ = std::move(grades);
    size_ = size;
    updateScrollBars();
    viewport()->update();
}

void ClassTablesCanvas::updateScrollBars()
{
    size_t widest = 0;
    for (const auto& g : grades_)
        widest = std::max(widest, g.size());
    // Scroll range comes from the widest grade line and the number of lines, in table steps.
    const int w = static_cast<int>(widest) * stepX(), h = static_cast<int>(grades_.size()) * stepY();
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// First finds the table from the scrolled point, then the column (W+1 wide) and the row. Row 0 is
// the title and row 1 the day headers, hence the minus 2, and column 0 holds the period names.
// Example: with 7 periods, col 2 and row 3 give slot 7 + 3 + 1 = 11.
std::pair<int, int> ClassTablesCanvas::cellAt(QPoint p) const
{
    if (src_.days == 0 || src_.periods == 0)
        return {-1, 0};
    const int x = p.x() + horizontalScrollBar()->value(), y = p.y() + verticalScrollBar()->value();
    const int grade = y / stepY(), index = x / stepX();
    if (x < 0 || y < 0 || grade >= static_cast<int>(grades_.size()) || index >= static_cast<int>(grades_[at(grade)].size()))
        return {-1, 0};
    const int col = (x % stepX()) / (size_.width + 1), row = (y % stepY()) / size_.height - 2;
    if (col < 1 || col > src_.days || row < 0 || row >= src_.periods)
        return {-1, 0};
    return {grades_[at(grade)][at(index)], (col - 1) * src_.periods + row + 1};
}

// Searches the layout in order. {-1, -1} means the row is not laid out.
QPoint ClassTablesCanvas::tableOrigin(int row) const
{
    for (size_t gi = 0; gi < grades_.size(); ++gi)
        for (size_t ci = 0; ci < grades_[gi].size(); ++ci)
            if (grades_[gi][ci] == row)
                return {static_cast<int>(ci) * stepX(), static_cast<int>(gi) * stepY()};
    return {-1, -1};
}

// Day d sits d columns right of the period-name column, and period k sits k+1 rows down below the
// title and day header. A row that is not laid out gets an empty rect.
QRect ClassTablesCanvas::cellRect(int row, int slot) const
{
    const QPoint o = tableOrigin(row);
    if (o.x() < 0 || src_.periods == 0)
        return {};
    const int day = (slot - 1) / src_.periods + 1, period = (slot - 1) % src_.periods + 1;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return {o + QPoint(day * (size_.width + 1), (period + 1) * size_.height) - scroll, QSize(size_.width + 1, size_.height)};
}

// Spans the period-name column plus every day column.
QRect ClassTablesCanvas::titleRect(int row) const
{
    const QPoint o = tableOrigin(row);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return {o - scroll, QSize((size_.width + 1) * (src_.days + 1), size_.height)};
}

void ClassTablesCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (src_.days == 0 || src_.periods == 0)
        return;
    p.setFont(cellFont(font()));
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const int vw = viewport()->width(), vh = viewport()->height();
    const int W = size_.width, H = size_.height;
    // Only the grade lines and the tables that reach into the viewport are painted.
    const int firstGrade = sy / stepY(), lastGrade = std::min(static_cast<int>(grades_.size()) - 1, (sy + vh) / stepY());
    for (int gi = firstGrade; gi <= lastGrade; ++gi) {
        const auto& rows = grades_[at(gi)];
        const int first = sx / stepX(), last = std::min(static_cast<int>(rows.size()) - 1, (sx + vw) / stepX());
        for (int ci = first; ci <= last; ++ci) {
            const int row = rows[at(ci)];
            const int x0 = ci * stepX() - sx, y0 = gi * stepY() - sy;
            p.setPen(Qt::black);
            // The title is drawn bold, then the cell font is restored for the header and body
            // cells.
            QFont bold = p.font();
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(titleRect(row), Qt::AlignCenter, src_.rowName(row));
            p.setFont(cellFont(font()));
            paintHeaderCell(p, QRect(x0, y0 + H, W + 1, H), QString(), false);
            for (int d = 1; d <= src_.days; ++d)
                paintHeaderCell(p, QRect(x0 + d * (W + 1), y0 + H, W + 1, H), src_.dayNames[at(d)], false);
            for (int k = 1; k <= src_.periods; ++k) {
                paintHeaderCell(p, QRect(x0, y0 + (k + 1) * H, W + 1, H), src_.periodNames[at(k)], false);
                for (int d = 1; d <= src_.days; ++d) {
                    const int s = (d - 1) * src_.periods + k;
                    paintCell(p, cellRect(row, s), row, s, false);
                }
            }
        }
    }
    // Here cells are W+1 wide, matching cellRect.
    paintDragged(p, QSize(W + 1, H));
}

void ClassTablesCanvas::resizeEvent(QResizeEvent*) { updateScrollBars(); }

// ---- Sources ---------------------------------------------------------------------------------

namespace {

// Day and period lists are 1-based, with an unused index 0. The period's part is read from
// SlotPart at the period's index.
void fillWeek(const TimetableModel& m, GridSource& src)
{
    src.days = m.theDay;
    src.periods = m.periodsPerDay();
    src.dayNames.assign(at(src.days + 1), QString());
    for (int d = 1; d <= src.days; ++d)
        src.dayNames[at(d)] = q(dayName(m, d));
    src.periodNames.assign(at(src.periods + 1), QString());
    src.periodPart.assign(at(src.periods + 1), 0);
    for (int k = 1; k <= src.periods; ++k) {
        src.periodNames[at(k)] = q(wholePeriodHeader(m.JieName[at(k)]));
        src.periodPart[at(k)] = m.SlotPart[at(k)];
    }
}

}  // namespace

GridSource wholeSource(const TimetableSession& s, std::vector<int> classes, std::function<WholeOptions()> options)
{
    // Every reader goes through the session, so a grid never outlives the model it reads.
    GridSource src;
    fillWeek(s.m(), src);
    src.title = QStringLiteral("总　课\n\n程　表");
    src.rows = static_cast<int>(classes.size());
    // The class list is shared by the callbacks rather than copied into each. All of them capture
    // the session by reference, so it must outlive the source.
    auto rows = std::make_shared<std::vector<int>>(std::move(classes));
    src.rowName = [&s, rows](int r) { return q(nameOf(s.m().BanName, (*rows)[at(r)])); };
    src.rowLocked = [&s, rows](int r) {
        const int c = (*rows)[at(r)];
        return at(c) < s.m().ClassLock.size() && s.m().ClassLock[at(c)] != 0;
    };
    // options() is read on every paint, so the current choices apply to each repaint.
    src.text = [&s, rows, options](int r, int slot) {
        return q(wholeCellText(s.m(), shownGrids(s.m()), (*rows)[at(r)], slot, options()));
    };
    src.colours = [&s, rows](int r, int slot) {
        return wholeCellColours(s.m(), shownGrids(s.m()), (*rows)[at(r)], slot, s.highlights);
    };
    return src;
}

// Row r is teacher r+1, and TeacherLock is read at r, matching teacherLocked's id-minus-one
// indexing.
GridSource masterSource(const TimetableSession& s, std::function<std::pair<bool, bool>()> options)
{
    GridSource src;
    fillWeek(s.m(), src);
    src.title = QStringLiteral("总　任\n\n课　表");
    src.rows = s.m().TeaOldNum;
    src.rowName = [&s](int r) { return q(nameOf(s.m().TeaName, r + 1)); };
    src.rowLocked = [&s](int r) { return at(r) < s.m().TeacherLock.size() && s.m().TeacherLock[at(r)] != 0; };
    src.text = [&s, options](int r, int slot) {
        const auto [subject, cls] = options();
        return q(masterCellText(s.m(), shownGrids(s.m()), r + 1, slot, subject, cls));
    };
    src.colours = [&s](int r, int slot) { return masterCellColours(s.m(), r + 1, slot); };
    return src;
}

// ---- WholeTimetablePage ----------------------------------------------------------------------

WholeTimetablePage::WholeTimetablePage(TimetableSession& s) : s_(s)
{
    setObjectName(QStringLiteral("tsKbAll"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    bar->addWidget(makeViewButtons(s_, ViewKind::Whole, this));
    rbKbAll1 = named(new QRadioButton(QStringLiteral("全称"), this), "rbKbAll1");
    rbKbAll2 = named(new QRadioButton(QStringLiteral("简称"), this), "rbKbAll2");
    chkKbAllShow1 = named(new QCheckBox(QStringLiteral("显示科目"), this), "chkKbAllShow1");
    chkKbAllShow2 = named(new QCheckBox(QStringLiteral("显示教师"), this), "chkKbAllShow2");
    rbKbAllType1 = named(new QRadioButton(QStringLiteral("总课程表"), this), "rbKbAllType1");
    rbKbAllType2 = named(new QRadioButton(QStringLiteral("逐班小表"), this), "rbKbAllType2");
    // Each radio pair is exclusive. The saved kbAllType picks which layout starts checked.
    pairGroup(this, rbKbAll1, rbKbAll2);
    pairGroup(this, rbKbAllType1, rbKbAllType2);
    rbKbAll1->setChecked(true);
    chkKbAllShow1->setChecked(true);
    chkKbAllShow2->setChecked(true);
    (s_.host.settings().kbAllType == 1 ? rbKbAllType1 : rbKbAllType2)->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{rbKbAll1, rbKbAll2, chkKbAllShow1, chkKbAllShow2, rbKbAllType1,
                                                      rbKbAllType2})
        bar->addWidget(w);
    btnUndo_ = named(new QPushButton(QStringLiteral("撤消"), this), "btnUndoKbAll");
    btnRedo_ = named(new QPushButton(QStringLiteral("重做"), this), "btnRedoKbAll");
    // Undo and redo stay disabled until showWhole checks the loaded model. Both call `step` only
    // when it is set.
    for (QPushButton* b : {btnUndo_, btnRedo_}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    connect(btnUndo_, &QPushButton::clicked, this, [this] {
        if (step)
            step(false);
    });
    connect(btnRedo_, &QPushButton::clicked, this, [this] {
        if (step)
            step(true);
    });
    auto* btnSeePos2 = named(new QPushButton(QStringLiteral("分布"), this), "btnSeePos2");
    btnSeePos2->setToolTip(QStringLiteral("显示导出教师课程分布情况"));
    bar->addWidget(btnSeePos2);
    bar->addStretch();
    layout->addLayout(bar);

    stack_ = new QStackedWidget(this);
    grid_ = new BigGridCanvas(stack_);
    tables_ = new ClassTablesCanvas(stack_);
    tooMany_ = new QLabel(stack_);
    tooMany_->setAlignment(Qt::AlignCenter);
    tooMany_->setWordWrap(true);
    stack_->addWidget(grid_);
    stack_->addWidget(tables_);
    stack_->addWidget(tooMany_);
    layout->addWidget(stack_, 1);

    connect(btnSeePos2, &QPushButton::clicked, this, [this] {
        if (s_.showDistribution)
            s_.showDistribution();
    });
    // Saves the layout choice, and rebuilds only once a timetable is loaded.
    auto relayout = [this] {
        s_.host.settings().kbAllType = rbKbAllType1->isChecked() ? 1 : 2;
        if (s_.loaded)
            build();
    };
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbKbAll1, rbKbAll2, chkKbAllShow1, chkKbAllShow2,
                                                                      rbKbAllType1, rbKbAllType2})
        connect(b, &QAbstractButton::clicked, this, relayout);
    grid_->onContextMenu = [this](int row, int slot, QPoint global) { cellMenu(row, slot, global); };
    // A click on a class name locks or unlocks that class.
    grid_->onRowNameClicked = [this](int row) {
        // Viewers and rows outside the class list are ignored.
        if (row < 0 || static_cast<size_t>(row) >= rowClass_.size() || s_.host.refuseViewer())
            return;
        const int c = rowClass_[static_cast<size_t>(row)];
        // A class whose lock is 0 becomes locked, and any other becomes unlocked.
        setLocked(*s_.model, TimetableKind::Class, c, s_.m().ClassLock[static_cast<size_t>(c)] == 0);
        s_.host.setDataChanged(true);
        grid_->viewport()->update();
    };
    for (WholeCanvas* c : std::initializer_list<WholeCanvas*>{grid_, tables_}) {
        c->onContextMenu = [this](int row, int slot, QPoint global) { cellMenu(row, slot, global); };
        c->onDragStart = [this](int row, int slot) { return startDrag(row, slot); };
        c->onDragMove = [this](int row, int slot, QPoint global) { moveDrag(row, slot, global); };
        c->onDrop = [this](int row, int slot, QPoint global) { drop(row, slot, global); };
        c->onCellClick = [this](int row, int slot, QPoint global) { placeList(row, slot, global); };
    }
    // Dropped on, the lessons of the dragged cell go to the class's holding area.
    holdIcon_ = named(new QLabel(QStringLiteral("课程暂放区"), grid_->viewport()), "imgTmpAll");
    holdIcon_->setAlignment(Qt::AlignCenter);
    holdIcon_->setStyleSheet(QStringLiteral("background:#FFF4C0;border:2px dashed #8A6D00;color:#5A4700;padding:3px"));
    holdIcon_->setToolTip(QStringLiteral("拖放到这里，课程移入课程暂放区"));
    holdIcon_->hide();
    hint_ = named(new QLabel(grid_->viewport()), "lblMoveHintAll");
    hint_->setStyleSheet(QStringLiteral("background:#FFFFE1;border:1px solid #808080;padding:2px"));
    // The hint lets mouse events pass through so it cannot steal hover or the drop.
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->hide();
}

// Refuses for viewers, for empty cells and for cells clickPlaceable rejects. Otherwise it closes
// any open placement list, computes the move targets and a colour for every slot, and starts the
// drag picture at the cell's centre.
bool WholeTimetablePage::startDrag(int row, int slot)
{
    if (row < 0 || at(row) >= rowClass_.size() || s_.host.state().login.isViewer())
        return false;
    const TimetableModel& m = s_.m();
    const LessonGrids& g = shownGrids(m);
    const int cls = rowClass_[at(row)];
    const int32_t a = g.Renke_B(cls, slot), h = g.Renke_B2(cls, slot);
    if ((a < 0 && h < 0) || !clickPlaceable(m, g, cls, slot))
        return false;
    if (placeList_)
        placeList_->close();
    dragClass_ = cls;
    targets_ = ShowMvKe_ALL(m, g, cls, slot);
    WholeCanvas::DragPaint paint;
    paint.row = row;
    paint.source = slot;
    paint.colours.assign(at(m.slotCount() + 1), 0);
    for (int t = 1; t <= m.slotCount(); ++t)
        paint.colours[at(t)] = wholeTargetColour(targets_, t);
    paint.text = q(wholeCellText(m, g, cls, slot, options()));
    WholeCanvas* c = canvas();
    paint.mouse = c->cellRect(row, slot).center();
    c->setDragPaint(std::move(paint));
    // Under the dragged cell, or under the class title of its small table.
    const QRect under = c == tables_ ? tables_->titleRect(row) : c->cellRect(row, slot);
    // The labels must live on the canvas that is showing, because the stack may show the small
    // tables.
    for (QLabel* l : {holdIcon_, hint_})
        if (l->parent() != c->viewport())
            l->setParent(c->viewport());
    holdIcon_->adjustSize();
    if (c == tables_)  // beside the class name, which stays readable
        holdIcon_->move(std::max(0, under.right() - holdIcon_->width() - 2), under.top() + 1);
    else
        holdIcon_->move(std::max(0, under.center().x() - holdIcon_->width() / 2), under.bottom() + 4);
    holdIcon_->show();
    holdIcon_->raise();
    return true;
}

// Only slots in the dragged row can be targets. Over the holding-area icon, acceptance follows
// holdTakesDrag instead of the target rules.
void WholeTimetablePage::moveDrag(int row, int slot, QPoint global)
{
    WholeCanvas* c = canvas();
    WholeCanvas::DragPaint paint = c->dragPaint();
    const bool ownRow = row == paint.row && slot > 0;
    paint.target = ownRow ? slot : 0;
    paint.accepted = overHoldIcon(global) ? holdTakesDrag() : ownRow && targets_.accepts(slot);
    const std::string message = ownRow ? targets_.message[at(slot)] : std::string();
    c->setDragPaint(std::move(paint));
    if (message.empty()) {
        hint_->hide();
        return;
    }
    hint_->setText(q(message));
    hint_->adjustSize();
    // Under the dragged cell, kept inside the grid.
    const QPoint mouse = c->viewport()->mapFromGlobal(global);
    // Example: with the mouse at x 10 and a hint 80 wide, 10 - 40 clamps to 0, keeping the hint
    // inside the viewport.
    const int x = std::clamp(mouse.x() - hint_->width() / 2, 0, std::max(0, c->viewport()->width() - hint_->width()));
    hint_->move(x, mouse.y() + c->cellRect(row, slot).height() / 2 + 2);
    hint_->show();
    hint_->raise();
}

bool WholeTimetablePage::overHoldIcon(QPoint global) const
{
    // The null point that cancelDrag sends never counts as over the icon.
    return !global.isNull() && holdIcon_->isVisible() && holdIcon_->rect().contains(holdIcon_->mapFromGlobal(global));
}

// The holding area refuses a merged lesson while a class of its group is locked.
bool WholeTimetablePage::holdTakesDrag() const
{
    // A negative lesson id from the source cell is passed as 0.
    return !sourceGroupLocked(s_.m(), std::max(shownGrids(s_.m()).Renke_B(dragClass_, targets_.DragSource), 0));
}

void WholeTimetablePage::drop(int row, int slot, QPoint global)
{
    // Everything is read before endDrag, which hides the icon and resets dragClass_. overHoldIcon
    // also depends on the icon being visible.
    const int source = targets_.DragSource;
    const int cls = dragClass_;
    const bool onIcon = overHoldIcon(global);
    const bool iconTakes = onIcon && holdTakesDrag();
    endDrag();
    if (cls <= 0 || source <= 0 || (row < 0 && !onIcon))
        return;
    TimetableModel& m = *s_.model;
    if (onIcon) {
        if (!iconTakes)
            return;
        MvKbToTmp(m, TimetableKind::Class, cls, source);
        edited();
        return;
    }
    // A move needs the dragged class's own row, a different slot and an accepting target.
    if (at(row) >= rowClass_.size() || rowClass_[at(row)] != cls || slot == source || !targets_.accepts(slot))
        return;
    // A Caution target first asks the user, and moves nothing if they decline.
    if (targets_.status[at(slot)] == TargetStatus::Caution &&
        !s_.host.hooks().askYesNo(this, q(kCautionTitle), q(cautionQuestion(targets_.message[at(slot)]))))
        return;
    ChnBanJ(m, cls, source, slot);
    edited();
}

// Both canvases are cleared, since the layout may have changed while dragging.
void WholeTimetablePage::endDrag()
{
    holdIcon_->hide();
    hint_->hide();
    for (WholeCanvas* c : std::initializer_list<WholeCanvas*>{grid_, tables_})
        if (c->dragging())
            c->setDragPaint({});
    dragClass_ = 0;
}

void WholeTimetablePage::edited()
{
    // Every row is painted from the model on demand, so one repaint serves a merged group too.
    s_.host.setDataChanged(true);
    showWhole();
}

// Clicking the cell whose list is open just closes it. Clicking another cell closes the old list
// and opens a new one.
void WholeTimetablePage::placeList(int row, int slot, QPoint)
{
    if (placeList_) {
        const bool same = placeCell_ == std::pair{row, slot};
        placeList_->close();
        if (same)
            return;
    }
    if (row < 0 || slot <= 0 || at(row) >= rowClass_.size() || s_.host.state().login.isViewer())
        return;
    const TimetableModel& m = s_.m();
    const LessonGrids& g = shownGrids(m);
    const int cls = rowClass_[at(row)];
    if (!clickPlaceable(m, g, cls, slot))
        return;
    // A choice with a refusal shows as a disabled grey entry with the reason as its tooltip.
    const std::vector<PlaceChoice> choices = placeChoices(m, g, cls, slot);
    if (choices.empty())
        return;
    auto* list = new QWidget(canvas()->viewport());
    list->setObjectName(QStringLiteral("pnlPlaceList"));
    list->setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(list);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    const QRect cell = canvas()->cellRect(row, slot);
    for (const PlaceChoice& c : choices) {
        auto* entry = new QPushButton(q(tileText(m, TimetableKind::Class, c.tile, {})), list);
        entry->setFlat(true);
        entry->setProperty("demand", c.tile.demand);
        entry->setAutoFillBackground(true);
        // Half-lesson entries are half a cell high but at least 20. Example: a 33-pixel cell gives
        // 16, raised to 20.
        entry->setFixedSize(cell.width(), std::max(20, cell.height() / (c.tile.half ? 2 : 1)));
        if (c.refusal.empty()) {
            entry->setStyleSheet(QStringLiteral("background:#429F15;color:white;border:1px solid #2E6F0E"));
            entry->setCursor(Qt::PointingHandCursor);
            const int32_t d = c.tile.demand;
            const bool half = c.tile.half;
            connect(entry, &QPushButton::clicked, this, [this, cls, slot, d, half] {
                ChnBanJ_Tmp(*s_.model, cls, d, half, slot);
                if (placeList_)
                    placeList_->close();
                edited();
            });
        } else {
            entry->setStyleSheet(QStringLiteral("background:#B6B6B6;color:#505050;border:1px solid #909090"));
            entry->setEnabled(false);
            entry->setToolTip(q(c.refusal));
        }
        box->addWidget(entry);
    }
    list->adjustSize();
    // The list is capped at 170 pixels high, just below the cell.
    list->setFixedHeight(std::min(170, list->sizeHint().height()));
    list->move(cell.left(), cell.bottom() + 1);
    placeList_ = list;
    placeCell_ = {row, slot};
    list->show();
    list->raise();
}

// The tooMany_ label is not a canvas, so it maps to grid_.
WholeCanvas* WholeTimetablePage::canvas() const
{
    if (stack_->currentWidget() == tables_)
        return tables_;
    return grid_;
}

WholeOptions WholeTimetablePage::options() const
{
    // The order follows WholeOptions: fullNames, subject, teacher.
    return {rbKbAll1->isChecked(), chkKbAllShow1->isChecked(), chkKbAllShow2->isChecked()};
}

// Rebuilds only after a new load. Otherwise it repaints, because cells read the model at paint
// time.
void WholeTimetablePage::showWhole()
{
    if (s_.loaded) {
        btnUndo_->setEnabled(canUndo(s_.m()));
        btnRedo_->setEnabled(canRedo(s_.m()));
    }
    if (builtGeneration_ != s_.loadGeneration)
        build();
    else
        stack_->currentWidget()->update();
    grid_->viewport()->update();
    tables_->viewport()->update();
}

// Rows are the classes with non-empty names, in id order. Over kMaxWholeClasses, only the message
// is shown.
void WholeTimetablePage::build()
{
    builtGeneration_ = s_.loadGeneration;
    const TimetableModel& m = s_.m();
    rowClass_.clear();
    for (int c = 1; c <= m.MaxBanID; ++c)
        if (!nameOf(m.BanName, c).empty())
            rowClass_.push_back(c);
    if (static_cast<int>(rowClass_.size()) > kMaxWholeClasses) {
        tooMany_->setText(q(tooManyClassesMessage(static_cast<int>(rowClass_.size()))));
        stack_->setCurrentWidget(tooMany_);
        return;
    }
    // Cell size comes from the stack's width now and stays fixed until the next build.
    const WholeCellSize size = wholeCellSize(stack_->width(), m.slotCount(), rbKbAll1->isChecked());
    auto opts = [this] { return options(); };
    if (rbKbAllType1->isChecked()) {
        grid_->setSource(wholeSource(s_, rowClass_, opts), size);
        stack_->setCurrentWidget(grid_);
        return;
    }
    // Grade by grade; rows index rowClass_.
    std::vector<std::vector<int>> grades;
    int lastGrade = -1;
    for (size_t r = 0; r < rowClass_.size(); ++r) {
        const int grade = m.BanInJi[at(rowClass_[r])];
        if (grade != lastGrade || grades.empty())
            grades.emplace_back();
        lastGrade = grade;
        grades.back().push_back(static_cast<int>(r));
    }
    tables_->setSource(wholeSource(s_, rowClass_, opts), std::move(grades), size);
    stack_->setCurrentWidget(tables_);
}

// The teacher, undo/redo and highlight entries are rebuilt on each opening, and their checked
// states reflect the current highlights.
void WholeTimetablePage::cellMenu(int row, int slot, QPoint global)
{
    const TimetableModel& m = s_.m();
    const int cls = rowClass_[at(row)];
    const LessonGrids& g = shownGrids(m);
    const int32_t a = g.Renke_B(cls, slot), h = g.Renke_B2(cls, slot);
    const int32_t d = a >= 0 ? a : h;
    const auto quoted = [](const char* verb, const std::string& name) { return q(verb) + q("“") + q(name) + q("”"); };
    QMenu menu(this);
    menu.addAction(quoted("打开", nameOf(m.BanName, cls)), this, [this, cls] {
        if (s_.openClass)
            s_.openClass(cls);
    })->setObjectName(QStringLiteral("N2Ban"));
    menu.addSeparator();
    QAction* undo = menu.addAction(QStringLiteral("撤消"), this, [this] {
        if (step)
            step(false);
    });
    undo->setEnabled(canUndo(m));
    QAction* redo = menu.addAction(QStringLiteral("重做"), this, [this] {
        if (step)
            step(true);
    });
    redo->setEnabled(canRedo(m));
    if (d >= 0) {
        const int teacher = m.RenkeTea[at(d)], subject = m.RenkeKe[at(d)];
        // Inserted before action 1, the separator, so it follows the class entry.
        menu.insertAction(menu.actions().value(1), menu.addAction(quoted("打开", nameOf(m.TeaName, teacher)), this, [this, teacher] {
            if (s_.openTeacher)
                s_.openTeacher(teacher);
        }));
        menu.addSeparator();
        QAction* bySubject = menu.addAction(quoted("突出显示", nameOf(m.KemuName, subject)), this, [this, subject] {
            s_.highlights.toggleSubject(subject);
            showWhole();
        });
        QAction* byTeacher = menu.addAction(quoted("突出显示", nameOf(m.TeaName, teacher)), this, [this, teacher] {
            s_.highlights.toggleTeacher(teacher);
            showWhole();
        });
        bySubject->setCheckable(true);
        bySubject->setChecked(s_.highlights.subject(subject) != 0);
        byTeacher->setCheckable(true);
        byTeacher->setChecked(s_.highlights.teacher(teacher) != 0);
    }
    menu.exec(global);
}

// ---- MasterTablePage -------------------------------------------------------------------------

MasterTablePage::MasterTablePage(TimetableSession& s) : s_(s)
{
    setObjectName(QStringLiteral("tsRkAll"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    bar->addWidget(makeViewButtons(s_, ViewKind::Master, this));
    chkKbRkShow1 = named(new QCheckBox(QStringLiteral("显示科目"), this), "chkKbRkShow1");
    chkKbRkShow2 = named(new QCheckBox(QStringLiteral("显示班级"), this), "chkKbRkShow2");
    chkKbRkShow1->setChecked(true);
    chkKbRkShow2->setChecked(true);
    bar->addWidget(chkKbRkShow1);
    bar->addWidget(chkKbRkShow2);
    auto* btnSeePos3 = named(new QPushButton(QStringLiteral("分布"), this), "btnSeePos3");
    btnSeePos3->setToolTip(QStringLiteral("显示导出教师课程分布情况"));
    bar->addWidget(btnSeePos3);
    bar->addStretch();
    layout->addLayout(bar);
    grid_ = new BigGridCanvas(this);
    layout->addWidget(grid_, 1);
    connect(btnSeePos3, &QPushButton::clicked, this, [this] {
        if (s_.showDistribution)
            s_.showDistribution();
    });
    // The text callback reads the checkboxes while painting, so a repaint is enough.
    for (QCheckBox* c : {chkKbRkShow1, chkKbRkShow2})
        connect(c, &QCheckBox::clicked, grid_->viewport(), qOverload<>(&QWidget::update));
}

// Rebuilds only after a new load, and always shows the browse-only notice.
void MasterTablePage::showMaster()
{
    if (builtGeneration_ != s_.loadGeneration)
        build();
    grid_->viewport()->update();
    s_.host.setStatusText(QStringLiteral("说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。"));
}

void MasterTablePage::build()
{
    builtGeneration_ = s_.loadGeneration;
    // Cells are always sized for full names here.
    const WholeCellSize size = wholeCellSize(grid_->width(), s_.m().slotCount(), true);
    grid_->setSource(masterSource(s_, [this] { return std::pair{chkKbRkShow1->isChecked(), chkKbRkShow2->isChecked()}; }),
                     size);
}

}  // namespace qv::views
