/*
 * Builds the welcome page in code and returns the created widgets in a WelcomeWidgets for the main
 * window to wire up. Its vertical layout holds a title, then a grid of six numbered step buttons
 * joined by arrows, with a hidden clear button under every step except step five. Below that sit a
 * group of tool buttons taken from shell::tools() and a bottom row with the data file path, its
 * restore, backup and open buttons, and the user label. Widgets carry their hover text in the
 * "qvStatus" property, which the main window's event filter copies to the status line.
 */
#include "app/welcome_page.h"

#include "pagehost/qt_text.h"
#include "shell/welcome.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::app {

namespace {

// Draws one 56×56 pixmap per icon mode, each a filled disc with the step number in white. Normal
// is blue, Active (hover) is orange and Disabled is grey, and QIcon picks the pixmap by the
// button's state.
QIcon stepIcon(int step)
{
    QIcon icon;
    for (auto [mode, colour] : {std::pair{QIcon::Normal, QColor(38, 110, 190)}, std::pair{QIcon::Active, QColor(255, 140, 0)},
                                std::pair{QIcon::Disabled, QColor(185, 185, 185)}}) {
        QPixmap pm(56, 56);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        // The 2-pixel inset keeps the antialiased edge of the disc inside the pixmap.
        p.drawEllipse(2, 2, 52, 52);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QString::number(step));
        icon.addPixmap(pm, mode);
    }
    return icon;
}

const char* kStepStyle =
    "QToolButton { border: 1px solid #c8d6e5; border-radius: 6px; background: #f7fbff; padding: 6px; font-size: 15px; }"
    "QToolButton:hover { background: #fff1dc; border-color: #ff8c00; }"
    "QToolButton:disabled { background: #f2f2f2; color: #a0a0a0; border-color: #dddddd; }";

const char* kClearStyle =
    "QToolButton { border: none; color: #b03030; font-size: 12px; }"
    "QToolButton:hover { color: white; background: #d04040; border-radius: 3px; }";

// The clear buttons and "未排！" come and go with the data; their room stays, so that the rows
// below them do not jump.
void keepPlaceWhenHidden(QWidget* w)
{
    // With retainSizeWhenHidden set, the layout keeps the widget's space while hide() is in
    // effect.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

}  // namespace

