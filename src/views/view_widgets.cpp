/*
 * Qt widgets that paint timetables: the main editing grid, the small related timetables, the tile
 * holding area and a floating see-through timetable, plus shared painting helpers. Lesson cells
 * are painted by paintLessonCell, which picks colours by cell picture and fits the text with
 * drawFittedText. Each widget paints only what its fill or set calls gave it. It reports mouse and
 * key actions through std::function callbacks such as onPress, onDrop and onHover, so the owning
 * page decides what a press or a drop means. Slots are numbered from 1; index 0 of the cell,
 * header and rect vectors is never painted as a slot.
 */
#include "views/view_widgets.h"

#include "pagehost/qt_text.h"
#include "views/timetable_session.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace qv::views {

using app::q;

namespace {

struct PictureColours {
    QColor fill, border;
};

// Changed cells, half cells and normal cells that hold a lesson lighten under the mouse; fixed and
// locked cells do not. Normal breaks out of the switch and is chosen by whether the cell holds a
// lesson.
PictureColours pictureColours(CellPicture picture, bool hasLesson, bool hovered)
{
    switch (picture) {
    case CellPicture::Fixed: return {QColor(0xD6, 0xD6, 0xD6), QColor(0xA8, 0xA8, 0xA8)};
    case CellPicture::Lock: return {QColor(0xF6, 0xE3, 0x9A), QColor(0xC9, 0xA2, 0x2B)};
    case CellPicture::Changed:
        return {hovered ? QColor(0xFF, 0xE6, 0xC8) : QColor(0xFF, 0xD6, 0xA8), QColor(0xD9, 0x8C, 0x3A)};
    case CellPicture::Half:
        return {hovered ? QColor(0xE6, 0xF7, 0xDE) : QColor(0xD8, 0xF0, 0xCD), QColor(0x86, 0xB8, 0x6E)};
    case CellPicture::Normal: break;
    }
    if (!hasLesson)
        return {Qt::white, QColor(0xD0, 0xD0, 0xD0)};
    return {hovered ? QColor(0xE4, 0xEF, 0xFC) : QColor(0xD2, 0xE3, 0xF8), QColor(0x7F, 0xA3, 0xCF)};
}

// A padlock in the top right corner of a locked cell.
void paintLock(QPainter& p, const QRect& r)
{
    // The padlock body is 9 by 7 pixels, 12 pixels in from the right edge. The shackle is an arc
    // above it, with angles in sixteenths of a degree, so 180*16 is a half turn.
    const QRect body(r.right() - 12, r.top() + 8, 9, 7);
    p.save();
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x10), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(body.left() + 1, body.top() - 5, 7, 9), 0, 180 * 16);
    p.setBrush(QColor(0x8A, 0x6A, 0x10));
    p.drawRect(body);
    p.restore();
}

void paintHeader(QPainter& p, const QRect& r, const QString& text, int fontSize)
{
    p.fillRect(r, QColor(0xE6, 0xE6, 0xE6));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    // Shrinking the rect by one pixel keeps the outline inside it.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f = p.font();
    f.setPointSize(fontSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    drawFittedText(p, r.adjusted(2, 2, -2, -2), text);
}

QRect toQRect(const CellRect& c) { return QRect(c.x, c.y, c.w, c.h); }

// Cells of a small timetable in the view's orientation: column and row of a slot.
std::pair<int, int> smallPosition(int slot, WeekShape week, Orientation o)
{
    const int P = week.periods();
    // Slots run day by day: with 8 periods a day, slot 10 is day 2, period 2.
    const int day = (slot - 1) / P + 1, period = slot - (day - 1) * P;
    return o == Orientation::DaysAsColumns ? std::pair{day, period} : std::pair{period, day};
}

}  // namespace

namespace {

bool linesFit(const QFontMetrics& fm, const QRect& r, const QStringList& lines)
{
    // The text fits when all its lines stacked fit the height and every line fits the width.
    if (fm.height() * lines.size() > r.height())
        return false;
    for (const QString& line : lines)
        if (fm.horizontalAdvance(line) > r.width())
            return false;
    return true;
}

}  // namespace

