#pragma once
// A date field that takes a whole date typed over it: "2027-01-12", "2027-1-12", "2027/1/2" or
// "20270112" typed over the selected text give that date. The plain QDateEdit keeps typing in
// the section the cursor is in and reads a separator after a full section as "skip the next one".

#include <QDateEdit>

namespace qv::app {

class DateEdit : public QDateEdit {
public:
    explicit DateEdit(QWidget* parent = nullptr);
    DateEdit(QDate date, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool advanced_ = false;  // the last digit filled its section and moved on to the next
};

}  // namespace qv::app
