#pragma once
// Answers every modal interaction of the windows from queues and records what was shown, for
// the Qt Test suites. Header only: the core test support links no Qt.

#include "pagehost/ui_hooks.h"

#include <QDialog>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace qv::test {

// The messages a window showed. A test acknowledges a message by reading it (last, contains,
// comparing the list ...); one never read fails the test when the hooks go, or at
// expectAllRead(): a message nobody looked at may be an error the test walked past.
class ShownMessages {
public:
    void append(const QString& text)
    {
        list_ << text;
        read_.push_back(false);
    }
    ShownMessages& operator<<(const QString& text)
    {
        append(text);
        return *this;
    }
    bool isEmpty() const { return readAll(), list_.isEmpty(); }
    qsizetype size() const { return readAll(), list_.size(); }
    qsizetype count() const { return size(); }
    // An empty list answers an empty text, so that a missing message fails the comparison.
    const QString& last() const { return list_.isEmpty() ? none() : (read_.back() = true, list_.last()); }
    const QString& first() const { return list_.isEmpty() ? none() : (read_.front() = true, list_.first()); }
    const QString& operator[](qsizetype i) const
    {
        read_[static_cast<std::size_t>(i)] = true;
        return list_[i];
    }
    const QString& at(qsizetype i) const { return (*this)[i]; }
    bool contains(const QString& text) const
    {
        bool found = false;
        for (qsizetype i = 0; i < list_.size(); ++i)
            if (list_[i] == text)
                found = read_[static_cast<std::size_t>(i)] = true;
        return found;
    }
    QStringList mid(qsizetype pos, qsizetype len = -1) const
    {
        const qsizetype end = len < 0 ? list_.size() : std::min(list_.size(), pos + len);
        for (qsizetype i = pos; i < end; ++i)
            read_[static_cast<std::size_t>(i)] = true;
        return list_.mid(pos, len);
    }
    QString join(const QString& sep) const { return readAll(), list_.join(sep); }
    QString takeLast()
    {
        read_.pop_back();
        return list_.takeLast();
    }
    void clear()
    {
        list_.clear();
        read_.clear();
    }
    operator QStringList() const { return readAll(), list_; }
    bool operator==(const QStringList& other) const { return QStringList(*this) == other; }
    // Acknowledges them all without looking: for a test about something else that drives a
    // window through known messages.
    void acknowledge() const { readAll(); }

    QStringList unread() const
    {
        QStringList out;
        for (qsizetype i = 0; i < list_.size(); ++i)
            if (!read_[static_cast<std::size_t>(i)])
                out << list_[i];
        return out;
    }

private:
    static const QString& none()
    {
        static const QString empty;
        return empty;
    }
    void readAll() const { std::fill(read_.begin(), read_.end(), true); }
    QStringList list_;
    mutable std::vector<bool> read_;
};

struct ScriptedHooks : app::UiHooks {
    ShownMessages messages;
    QStringList questions;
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

    ScriptedHooks() = default;
    ScriptedHooks(const ScriptedHooks&) = delete;
    ScriptedHooks& operator=(const ScriptedHooks&) = delete;
    ~ScriptedHooks() override { expectAllRead(); }

    // Ready for the next test: the last one's messages checked, every queue and record emptied.
    void reset()
    {
        expectAllRead();
        questions.clear();
        okCancelPreselects.clear();
        yesNo.clear();
        okCancel.clear();
        saveAnswers.clear();
        onExec = nullptr;
        openFiles.clear();
        saveFiles.clear();
        proposedName.clear();
        revealed.clear();
        helpOpened.clear();
    }

    // Fails the running test on a message it never read; forgets them, so a later check (the
    // destructor) does not report the same message twice.
    void expectAllRead()
    {
        const QStringList unread = messages.unread();
        messages.clear();
        if (!unread.isEmpty() && !QTest::currentTestFailed() && QTest::currentTestFunction())
            unscripted(unread.join(QStringLiteral(" | ")));
    }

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
