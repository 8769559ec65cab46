#pragma once
// "发布网页课表": asks for the folder and the term dates, publishes the stored timetable there
// (exporting::publishSite) and offers to open the site's index.html.

#include <QString>

class QWidget;

namespace qv::store {
class Database;
}
namespace qv::app {
class UiHooks;
}

namespace qv::exporting {

// Publishes what the data file holds (saved edits only; a temporary timetable's dated changes
// enter the calendars). `dataFile` names the school on the index page and proposes the folder
// beside it; `hooks` answers the messages in tests. Says so and returns when there is no
// timetable.
void runPublishDialog(QWidget* parent, store::Database& db, app::UiHooks& hooks, const QString& dataFile);

}  // namespace qv::exporting
