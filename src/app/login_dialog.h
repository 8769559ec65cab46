#pragma once
// The borderless login dialog and the two user dialogs of the welcome page's user menu.

#include "store/users.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTimer;
class QWidget;

namespace qv::store {
class Database;
}

namespace qv::app {

class UiHooks;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(UiHooks& hooks, QWidget* parent = nullptr);

    // Reads the users; true when the sole default user logs in without asking, in which case
    // the dialog shows only its picture and ends with OK on the second tick of its timer.
    bool prepare(store::Database& db);
    const store::LoginState& result() const { return result_; }

    void btnLoginClick();

private:
    UiHooks& hooks_;
    store::Database* db_ = nullptr;
    std::vector<store::UserEntry> users_;
    store::LoginState result_;
    QWidget* pnlForm_;
    QComboBox* cbbUser_;
    QLineEdit* edtPass_;
    QTimer* tmrAuto_;
    int ticks_ = 0;
};

class TfrmChangePassword : public QDialog {
    Q_OBJECT
public:
    TfrmChangePassword(UiHooks& hooks, store::Database& db, const store::LoginState& who, QWidget* parent = nullptr);
    void btnOkClick();

private:
    UiHooks& hooks_;
    store::Database& db_;
    const store::LoginState& who_;
    QLineEdit* edtOld_;
    QLineEdit* edtNew_;
    QLineEdit* edtNew2_;
};

class TfrmNewUser : public QDialog {
    Q_OBJECT
public:
    TfrmNewUser(UiHooks& hooks, store::Database& db, store::LoginState& who, QWidget* parent = nullptr);
    void btnOkClick();

private:
    UiHooks& hooks_;
    store::Database& db_;
    store::LoginState& who_;
    QLineEdit* edtName_;
    QLineEdit* edtPass_;
    QLineEdit* edtPass2_;
    QRadioButton* rbViewer_;
};

}  // namespace qv::app
