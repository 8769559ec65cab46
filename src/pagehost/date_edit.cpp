/*
 * Reads the typed characters itself so that a whole date typed over the field lands in year, month
 * and day in turn. Digits go to QDateEdit, which moves on by itself once a section is full. A
 * separator moves to the next section only when that digit has not already done so.
 */
#include "pagehost/date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace qv::app {

DateEdit::DateEdit(QWidget* parent) : DateEdit(QDate::currentDate(), parent) {}

DateEdit::DateEdit(QDate date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool digit = text.size() == 1 && text[0].isDigit();
    const bool separator = text.size() == 1 && QStringLiteral("-/.").contains(text[0]);
    if (!digit && !separator) {
        advanced_ = false;
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typing over the whole text starts again at the year.
    if (lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text()) {
        setSelectedSection(YearSection);
        advanced_ = false;
    }
    // Example "2027-1-12": the fourth year digit moves to the month, so the "-" is dropped. The
    // "1" leaves the month open, so the next "-" moves to the day.
    if (separator) {
        if (!advanced_ && currentSectionIndex() + 1 < sectionCount())
            setSelectedSection(sectionAt(currentSectionIndex() + 1));
        advanced_ = false;
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    advanced_ = currentSection() != before;
}

}  // namespace qv::app
