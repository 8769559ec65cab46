/*
 * Builds the login dialog and the dialogs for changing a password and for creating a user; store
 * functions check each input and write the database, and every outcome is reported through
 * UiHooks::inform. TfrmLogin is meant to be reused: prepare must run with the database before each
 * showing, because it resets the fields, reads the users and either shows the form or starts the
 * auto-login timer. btnLoginClick then checks the password against that same user list and keeps
 * the login state that result() returns. The other two dialogs keep references to the database and
 * the login state they are given, so both must outlive the dialog.
 */
#include "app/login_dialog.h"

#include "pagehost/ui_hooks.h"
#include "store/database.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::app {

namespace {

// fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

QPixmap loginPicture()
{
    // The pixmap starts uninitialised; the gradient fill below covers all of it before the text is
    // drawn.
    QPixmap pm(360, 120);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 360, 120);
    g.setColorAt(0, QColor(38, 110, 190));
    g.setColorAt(1, QColor(89, 172, 255));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(20, 14, 320, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvex"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(22, 66, 320, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("学校排课系统"));
    return pm;
}

QLineEdit* passwordField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    // The object name lets the field be found by name with findChild.
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The default button `okText` and "取消" (which rejects), right-aligned.
QHBoxLayout* okCancelRow(QDialog* dialog, const QString& okText, QPushButton*& ok)
{
    ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

}  // namespace

// The dialog is frameless, with the picture flush at the top and the form in its own panel below
// it.
TfrmLogin::TfrmLogin(UiHooks& hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), hooks_(hooks)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("imgLogin"));
    img->setPixmap(loginPicture());
    layout->addWidget(img);

    pnlForm_ = new QWidget(this);
    pnlForm_->setObjectName(QStringLiteral("pnlLogin"));
    auto* form = new QFormLayout;
    cbbUser_ = new QComboBox(pnlForm_);
    cbbUser_->setObjectName(QStringLiteral("cbbUser"));
    edtPass_ = passwordField(pnlForm_, "edtPass");
    form->addRow(QStringLiteral("用户："), cbbUser_);
    form->addRow(QStringLiteral("密码："), edtPass_);
    // The login buttons are built inside pnlForm_ rather than with okCancelRow, so hiding the
    // panel for an auto-login also hides them.
    auto* btnLogin = new QPushButton(QStringLiteral("登录"), pnlForm_);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), pnlForm_);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    auto* panel = new QVBoxLayout(pnlForm_);
    panel->setContentsMargins(24, 12, 24, 16);
    panel->addLayout(form);
    panel->addLayout(buttons);
    layout->addWidget(pnlForm_);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    tmrAuto_ = new QTimer(this);
    tmrAuto_->setInterval(1000);
    // With a 1000 ms interval, the second tick accepts the dialog about two seconds after start;
    // prepare resets ticks_.
    connect(tmrAuto_, &QTimer::timeout, this, [this] {
        if (++ticks_ >= 2) {
            tmrAuto_->stop();
            accept();
        }
    });
}

bool TfrmLogin::prepare(store::Database& db)
{
    // Everything from an earlier showing is cleared and the timer stopped before the users are
    // read, so a reused dialog starts fresh.
    db_ = &db;
    cbbUser_->clear();
    edtPass_->clear();
    result_ = {};
    ticks_ = 0;
    tmrAuto_->stop();
    users_ = store::readUsers(db);
    for (const auto& u : users_)
        cbbUser_->addItem(q(u.username));
    // With no users, no entry is selected and the index is -1.
    cbbUser_->setCurrentIndex(users_.empty() ? -1 : 0);
    if (store::autoLoginDue(db, users_)) {
        // For an auto-login the first user's state is kept and the form is hidden, so adjustSize
        // shrinks the dialog to the picture.
        result_ = store::loginAs(users_, 0);
        pnlForm_->hide();
        adjustSize();
        tmrAuto_->start();
        return true;
    }
    pnlForm_->show();
    adjustSize();
    edtPass_->setFocus();
    return false;
}

void TfrmLogin::btnLoginClick()
{
    const int index = cbbUser_->currentIndex();
    store::LoginCheck check = store::LoginCheck::NoUser;
    try {
        // If prepare never ran, db_ is null and the check stays NoUser; an index of -1 is passed
        // to checkLogin unchanged.
        check = db_ ? store::checkLogin(*db_, users_, index, edtPass_->text().toStdString()) : check;
    } catch (const store::DbError&) {
        // A database error is reported as a wrong password.
        check = store::LoginCheck::WrongPassword;
    }
    // The typed password is cleared after every check, whether or not it passed.
    edtPass_->clear();
    if (check != store::LoginCheck::Ok) {
        hooks_.inform(this, q(store::loginMessage(check)));
        edtPass_->setFocus();
        return;
    }
    // The index is cast to size_t only after the check returned Ok.
    result_ = store::loginAs(users_, static_cast<size_t>(index));
    accept();
}