bool fitsWhole(const QFont& font, const QRect& r, const QString& text)
{
    // The text is measured at the smallest size, or at the font's own size if that is already
    // smaller, so the answer says whether it can fit at all after shrinking.
    QFont f = font;
    if (f.pointSize() > kSmallestPointSize)
        f.setPointSize(kSmallestPointSize);
    return linesFit(QFontMetrics(f), r, text.split(QLatin1Char('\n')));
}

void drawFittedText(QPainter& p, const QRect& r, const QString& text)
{
    if (text.isEmpty())
        return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Most cells fit as they are: measured by the font's cached advances, drawn once.
    auto fits = [&](const QFontMetrics& fm) { return linesFit(fm, r, lines); };
    if (fits(p.fontMetrics())) {
        p.drawText(r, Qt::AlignCenter, text);
        return;
    }
    QFont f = p.font();
    // A font sized in pixels reports a point size of -1, so 9 is used as the starting size.
    int size = f.pointSize() > 0 ? f.pointSize() : 9;
    // The size drops one point at a time and stops at the first size that fits; if none fits, it
    // stops at kSmallestPointSize.
    while (size > kSmallestPointSize) {
        f.setPointSize(--size);
        if (fits(QFontMetrics(f)))
            break;
    }
    p.save();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int lineHeight = fm.height();
    // Lines are laid out by hand as a vertically centred block. A line still too wide is elided at
    // the right, and the clip keeps overflow inside the cell.
    int y = r.top() + (r.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    p.setClipRect(r, Qt::IntersectClip);
    for (const QString& line : lines) {
        p.drawText(QRect(r.left(), y, r.width(), lineHeight), Qt::AlignCenter,
                   fm.elidedText(line, Qt::ElideRight, r.width()));
        y += lineHeight;
    }
    p.restore();
}

void paintLessonCell(QPainter& p, const QRect& r, CellPicture picture, bool hasLesson, bool hovered,
                     const QString& text, int fontSize)
{
    const PictureColours c = pictureColours(picture, hasLesson, hovered);
    p.fillRect(r, c.fill);
    p.setPen(c.border);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // The padlock is drawn before the text, so the text lies over it.
    if (picture == CellPicture::Lock)
        paintLock(p, r);
    if (text.isEmpty())
        return;
    QFont f = p.font();
    f.setPointSize(fontSize);
    f.setBold(false);
    p.setFont(f);
    p.setPen(picture == CellPicture::Fixed ? QColor(0x40, 0x40, 0x40) : Qt::black);
    // The text is inset 3 pixels horizontally and 2 vertically from the cell edge.
    drawFittedText(p, r.adjusted(3, 2, -3, -2), text);
}

// ---- KebiaoGrid ----------------------------------------------------------------------------

KebiaoGrid::KebiaoGrid(QWidget* parent) : QWidget(parent)
{
    // Tracking delivers moves without a button held, which drives hover and drag feedback;
    // paintEvent fills the whole widget itself.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void KebiaoGrid::setWeek(WeekShape week, Orientation o)
{
    week_ = week;
    orientation_ = o;
    layOut();
}

void KebiaoGrid::setHeaders(std::string corner, std::vector<std::string> days, std::vector<std::string> periods)
{
    corner_ = std::move(corner);
    days_ = std::move(days);
    periods_ = std::move(periods);
    update();
}

void KebiaoGrid::setCells(std::vector<CellView> cells)
{
    cells_ = std::move(cells);
    update();
}

void KebiaoGrid::layOut()
{
    // The geometry depends on widget size, week shape and orientation, so it is recomputed on
    // setWeek and on every resize.
    geo_ = layOutGrid(width(), height(), week_, orientation_);
    update();
}

int KebiaoGrid::slotAt(QPoint p) const
{
    // A linear search from slot 1; 0 means the point lies on a header or outside every cell.
    for (size_t s = 1; s < geo_.slotRects.size(); ++s)
        if (geo_.slotRects[s].contains(p.x(), p.y()))
            return static_cast<int>(s);
    return 0;
}

namespace {

// The status of a drop target over its cell: allowed green, caution olive, refused grey with a
// red cross, same assignment grey; the cell under the mouse is outlined when it takes the drop.
void paintTarget(QPainter& p, const QRect& r, uint8_t status, bool hovered, bool source)
{
    static const QColor fills[5] = {QColor(0, 0, 0, 0), QColor(0x6D, 0x9F, 0x2B, 90), QColor(0x8F, 0xA2, 0x28, 110),
                                    QColor(0xAD, 0xAD, 0xAD, 150), QColor(0xB8, 0xB8, 0xB6, 150)};
    // The cell the drag started from gets its own tint instead of a status.
    if (source) {
        p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0x39, 0x6C, 0x00, 60));
        return;
    }
    // Status 0 and values above 4 draw nothing; each other status picks fills[status].
    if (status == 0 || status > 4)
        return;
    p.fillRect(r.adjusted(1, 1, -1, -1), fills[status]);
    if (status == 3) {
        p.setPen(QPen(QColor(0xFB, 0, 0), 2));
        // A small square of about ten pixels near the top right corner holds the cross.
        const QRect m = r.adjusted(r.width() - 14, 3, -4, -r.height() + 13);
        p.drawLine(m.topLeft(), m.bottomRight());
        p.drawLine(m.topRight(), m.bottomLeft());
    }
    if (hovered && (status == 1 || status == 2)) {
        p.setPen(QPen(QColor(0xA2, 0xCA, 0x00), 3));
        p.drawRect(r.adjusted(2, 2, -2, -2));
    }
}

}  // namespace

void KebiaoGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Before a week is laid out there are no slot rects, so only the background is painted.
    if (geo_.slotRects.empty())
        return;
    paintHeader(p, toQRect(geo_.corner), q(corner_), geo_.fontSize);
    for (size_t d = 1; d < geo_.dayHeaders.size(); ++d)
        paintHeader(p, toQRect(geo_.dayHeaders[d]), d < days_.size() ? q(days_[d]) : QString(), geo_.fontSize);
    for (size_t k = 1; k < geo_.periodHeaders.size(); ++k)
        paintHeader(p, toQRect(geo_.periodHeaders[k]), k < periods_.size() ? q(periods_[k]) : QString(),
                    std::max(8, geo_.fontSize - 1));
    for (size_t s = 1; s < geo_.slotRects.size(); ++s) {
        // A slot without a cell view paints as empty.
        const CellView cell = s < cells_.size() ? cells_[s] : CellView{};
        paintLessonCell(p, toQRect(geo_.slotRects[s]), cell.picture, cell.hasLesson,
                        static_cast<int>(s) == hovered_ && cell.hasLesson && cell.draggable, q(cell.text),
                        geo_.fontSize);
        // The targets are filled only while a drag is on, so this overlay is drawn only then, over
        // the cell.
        if (s < targets_.size())
            paintTarget(p, toQRect(geo_.slotRects[s]), targets_[s], static_cast<int>(s) == hovered_,
                        static_cast<int>(s) == dragSource_);
    }
}

void KebiaoGrid::setTargets(std::vector<uint8_t> status, int source)
{
    targets_ = std::move(status);
    dragSource_ = source;
    // A starting drag takes keyboard focus so that Escape reaches keyPressEvent and can end it.
    if (source)
        setFocus(Qt::MouseFocusReason);
    update();
}

void KebiaoGrid::endDrag(int slot, QPoint global)
{
    // Outside a drag this does nothing, so a plain release never calls onDrop.
    if (!dragSource_)
        return;
    targets_.clear();
    dragSource_ = 0;
    update();
    // The drag state is cleared before onDrop runs. Escape passes slot -1, and a release off the
    // cells passes 0.
    if (onDrop)
        onDrop(slot, global);
}

void KebiaoGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && dragSource_) {
        endDrag(-1, QPoint());
        return;
    }
    QWidget::keyPressEvent(e);
}

void KebiaoGrid::resizeEvent(QResizeEvent*) { layOut(); }

void KebiaoGrid::mouseMoveEvent(QMouseEvent* e)
{
    const int s = slotAt(e->position().toPoint());
    // onHover fires only when the slot under the mouse changes.
    if (s != hovered_) {
        hovered_ = s;
        update();
        if (onHover)
            onHover(s);
    }
    // During a drag, onDragOver fires on every move, even within the same slot.
    if (dragSource_ && onDragOver)
        onDragOver(s, e->globalPosition().toPoint());
}

void KebiaoGrid::mousePressEvent(QMouseEvent* e)
{
    // Only a left press on a cell, that is a nonzero slot, reaches onPress.
    if (e->button() == Qt::LeftButton && onPress)
        if (const int s = slotAt(e->position().toPoint()))
            onPress(s, e->globalPosition().toPoint());
}

void KebiaoGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // onRelease fires for any button, before the drag is ended.
    if (onRelease)
        onRelease();
    if (e->button() == Qt::LeftButton)
        endDrag(slotAt(e->position().toPoint()), e->globalPosition().toPoint());
}

void KebiaoGrid::leaveEvent(QEvent*)
{
    // Leaving the widget clears the hover, and onHover is told 0.
    hovered_ = 0;
    update();
    if (onHover)
        onHover(0);
}

void KebiaoGrid::contextMenuEvent(QContextMenuEvent* e)
{
    if (onContextMenu)
        onContextMenu(slotAt(e->pos()), e->globalPos());
}

// ---- SmallTimetable ------------------------------------------------------------------------

namespace {
// The caption strip height and the row height of a small timetable, in pixels.
constexpr int kSmallCaption = 18, kSmallRow = 14;
}

SmallTimetable::SmallTimetable(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("相关的课表，点击可以直接打开"));
}

void SmallTimetable::fill(int id, std::string caption, std::vector<SmallCell> cells,
                          const std::vector<std::string>& days, WeekShape week, Orientation o)
{
    id_ = id;
    days_.clear();
    for (const std::string& d : days)
        days_.push_back(q(d).right(1));
    caption_ = std::move(caption);
    cells_ = std::move(cells);
    week_ = week;
    orientation_ = o;
    // A new fill clears the marked slots.
    markFrom_ = markTo_ = 0;
    // The height hint depends on the week and the orientation just set, so the minimum height and
    // the layout follow each fill.
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

void SmallTimetable::setHovered(bool on)
{
    if (hovered_ != on) {
        hovered_ = on;
        update();
    }
}

void SmallTimetable::markSlots(int from, int to)
{
    markFrom_ = from;
    markTo_ = to;
    update();
}

QSize SmallTimetable::sizeHint() const
{
    const int rows = orientation_ == Orientation::DaysAsColumns ? week_.periods() : week_.days;
    // For example, 8 periods with days as columns give 18 + 9×14 + 6 = 150 pixels of height; the
    // width hint is always 200.
    return {200, kSmallCaption + (rows + 1) * kSmallRow + 6};
}

void SmallTimetable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hovered_ ? QColor(0xE4, 0xE4, 0xE4) : QColor(0x9E, 0x9E, 0x9E));
    const QRect cap(2, 2, width() - 4, kSmallCaption - 2);
    p.fillRect(cap, hovered_ ? QColor(0xFA, 0xFA, 0xFA) : QColor(0xEB, 0xEB, 0xEB));
    QFont f = p.font();
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(cap, Qt::AlignCenter, q(caption_));
    const bool columns = orientation_ == Orientation::DaysAsColumns;
    const int cols = columns ? week_.days : week_.periods();
    if (cols < 1)
        return;
    // The width is shared by the label column and the cell columns: a width of 204 with 5 days
    // gives 200/6 = 33 pixels per column.
    const int w = (width() - 4) / (cols + 1);
    f.setPointSize(7);
    p.setFont(f);
    // Day and period captions along the two axes.
    p.setPen(Qt::black);
    for (int d = 1; d <= week_.days; ++d) {
        const int col = columns ? d : 0, row = columns ? 0 : d;
        p.drawText(QRect(2 + col * w, kSmallCaption + row * kSmallRow, w - 1, kSmallRow - 1), Qt::AlignCenter,
                   static_cast<size_t>(d) < days_.size() ? days_[static_cast<size_t>(d)] : QString());
    }
    for (int k = 1; k <= week_.periods(); ++k) {
        const int col = columns ? 0 : k, row = columns ? k : 0;
        p.drawText(QRect(2 + col * w, kSmallCaption + row * kSmallRow, w - 1, kSmallRow - 1), Qt::AlignCenter,
                   QString::number(k));
    }
    for (size_t s = 1; s < cells_.size(); ++s) {
        const auto [col, row] = smallPosition(static_cast<int>(s), week_, orientation_);
        const QRect r(2 + col * w, kSmallCaption + row * kSmallRow, w - 1, kSmallRow - 1);
        const SmallCell& c = cells_[s];
        QColor fill = c.shade == SmallCellShade::OwnLesson     ? colour(kOwnLessonGrey)
                      : c.shade == SmallCellShade::OtherLesson ? colour(kOtherLessonGrey)
                                                               : QColor(Qt::white);
        // The marked slots override the shade colour.
        if (static_cast<int>(s) == markTo_ || static_cast<int>(s) == markFrom_)
            fill = QColor(0x24, 0x4D, 0x91);
        p.fillRect(r, fill);
        p.setPen(c.shade == SmallCellShade::OwnLesson ? Qt::white : Qt::black);
        p.drawText(r, Qt::AlignCenter, q(c.text));
    }
}

