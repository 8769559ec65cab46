#pragma once
// Answers every modal interaction of the windows from queues and records what was shown, for
// the Qt Test suites. Header only: the core test support links no Qt.

#include "app/ui_hooks.h"

#include <QDialog>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <vector>

namespace qv::test {

struct ScriptedHooks : app::UiHooks {
    QStringList messages, questions;
    // The preselected button of each OK/Cancel question, in turn.
    std::vector<app::Preselect> okCancelPreselects;
    std::deque<bool> yesNo, okCancel;
    std::deque<app::SaveAnswer> saveAnswers;
    std::function<int(QDialog*)> onExec;  // unset: every dialog is cancelled

    void inform(QWidget*, const QString& text) override { messages << text; }
    bool askYesNo(QWidget*, const QString&, const QString& text) override
    {
        questions << text;
        if (yesNo.empty())
            unscripted(text);
        return take(yesNo, false);
    }
    bool askOkCancel(QWidget*, const QString&, const QString& text, app::Preselect preselect) override
    {
        questions << text;
        okCancelPreselects.push_back(preselect);
        if (okCancel.empty())
            unscripted(text);
        return take(okCancel, false);
    }
    app::SaveAnswer askSave(QWidget*) override
    {
        questions << QStringLiteral("已修改过，是否保存？");
        if (saveAnswers.empty())
            unscripted(QStringLiteral("已修改过，是否保存？"));
        return take(saveAnswers, app::SaveAnswer::Cancel);
    }
    int exec(QDialog* dialog) override
    {
        if (!onExec)
            unscripted(dialog->objectName() + QLatin1Char(' ') + dialog->windowTitle());
        return onExec ? onExec(dialog) : QDialog::Rejected;
    }
    // Answers of the file dialogs, in turn; empty: cancelled.
    std::deque<QString> openFiles, saveFiles;
    QString proposedName;  // what the last save dialog offered
    QStringList revealed, helpOpened;
    QString openFile(QWidget*, const QString&, const QString&) override { return take(openFiles, QString()); }
    QString saveFile(QWidget*, const QString&, const QString& proposed, const QString&) override
    {
        proposedName = proposed;
        return take(saveFiles, QString());
    }
    void reveal(const QString& file) override { revealed << file; }
    void openHelp(const QString& file) override { helpOpened << file; }

    // A question or dialog the test did not answer fails the test: it must not pass by whatever
    // the fallback answer happens to do.
    static void unscripted(const QString& what)
    {
        QTest::qFail(qPrintable(QStringLiteral("unscripted dialog: ") + what), __FILE__, __LINE__);
    }

    template <typename T>
    static T take(std::deque<T>& q, T fallback)
    {
        if (q.empty())
            return fallback;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

}  // namespace qv::test
