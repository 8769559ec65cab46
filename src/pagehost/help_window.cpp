#include "pagehost/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::app {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // An open help window never keeps the program running after the main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(820, 640);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("← 后退"), this);
    back->setObjectName(QStringLiteral("btnHelpBack"));
    auto* home = new QPushButton(QStringLiteral("目录"), this);
    home->setObjectName(QStringLiteral("btnHelpHome"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnHelpClose"));
    bar->addWidget(back);
    bar->addWidget(home);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("tbHelp"));
    // Links out of the help folder go to the system; ours stay here.
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_, 1);

    back->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, this, [this] {
        const QString index = QFileInfo(browser_->source().toLocalFile()).absolutePath() + QStringLiteral("/0.html");
        if (QFileInfo::exists(index))
            browser_->setSource(QUrl::fromLocalFile(index));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void HelpWindow::showPage(const QString& file)
{
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    show();
    raise();
    activateWindow();
}

HelpWindow& helpWindow()
{
    // A window of its own beside the main window, so it can stay open while the user works.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return *window;
}

}  // namespace qv::app
