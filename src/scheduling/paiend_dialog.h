#pragma once
// The result dialog "排课结果": the run's summary with select all and copy, and the three ways
// on: run again, close, open the timetable.

#include <QDialog>

#include <string>
#include <vector>

class QTextEdit;

namespace qv::scheduling {

class TfrmPaiend : public QDialog {
public:
    explicit TfrmPaiend(QWidget* parent);
    void setLines(const std::vector<std::string>& lines);
    QString text() const;

    enum class Choice { Close, RunAgain, OpenTimetable };
    Choice choice() const { return choice_; }
    void reset() { choice_ = Choice::Close; }

private:
    QTextEdit* redt1_ = nullptr;
    Choice choice_ = Choice::Close;
};

}  // namespace qv::scheduling
