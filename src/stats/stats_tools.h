#pragma once
// The statistics windows as the program opens them: the welcome tools "工作量" and "基本数据",
// and the teacher pages' "任课统计表格".

namespace qv::app {
class PageHost;
}
namespace qv::teachers {
struct TeacherPage;
}

namespace qv::stats {

// The two welcome tools, and the teacher statistics offered to the teacher pages.
void installStatsTools(app::PageHost& host);

// "任课统计表格": the weekly workload sheet of the demands the teacher pages hold.
void exportTeacherStatistics(app::PageHost& host, const teachers::TeacherPage& page);

}  // namespace qv::stats
