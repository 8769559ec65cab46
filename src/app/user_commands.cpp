// The user commands of the user label: switch user, change password, new user, delete user.
#include "main_window_impl.h"

#include "pagehost/qt_text.h"
#include "store/users.h"

namespace qv::app {

void TForm1::switchUser()
{
    // theUserNum counts stored users; with one user or none there is nobody to switch to.
    if (d->state.login.theUserNum <= 1) {
        d->hooks->inform(this, QStringLiteral("未发现有其它用户，无需切换。"));
        return;
    }
    login();
}

void TForm1::changePassword()
{
    // With no data file open, the command does nothing and shows no message.
    if (!d->file.isOpen())
        return;
    TfrmChangePassword dialog(*d->hooks, d->file.db(), d->state.login, this);
    d->hooks->exec(&dialog);
}

void TForm1::newUser()
{
    if (refuseViewer() || !d->file.isOpen())
        return;
    TfrmNewUser dialog(*d->hooks, d->file.db(), d->state.login, this);
    // The success message appears only when the dialog is accepted.
    if (d->hooks->exec(&dialog) == QDialog::Accepted)
        d->hooks->inform(this, q(store::newUserMessage(store::NewUserCheck::Ok)));
}

void TForm1::deleteUser()
{
    if (!d->file.isOpen())
        return;
    if (d->state.login.theUserNum < 2) {
        d->hooks->inform(this, QStringLiteral("这是唯一的用户，不能再删除了。"));
        return;
    }
    if (!d->hooks->askOkCancel(this, QStringLiteral("删除用户"), QStringLiteral("确认要删除该用户吗？")))
        return;
    // A DbError shows a message and returns, leaving the user label and the login unchanged.
    try {
        store::deleteUser(d->file.db(), d->state.login);
    } catch (const store::DbError&) {
        d->hooks->inform(this, QStringLiteral("删除用户时出错。"));
        return;
    }
    // The label is cleared because it still shows the deleted user.
    d->welcome.lblUser->clear();
    d->hooks->inform(this, QStringLiteral("删除完成，重新登录。"));
    // If no new login succeeds, QuitWithoutAsking is set before close() is called.
    if (!login()) {
        d->state.QuitWithoutAsking = true;
        close();
    }
}

}  // namespace qv::app
