#pragma once
// 导出PDF and 打印预览 as the window tests drive them: the buttons' menus chosen item by item,
// and the PDFs left in the folder QUORVEX_SHEETS_DIR points to.

#include "support/scripted_hooks.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace qv::test {

// Every item of each named button's menu triggered in turn; their texts, in that order.
inline QStringList chooseEach(QWidget* window, std::initializer_list<const char*> buttons)
{
    QStringList chosen;
    for (const char* name : buttons)
        for (QAction* a : window->findChild<QPushButton*>(QLatin1String(name))->menu()->actions()) {
            chosen << a->text();
            a->trigger();
        }
    return chosen;
}

// How many PDFs are in `folder`, each a PDF by its first bytes and said as written
// ("PDF已导出：" and its path); -1 when any file there is not.
inline int pdfsSaid(const std::filesystem::path& folder, const ShownMessages& messages)
{
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string head(5, ' ');
        in.read(head.data(), 5);
        const QString said = QStringLiteral("PDF已导出：\n") + QString::fromStdString(e.path().string());
        if (e.path().extension() != ".pdf" || head != "%PDF-" || !messages.contains(said))
            return -1;
        ++count;
    }
    return count;
}

}  // namespace qv::test
