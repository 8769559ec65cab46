/*
 * Builds the floating check window "课程检测": a read-only text area with a select-all, copy and close
 * context menu, and a check box whose clicks call onProgressToggled. ShowKbInfo_B writes the check
 * lines of a class, taken from the grids the views show and the box's state, into the text area.
 * Show, move and close events reach the owner through firstPlace, onMoved and onClosed; only the
 * first show places the window.
 */
#include "views/check_window.h"

#include "pagehost/qt_text.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMoveEvent>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::views {

TFrmShowKbInfo::TFrmShowKbInfo(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TFrmShowKbInfo"));
    setWindowTitle(QStringLiteral("课程检测"));
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    redtInfo = new QTextEdit(this);
    redtInfo->setObjectName(QStringLiteral("redtInfo"));
    redtInfo->setReadOnly(true);
    redtInfo->setStyleSheet(QStringLiteral("QTextEdit { background: #FDFADF; }"));
    redtInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(redtInfo, 1);
    chkYizi = new QCheckBox(QStringLiteral("是否检测进度一致"), this);
    chkYizi->setObjectName(QStringLiteral("chkYizi"));
    layout->addWidget(chkYizi);

    auto* selectAll = new QAction(QStringLiteral("全选"), this);
    selectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    connect(selectAll, &QAction::triggered, redtInfo, &QTextEdit::selectAll);
    auto* copy = new QAction(QStringLiteral("复制"), this);
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(copy, &QAction::triggered, redtInfo, &QTextEdit::copy);
    auto* close = new QAction(QStringLiteral("关闭"), this);
    connect(close, &QAction::triggered, this, &QWidget::close);
    // Only select-all and copy are added to the widget, with WidgetWithChildrenShortcut so Ctrl+A
    // and Ctrl+C work while focus is anywhere in the window; close has no shortcut and is reached
    // through the menu.
    for (QAction* a : {selectAll, copy}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(redtInfo, &QTextEdit::customContextMenuRequested, this, [=, this](const QPoint& at) {
        QMenu menu(this);
        // Copy is enabled only when text is selected, checked again each time the menu opens.
        copy->setEnabled(redtInfo->textCursor().hasSelection());
        menu.addAction(selectAll);
        menu.addAction(copy);
        menu.addAction(close);
        menu.exec(redtInfo->mapToGlobal(at));
    });
    connect(chkYizi, &QCheckBox::clicked, this, [this] {
        if (onProgressToggled)
            onProgressToggled();
    });
}

void TFrmShowKbInfo::ShowKbInfo_B(const TimetableModel& m, int cls)
{
    // Replaces the whole text on each call, one line per check line, each ending in a newline.
    const CheckLines lines = views::ShowKbInfo_B(m, shownGrids(m), cls, chkYizi->isChecked());
    QString text;
    for (const std::string& line : lines)
        text += app::q(line) + QLatin1Char('\n');
    redtInfo->setPlainText(text);
}

bool TFrmShowKbInfo::progressChecked() const { return chkYizi->isChecked(); }
void TFrmShowKbInfo::setProgressChecked(bool on) { chkYizi->setChecked(on); }
QString TFrmShowKbInfo::text() const { return redtInfo->toPlainText(); }

void TFrmShowKbInfo::showEvent(QShowEvent*)
{
    // Placed once, at the screen's lower right.
    if (placed_)
        return;
    // Later shows leave the window where it was, at its first place or where the user moved it.
    placed_ = true;
    if (firstPlace) {
        move(firstPlace());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Lower right of the primary screen's full geometry, 20 pixels from its right edge and 60
        // from its bottom.
        move(s.width() - width() - 20, s.height() - height() - 60);
    }
}

void TFrmShowKbInfo::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Moves are reported only after the first placement and while the window is visible.
    if (placed_ && isVisible() && onMoved)
        onMoved(pos());
}

void TFrmShowKbInfo::closeEvent(QCloseEvent* e)
{
    // Closing is always accepted; onClosed is told afterwards.
    e->accept();
    if (onClosed)
        onClosed();
}

}  // namespace qv::views
