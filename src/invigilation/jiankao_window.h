#pragma once
// The plan window "排监考表": the grades with their exams and rooms, the grid of exams by rooms
// with its cell commands, the teachers with their duties, the automatic run, the save and the two
// sheets. The rules behind every command live in the invigilation core.

#include "invigilation/jiankao_run.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <set>
#include <tuple>

class QPushButton;

namespace qv::app {
class PageHost;
}

namespace qv::invigilation {

// The exams × rooms grid of every grade, painted: one block per grade that sits an exam.
class ExamGrid : public QWidget {
public:
    explicit ExamGrid(QWidget* parent);

    // Lays the blocks out again from the plan; cells marked "x" since the last rebuild show "xx".
    void rebuild(const Plan& plan, const School& school);
    // Repaints the cells' texts and colours without a new layout.
    void refresh();
    QRect cellRect(const Place& p) const;
    QString cellShown(const Place& p) const;
    const Place& selected() const { return selected_; }
    void select(const Place& p);
    void markedUnwatched(const Place& p);
    void setHighlight(int teacher);

    // The commands under the selected cell, by their texts.
    QPushButton* btnOtherTea;
    QPushButton* btnClear;
    QPushButton* btnNoPai;
    QPushButton* btnRestore;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Cell {
        QRect rect;
        Place place;  // room 0: a head or label cell
        QString text;
    };
    bool holdsTeacher(const Place& p) const;
    void placeCommands();

    const Plan* plan_ = nullptr;
    const School* school_ = nullptr;
    std::vector<Cell> cells_;
    std::set<std::tuple<int, int, int>> marked_;
    Place selected_{0, 0, 0};
    int highlight_ = 0;
    QWidget* commands_;
};

// The input box of a plan's name ("保存新建监考表", "重命名"): at most 50 characters; empty when
// cancelled.
QString askPlanName(app::PageHost& host, QWidget* parent, const QString& title, const QString& label,
                    const QString& prefill);

class TFrmJianKao_Add : public QDialog {
public:
    explicit TFrmJianKao_Add(app::PageHost& host);
    ~TFrmJianKao_Add() override;

    // Loads the plan (0: a new one) and shows the window until it is closed.
    void showPlan(int id, const QString& caption);
    const Plan& plan() const;
    // "保存"; false when nothing was saved.
    bool SaveJianKao();
    // "自动排监考" with a given seed.
    void AutoPai(uint32_t seed);

    // Closing asks about unsaved changes.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qv::invigilation
