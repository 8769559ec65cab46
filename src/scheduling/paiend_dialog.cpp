/*
 * Builds the read-only result dialog. setLines fills the text box line by line, and a context menu
 * offers select all and copy. Each of the three buttons records its Choice and closes the dialog
 * with accept, so the caller reads choice() once the dialog returns. Closing any other way leaves
 * choice_ as it was, so reset() is what puts it back to Close between runs.
 */
#include "scheduling/paiend_dialog.h"

#include "pagehost/qt_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::scheduling {

TfrmPaiend::TfrmPaiend(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPaiend"));
    setWindowTitle(QStringLiteral("排课结果"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    redt1_ = new QTextEdit(this);
    redt1_->setObjectName(QStringLiteral("redt1"));
    redt1_->setReadOnly(true);
    redt1_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(redt1_);

    auto* pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    QAction* n2 = pm1->addAction(QStringLiteral("全选"), redt1_, &QTextEdit::selectAll);
    n2->setObjectName(QStringLiteral("N2"));
    n2->setShortcut(QKeySequence::SelectAll);
    QAction* n1 = pm1->addAction(QStringLiteral("复制"), redt1_, &QTextEdit::copy);
    n1->setObjectName(QStringLiteral("N1"));
    n1->setShortcut(QKeySequence::Copy);
    // Copy is enabled only while text is selected; the click point is mapped from viewport
    // coordinates to the screen for the popup.
    connect(redt1_, &QWidget::customContextMenuRequested, this, [this, pm1, n1](const QPoint& at) {
        n1->setEnabled(redt1_->textCursor().hasSelection());
        pm1->popup(redt1_->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text, Choice choice) {
        auto* b = new QPushButton(app::q(text), this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, a focused button does not become the default that Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, choice] {
            choice_ = choice;
            accept();
        });
        buttons->addWidget(b);
        return b;
    };
    button("btnRePai", "重排一次(&R)", Choice::RunAgain);
    buttons->addStretch();
    button("btnClose", "关闭(&C)", Choice::Close);
    button("btnOpenKb", "打开课程表(&O)", Choice::OpenTimetable);
    layout->addLayout(buttons);
}

void TfrmPaiend::setLines(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const auto& line : lines)
        text << app::q(line);
    // The cursor moves back to the start so the first lines are shown rather than the end.
    redt1_->setPlainText(text.join(QLatin1Char('\n')));
    redt1_->moveCursor(QTextCursor::Start);
}

QString TfrmPaiend::text() const { return redt1_->toPlainText(); }

}  // namespace qv::scheduling