TfrmChangePassword::TfrmChangePassword(UiHooks& hooks, store::Database& db, const store::LoginState& who,
                                       QWidget* parent)
    : QDialog(parent), hooks_(hooks), db_(db), who_(who)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* form = new QFormLayout;
    edtOld_ = passwordField(this, "edtOldPass");
    edtNew_ = passwordField(this, "edtNewPass");
    edtNew2_ = passwordField(this, "edtNewPass2");
    form->addRow(QStringLiteral("原密码："), edtOld_);
    form->addRow(QStringLiteral("新密码："), edtNew_);
    form->addRow(QStringLiteral("再输一次新密码："), edtNew2_);
    auto* note = new QLabel(QStringLiteral("注：如果无密码，留空不填即可。"), this);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = okCancelRow(this, QStringLiteral("修改密码"), ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmChangePassword::btnOkClick);
}

void TfrmChangePassword::btnOkClick()
{
    store::PasswordChange r;
    try {
        r = store::changePassword(db_, who_, edtOld_->text().toStdString(), edtNew_->text().toStdString(),
                                  edtNew2_->text().toStdString());
    } catch (const std::exception& e) {
        // The exception text is decoded with the local 8-bit encoding, not UTF-8.
        hooks_.inform(this, QStringLiteral("修改密码时出错：") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // The message is shown for every result, success included, before the dialog picks which field
    // gets focus.
    hooks_.inform(this, q(store::passwordChangeMessage(r)));
    if (r == store::PasswordChange::WrongOld) {
        edtOld_->setFocus();
        return;
    }
    if (r == store::PasswordChange::Mismatch) {
        edtNew2_->setFocus();
        return;
    }
    // Any result other than WrongOld or Mismatch clears all three fields and accepts the dialog.
    edtOld_->clear();
    edtNew_->clear();
    edtNew2_->clear();
    accept();
}

TfrmNewUser::TfrmNewUser(UiHooks& hooks, store::Database& db, store::LoginState& who, QWidget* parent)
    : QDialog(parent), hooks_(hooks), db_(db), who_(who)
{
    setObjectName(QStringLiteral("frmNewUser"));
    setWindowTitle(QStringLiteral("新建用户"));
    auto* form = new QFormLayout;
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    // The name is capped at kTextColumnLength characters as it is typed.
    edtName_->setMaxLength(static_cast<int>(text::kTextColumnLength));
    edtPass_ = passwordField(this, "edtPass");
    edtPass2_ = passwordField(this, "edtPass2");
    form->addRow(QStringLiteral("用户名："), edtName_);
    form->addRow(QStringLiteral("密码："), edtPass_);
    form->addRow(QStringLiteral("再输一次密码："), edtPass2_);
    // Both radio buttons share this parent, so Qt makes them exclusive; operator is the default.
    auto* rbOperator = new QRadioButton(QStringLiteral("操作员"), this);
    rbOperator->setObjectName(QStringLiteral("rbOperator"));
    rbOperator->setChecked(true);
    rbViewer_ = new QRadioButton(QStringLiteral("浏览者"), this);
    rbViewer_->setObjectName(QStringLiteral("rbViewer"));
    auto* roles = new QHBoxLayout;
    roles->addWidget(rbOperator);
    roles->addWidget(rbViewer_);
    roles->addStretch();
    auto* note = new QLabel(QStringLiteral("注：如果不想设置密码，\n　　密码留空即可。"), this);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = okCancelRow(this, QStringLiteral("新建用户"), ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(roles);
    layout->addWidget(note);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmNewUser::btnOkClick);
}

void TfrmNewUser::btnOkClick()
{
    const std::string name = edtName_->text().toStdString();
    const std::string pass = edtPass_->text().toStdString();
    const store::NewUserCheck check = store::checkNewUser(name, pass, edtPass2_->text().toStdString());
    // The entries are checked before anything is written; EmptyName puts focus on the name, and
    // every other failure puts it on the repeated password.
    if (check != store::NewUserCheck::Ok) {
        hooks_.inform(this, q(store::newUserMessage(check)));
        (check == store::NewUserCheck::EmptyName ? edtName_ : edtPass2_)->setFocus();
        return;
    }
    try {
        // The role comes only from rbViewer_, so any other state creates an operator.
        store::createUser(db_, who_, name, pass, rbViewer_->isChecked() ? store::kViewer : store::kOperator);
    } catch (const std::exception& e) {
        hooks_.inform(this, QStringLiteral("新建用户时出错：") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // Fields are cleared only after createUser returned without an exception.
    edtName_->clear();
    edtPass_->clear();
    edtPass2_->clear();
    accept();
}

}  // namespace qv::app
