/*
 * Shared page helpers: runSave turns an exception thrown by a save into a message and a false
 * result, addButton makes a named button, and commitEditors ends an edit still in progress.
 */
#include "app/page_helpers.h"

#include "app/page_host.h"
#include "app/ui_hooks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <exception>

namespace qv::app {

bool runSave(PageHost& host, const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), QStringLiteral("保存失败，数据未作修改：") + QString::fromUtf8(e.what()));
        return false;
    }
}

QPushButton* addButton(QBoxLayout* into, QWidget* owner, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), owner);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

void commitEditors(QWidget* page)
{
    QWidget* focus = QApplication::focusWidget();
    // Dropping the focus from a widget inside the page ends its edit; focus held outside the page
    // is left alone.
    if (focus && page->isAncestorOf(focus))
        focus->clearFocus();
}

}  // namespace qv::app
