#include "constraints/constraint_windows.h"

#include "app/page_host.h"
#include "constraints/heban_window.h"
#include "constraints/yupai_window.h"

namespace qv::constraints {

void installConstraintWindows(app::PageHost& host)
{
    auto* heban = new TFrmHeBan(host);
    host.setToolHandler(shell::Tool::MergedClasses, [heban] { heban->showGroups(); });
    auto* yupai = new TfrmYuPai(host, host.dialogParent());
    host.setToolHandler(shell::Tool::PrePlacement, [yupai] { yupai->open(); });
}

}  // namespace qv::constraints