WelcomeWidgets buildWelcomePage(QWidget* parent)
{
    WelcomeWidgets w;
    w.page = new QWidget(parent);
    w.page->setObjectName(QStringLiteral("tsWelcome"));
    // The page itself carries the idle text, so entering blank parts of the page shows it too.
    w.page->setProperty("qvStatus", QString::fromUtf8(shell::kIdleAreaText));
    auto* layout = new QVBoxLayout(w.page);
    layout->setContentsMargins(24, 16, 24, 12);

    auto* title = new QLabel(QStringLiteral("排课六步"), w.page);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #265e9e;"));
    layout->addWidget(title);

    // Index 0 is an empty placeholder, so step numbers 1..6 index these arrays and WelcomeWidgets'
    // 7-slot arrays directly.
    static const char* kStepNames[] = {"", "设置班级", "设置课时", "设置科目", "设置任课", "开始排课", "课程表"};
    static const char* kStepObjects[] = {"", "imgStep1", "imgStep2", "imgStep3", "imgStep4", "imgStep5", "imgStep6"};
    auto* steps = new QGridLayout;
    steps->setHorizontalSpacing(6);
    for (int i = 1; i <= 6; ++i) {
        auto* b = new QToolButton(w.page);
        b->setObjectName(QLatin1String(kStepObjects[i]));
        b->setText(QString::fromUtf8(kStepNames[i]));
        b->setIcon(stepIcon(i));
        b->setIconSize(QSize(56, 56));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(118, 104);
        b->setStyleSheet(QLatin1String(kStepStyle));
        b->setProperty("qvStatus", q(shell::stepStatusText(i)));
        w.steps[static_cast<size_t>(i)] = b;
        // Steps use the even columns 0..10 and arrows the odd columns between them; step 3, for
        // example, goes to column 4 and its arrow to column 5.
        steps->addWidget(b, 0, (i - 1) * 2, Qt::AlignCenter);
        if (i < 6) {
            auto* arrow = new QLabel(QStringLiteral("→"), w.page);
            arrow->setStyleSheet(QStringLiteral("font-size: 24px; color: #8aa4c0;"));
            steps->addWidget(arrow, 0, (i - 1) * 2 + 1, Qt::AlignCenter);
        }
        // Step 5 gets no clear button, so clears[5] stays null.
        if (i == 5)
            continue;
        auto* c = new QToolButton(w.page);
        c->setObjectName(QStringLiteral("imgDel%1").arg(i));
        c->setText(QStringLiteral("✕ 清除"));
        c->setStyleSheet(QLatin1String(kClearStyle));
        c->setProperty("qvStatus", QString::fromUtf8(shell::kClearButtonText));
        keepPlaceWhenHidden(c);
        c->hide();
        w.clears[static_cast<size_t>(i)] = c;
        // Each clear button sits in row 1 under its own step's column.
        steps->addWidget(c, 1, (i - 1) * 2, Qt::AlignCenter);
    }
    w.lblNotScheduled = new QLabel(QStringLiteral("未排！"), w.page);
    w.lblNotScheduled->setObjectName(QStringLiteral("lblNotScheduled"));
    w.lblNotScheduled->setStyleSheet(QStringLiteral("color: #d04040; font-weight: bold;"));
    keepPlaceWhenHidden(w.lblNotScheduled);
    // Row 2, column 10 places "未排！" under step 6; it is visible after building.
    steps->addWidget(w.lblNotScheduled, 2, 10, Qt::AlignCenter);
    // Stretching the empty column 11 keeps the steps packed to the left.
    steps->setColumnStretch(11, 1);
    layout->addLayout(steps);
    layout->addSpacing(12);

    auto* toolsBox = new QGroupBox(QStringLiteral("辅助工具"), w.page);
    auto* tools = new QGridLayout(toolsBox);
    for (const shell::ToolInfo& info : shell::tools()) {
        const int i = static_cast<int>(info.tool);
        auto* b = new QToolButton(toolsBox);
        b->setObjectName(QStringLiteral("btnTool%1").arg(i));
        b->setText(q(info.caption));
        b->setMinimumSize(112, 34);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // An empty status text leaves the property unset, so hovering such a tool keeps whatever
        // the status line already shows.
        if (!info.statusText.empty())
            b->setProperty("qvStatus", q(info.statusText));
        if (!info.hint.empty())
            b->setToolTip(q(info.hint));
        w.tools[static_cast<size_t>(i)] = b;
        // Tools are laid out seven per row by enum value; tool 9, for example, goes to row 1,
        // column 2.
        tools->addWidget(b, i / 7, i % 7);
    }
    layout->addWidget(toolsBox);
    layout->addStretch();

    auto* bottom = new QHBoxLayout;
    auto* dataBox = new QGroupBox(QStringLiteral("数据文件"), w.page);
    auto* data = new QHBoxLayout(dataBox);
    w.lblDataFile = new QLabel(dataBox);
    w.lblDataFile->setObjectName(QStringLiteral("lblDataFile"));
    w.lblDataFile->setProperty("qvStatus", QStringLiteral("说明：正操作着的数据库路径"));
    w.lblDataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    w.lblDataFile->setMinimumWidth(320);
    data->addWidget(w.lblDataFile, 1);
    // The lambda captures data and dataBox by reference; it is used only inside this function.
    auto makeButton = [&](const char* name, const char* text, const char* status) {
        auto* b = new QPushButton(QString::fromUtf8(text), dataBox);
        b->setObjectName(QLatin1String(name));
        b->setProperty("qvStatus", QString::fromUtf8(status));
        data->addWidget(b);
        return b;
    };
    w.btnReData = makeButton("btnReData", "恢复", "说明：选择另一个备份文件覆盖掉你正用着的数据。");
    w.btnBackData = makeButton("btnBackData", "备份", "说明：把你正用着的数据备份成一个文件保存起来。");
    w.btnOpenDataFile = makeButton("btnOpenDataFile", "打开", "说明：打开另一个数据库文件...");
    bottom->addWidget(dataBox, 1);

    w.lblUser = new QLabel(w.page);
    w.lblUser->setObjectName(QStringLiteral("lblUser"));
    w.lblUser->setToolTip(QStringLiteral("设置用户名或密码可以限制登录"));
    w.lblUser->setProperty("qvStatus", QStringLiteral("说明：切换登录用户、修改密码、增删用户。"));
    w.lblUser->setStyleSheet(QStringLiteral("color: rgb(131,131,131); font-size: 14px; padding: 8px;"));
    w.lblUser->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(w.lblUser, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    return w;
}

}  // namespace qv::app