void SmallTimetable::enterEvent(QEnterEvent*)
{
    if (onEnter)
        onEnter(this);
}

void SmallTimetable::mouseReleaseEvent(QMouseEvent* e)
{
    // A click counts on release inside the widget, so pressing and dragging out of it opens
    // nothing.
    if (e->button() == Qt::LeftButton && onClick && rect().contains(e->position().toPoint()))
        onClick(id_);
}

// ---- TileArea ------------------------------------------------------------------------------

TileArea::TileArea(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setToolTip(QStringLiteral("可以从课表上的课程纸片拖放到这里"));
}

void TileArea::setTiles(std::vector<Shown> tiles, int fontSize)
{
    tiles_ = std::move(tiles);
    fontSize_ = fontSize;
    // The minimum size grows to the union of the tile rects, at least 10 by 10, plus 2 pixels, so
    // a scroll area around the widget can reach every tile.
    QRect all(0, 0, 10, 10);
    for (const Shown& t : tiles_)
        all = all.united(t.rect);
    setMinimumSize(all.right() + 2, all.bottom() + 2);
    update();
}

const TileArea::Shown* TileArea::tileAt(QPoint p) const
{
    // The search runs from the back, so where tiles overlap, the one painted last, on top, wins.
    for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it)
        if (it->rect.contains(p))
            return &*it;
    return nullptr;
}

void TileArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
    for (const Shown& t : tiles_) {
        const CellPicture picture = t.locked ? CellPicture::Lock : t.tile.half ? CellPicture::Half : CellPicture::Normal;
        // A half tile's text is one point smaller than other tiles, but never below 8.
        paintLessonCell(p, t.rect, picture, true, false, t.text, t.tile.half ? std::max(8, fontSize_ - 1) : fontSize_);
    }
}

void TileArea::mouseMoveEvent(QMouseEvent* e)
{
    if (onHover)
        onHover(tileAt(e->position().toPoint()));
    // Moves are forwarded as drag moves whenever the left button is held, whether or not a tile
    // was hit.
    if ((e->buttons() & Qt::LeftButton) && onDragMove)
        onDragMove(e->globalPosition().toPoint());
}

void TileArea::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && onPress)
        onPress(tileAt(e->position().toPoint()), e->globalPosition().toPoint());
}

