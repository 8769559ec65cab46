/*
 * Registers the merged-class and pre-placement windows as tool handlers and puts the preset
 * editors into the host's page services.
 */
#include "constraints/constraint_windows.h"

#include "constraints/combined_window.h"
#include "constraints/heban_window.h"
#include "constraints/teshu_window.h"
#include "constraints/yupai_window.h"
#include "pagehost/page_host.h"

#include <QPointer>

#include <memory>

namespace qv::constraints {

void installConstraintWindows(app::PageHost& host)
{
    // Both tool windows are made once here and reused by each later click of their tool.
    auto* heban = new TFrmHeBan(host);
    host.setToolHandler(shell::Tool::MergedClasses, [heban] { heban->showGroups(); });
    auto* yupai = new TfrmYuPai(host, host.dialogParent());
    host.setToolHandler(shell::Tool::PrePlacement, [yupai] { yupai->open(); });

    app::PageServices& s = host.services();
    s.editSubjectMarks = [](app::PageHost& h, QWidget* parent, SubjectChoice& choice,
                            const std::vector<basedata::SubjectClass>& classes,
                            const std::vector<std::pair<int, std::string>>& grades) {
        // The subject and teacher editors are made on the stack for each call and are gone when it
        // returns.
        TfrmTeshu editor(h, parent);
        return editor.editSubjects(choice, classes, grades);
    };
    s.editTeacherMarks = [](app::PageHost& h, QWidget* parent, TeacherChoice& choice) {
        TfrmTeshu editor(h, parent);
        return editor.editTeachers(choice);
    };
    // One combined editor for the program, made when first asked for.
    auto combined = std::make_shared<QPointer<TfrmSelKeTeshu>>();
    s.editCombinedMarks = [combined](app::PageHost& h, std::function<void()> saved) {
        if (!*combined)
            *combined = new TfrmSelKeTeshu(h, h.dialogParent());
        (*combined)->open(std::move(saved));
    };
}

}  // namespace qv::constraints
