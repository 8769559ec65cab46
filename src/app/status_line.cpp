// The status line: the "说明：" text of whatever the mouse points at, and the user label's menu.
#include "main_window_impl.h"

#include "pagehost/qt_text.h"
#include "shell/welcome.h"

#include <QEvent>
#include <QMenu>

namespace qv::app {

QString TForm1::statusText() const { return d->lblStatus->text(); }

void TForm1::setStatusText(const QString& text) { d->lblStatus->setText(text); }

// Enter shows the widget's "qvStatus" text, and widgets without that property leave the status
// line unchanged. Leave clears it for "qvClearOnLeave" widgets, or restores the idle text for any
// widget inside the welcome page other than the page itself. The user label brightens on Enter and
// dims again on Leave.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        // qobject_cast gives null for a non-widget, and the comparison with lblUser then simply
        // fails.
        auto* w = qobject_cast<QWidget*>(watched);
        const QVariant text = watched->property("qvStatus");
        if (text.isValid())
            d->lblStatus->setText(text.toString());
        if (w == d->welcome.lblUser)
            w->setStyleSheet(QStringLiteral("color: rgb(200,200,200); font-size: 14px; padding: 8px;"));
    } else if (event->type() == QEvent::Leave) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (watched->property("qvClearOnLeave").toBool())
            d->lblStatus->clear();
        else if (w && w != d->welcome.page && d->welcome.page->isAncestorOf(w))
            d->lblStatus->setText(q(shell::kIdleAreaText));
        if (w == d->welcome.lblUser)
            w->setStyleSheet(QStringLiteral("color: rgb(131,131,131); font-size: 14px; padding: 8px;"));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == d->welcome.lblUser) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("切换用户"), this, &TForm1::switchUser);
        menu.addAction(QStringLiteral("修改密码"), this, &TForm1::changePassword);
        menu.addAction(QStringLiteral("建立新用户"), this, &TForm1::newUser);
        menu.addAction(QStringLiteral("删除本用户"), this, &TForm1::deleteUser);
        // exec blocks until the menu closes and opens it at the label's bottom-left corner;
        // returning true consumes the release.
        menu.exec(d->welcome.lblUser->mapToGlobal(QPoint(0, d->welcome.lblUser->height())));
        return true;
    }
    // Every other event goes on to the base class.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace qv::app