void TileArea::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && onRelease)
        onRelease(e->globalPosition().toPoint());
}

void TileArea::contextMenuEvent(QContextMenuEvent* e)
{
    if (onContextMenu)
        onContextMenu(tileAt(e->pos()), e->globalPos());
}

// ---- FloatingTimetable ---------------------------------------------------------------------

FloatingTimetable::FloatingTimetable()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    // Together with the window flags, this shows the window without activating it, so clicks pass
    // through and the page keeps focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void FloatingTimetable::fill(std::vector<SmallCell> cells, std::vector<std::string> days, WeekShape week,
                             Orientation o, int cellWidth, int alpha)
{
    cells_ = std::move(cells);
    days_ = std::move(days);
    week_ = week;
    orientation_ = o;
    const bool columns = o == Orientation::DaysAsColumns;
    const int n = columns ? week.days : week.periods();
    const int rows = columns ? week.periods() : week.days;
    // The given width is shared among n+1 columns, with a floor of 20 pixels: a cellWidth of 302
    // with 5 days gives 300/6 − 1 = 49.
    w_ = std::max((cellWidth - 2) / (n + 1) - 1, 20);
    // Room on the period axis for the gaps painted before the afternoon and evening periods.
    const int extra = (week.aft > 0 ? 1 : 0) + (week.nig > 0 ? 2 : 0);
    resize((n + 1) * (w_ + 1) + (columns ? 0 : extra) + 2, (rows + 1) * 16 + (columns ? extra : 0) + 2);
    // Alpha in 0..255 maps to opacity in 0..1, so 128 gives about 0.5.
    setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
    update();
}

void FloatingTimetable::follow(const QRect& cell)
{
    // The window is centred horizontally under the cell, 30 pixels below its bottom edge.
    move(cell.center().x() - width() / 2, cell.bottom() + 30);
}

void FloatingTimetable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    QFont f = p.font();
    f.setPointSize(7);
    p.setFont(f);
    const bool columns = orientation_ == Orientation::DaysAsColumns;
    const int P = week_.periods();
    // The period axis gains one pixel before the afternoon and two before the evening.
    auto periodOffset = [&](int period) { return period > week_.mor + week_.aft ? 2 : period > week_.mor ? 1 : 0; };
    // With 4 morning and 3 afternoon periods, period 5 shifts by 1 pixel and period 8 by 2; column
    // or row 0 holds the axis labels.
    auto cellRect = [&](int dayIndex, int period) {
        const int col = columns ? dayIndex : period, row = columns ? period : dayIndex;
        const int dx = columns ? 0 : periodOffset(period), dy = columns ? periodOffset(period) : 0;
        return QRect(1 + col * (w_ + 1) + dx, 1 + row * 16 + dy, w_, 15);
    };
    for (int d = 1; d <= week_.days; ++d) {
        p.fillRect(cellRect(d, 0), QColor(0x46, 0x46, 0x46));
        p.setPen(Qt::white);
        p.drawText(cellRect(d, 0), Qt::AlignCenter, static_cast<size_t>(d) < days_.size() ? q(days_[static_cast<size_t>(d)]).right(1) : QString());
    }
    for (int k = 1; k <= P; ++k) {
        p.fillRect(cellRect(0, k), QColor(0x46, 0x46, 0x46));
        p.setPen(Qt::white);
        p.drawText(cellRect(0, k), Qt::AlignCenter, QString::number(k));
    }
    for (size_t s = 1; s < cells_.size(); ++s) {
        // Empty cells are skipped and show the black background.
        if (cells_[s].shade == SmallCellShade::Empty)
            continue;
        // Slot to day and period, as in smallPosition: with 6 periods a day, slot 7 is day 2,
        // period 1.
        const int day = (static_cast<int>(s) - 1) / P + 1, period = static_cast<int>(s) - (day - 1) * P;
        const QRect r = cellRect(day, period);
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, q(cells_[s].text));
    }
}

}  // namespace qv::views
