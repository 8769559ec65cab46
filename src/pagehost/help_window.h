#pragma once
// The program's own help window: the HTML pages in help/ shown in a text browser, so that help
// works on a machine without a web browser.

#include <QDialog>

class QTextBrowser;

namespace qv::app {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows `file` (an .html page of the help folder); links to the other pages work.
    void showPage(const QString& file);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};

// The one help window of the program, made on first use.
HelpWindow& helpWindow();

}  // namespace qv::app
