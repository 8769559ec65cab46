#pragma once
// Every modal interaction of the program goes through one object, so that tests can answer
// message boxes, file dialogs and dialogs without a user.

#include <QString>

class QDialog;
class QWidget;

namespace qv::app {

enum class SaveAnswer { Save, NoSave, Cancel };
// The button Enter presses in a question.
enum class Preselect { Ok, Cancel };

class UiHooks {
public:
    virtual ~UiHooks() = default;
    virtual void inform(QWidget* parent, const QString& text);
    // Yes/No with No as the default.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text);
    // Enter answers "取消" unless the caller names "确定": most questions guard a delete or an
    // overwrite, where a stray Enter must not do it.
    virtual bool askOkCancel(QWidget* parent, const QString& title, const QString& text,
                             Preselect preselect = Preselect::Cancel);
    // The three-button box: "已修改过，是否保存？", with "取消" preselected.
    virtual SaveAnswer askSave(QWidget* parent);
    // Empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter);
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter);
    virtual int exec(QDialog* dialog);
    // Shows the folder of a file in the file manager, or says where it is when there is none.
    virtual void reveal(const QString& file);
    // Shows a page of the help folder in the program's help window.
    virtual void openHelp(const QString& file);
};

}  // namespace qv::app
