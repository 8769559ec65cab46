/*
 * Builds the two export windows for timetables and the distribution export. showTimetableExport
 * lets the user tick classes, teachers and rooms in CheckList widgets and set fonts, shape, paper
 * and texts. It then builds a workbook with timetableWorkbook under a cancellable progress bar and
 * hands it to deliver. showWholeExport does the same for the whole-school sheet with object and
 * subject lists, and may rebuild with short names on A3 when cells overflow. Both read
 * PrintSettings first and, after the modal exec, write back the font, paper and header fields to
 * the data file, or for a viewer login to a session-only copy.
 */
#include "export/timetable_dialogs.h"

#include "basedata/rooms_groups.h"
#include "export/timetable_export.h"
#include "pagehost/page_host.h"
#include "pagehost/print_output.h"
#include "pagehost/qt_text.h"
#include "pagehost/ui_hooks.h"
#include "pagehost/workbook_output.h"
#include "sheets/launcher.h"
#include "sheets/sheet_error.h"
#include "sheets/text_fit.h"
#include "sheets/xlsx_writer.h"
#include "shell/app_state.h"
#include "store/datafile.h"
#include "text/dates.h"
#include "text/pinyin.h"
#include "views/distribution.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace qv::exporting {

using app::q;
using app::s8;
using app::saveWorkbook;
using app::timetableExportDone;

namespace {

// The first installed font whose name begins with "楷体"; empty when there is none.
std::string installedKaiti()
{
    // Scans families in QFontDatabase's order and returns the first match as UTF-8.
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(QStringLiteral("楷体")))
            return s8(family);
    return {};
}

// A viewer's settings live for the session only.
std::optional<PrintSettings>& viewerSettings()
{
    // A function-local static: one copy for the process, empty until a viewer first saves.
    static std::optional<PrintSettings> kept;
    return kept;
}

PrintSettings readSettings(app::PageHost& host)
{
    // A viewer reads the session copy once one exists, otherwise the stored settings like any
    // login. A load error gives default-constructed settings.
    if (host.state().login.isViewer() && viewerSettings())
        return *viewerSettings();
    try {
        return loadPrintSettings(host.dataFile().db());
    } catch (const std::exception&) {
        return {};
    }
}

void writeSettings(app::PageHost& host, const PrintSettings& s)
{
    // Viewers never write to the data file. Other logins save there, and a failure is reported
    // after the window has closed.
    if (host.state().login.isViewer()) {
        viewerSettings() = s;
        return;
    }
    try {
        savePrintSettings(host.dataFile().db(), s);
    } catch (const std::exception& e) {
        host.hooks().inform(host.dialogParent(), q(e.what()));
    }
}

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A check list with "全校"/"全部" in row 0, its count label and its finder.
class CheckList : public QWidget {
public:
    // Row 0 is the all-row added here, so later addRow calls append item rows from row 1. Every
    // row keeps its id in Qt::UserRole, with 0 for the all-row.
    CheckList(QWidget* parent, const char* listName, const QString& allCaption, QString countFormat,
              QString noneText)
        : QWidget(parent), format_(std::move(countFormat)), none_(std::move(noneText))
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        label_ = new QLabel(this);
        v->addWidget(label_);
        list_ = named(new QListWidget(this), listName);
        v->addWidget(list_, 1);
        auto* finder = new QHBoxLayout;
        edit_ = new QLineEdit(this);
        auto* find = new QPushButton(QStringLiteral("查找"), this);
        find->setAutoDefault(false);
        finder->addWidget(edit_, 1);
        finder->addWidget(find);
        v->addLayout(finder);
        addRow(allCaption, 0);
        connect(find, &QPushButton::clicked, this, [this] { findNext(); });
        connect(edit_, &QLineEdit::returnPressed, this, [this] { findNext(); });
        // Every tick, by the user or by code, goes through changed(), which keeps row 0 and the
        // item rows in agreement.
        connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { changed(item); });
        updateLabel();
    }

    void addRow(const QString& name, int id)
    {
        auto* item = new QListWidgetItem(name, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, id);
    }
    // Scans from row 1, so the all-row's id 0 is never matched. Every row with the id is set and
    // scrolled to; an unknown id does nothing. Each state change re-enters changed(), which
    // updates row 0 and the label.
    void setTicked(int id, bool on)
    {
        for (int r = 1; r < list_->count(); ++r)
            if (list_->item(r)->data(Qt::UserRole).toInt() == id) {
                list_->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                list_->scrollToItem(list_->item(r));
            }
    }
    // Acts on row 0 only and relies on changed() to carry its state to the item rows.
    void setAll(bool on) { list_->item(0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    // Ids of checked item rows in list order; the all-row is never included.
    std::vector<int> ticked() const
    {
        std::vector<int> ids;
        for (int r = 1; r < list_->count(); ++r)
            if (list_->item(r)->checkState() == Qt::Checked)
                ids.push_back(list_->item(r)->data(Qt::UserRole).toInt());
        return ids;
    }
    QListWidget* list() const { return list_; }

private:
    void changed(QListWidgetItem* item)
    {
        // changed() sets check states itself, which emit itemChanged again. busy_ makes those
        // nested calls return at once, so row 0 and the item rows do not re-trigger each other.
        if (busy_)
            return;
        busy_ = true;
        if (list_->row(item) == 0) {
            for (int r = 1; r < list_->count(); ++r)
                list_->item(r)->setCheckState(item->checkState());
        } else {
            // With no item rows the all-row is unticked; otherwise it is ticked only when every
            // item row is.
            bool all = list_->count() > 1;
            for (int r = 1; r < list_->count() && all; ++r)
                all = list_->item(r)->checkState() == Qt::Checked;
            list_->item(0)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
        }
        busy_ = false;
        // Called once after the nested changes, so the label counts the final ticks.
        updateLabel();
    }
    void updateLabel()
    {
        const auto n = ticked().size();
        // No ticks show the none text; otherwise the count replaces %1 in the format.
        label_->setText(n == 0 ? none_ : format_.arg(n));
    }
    // The next row after the selected one (row 0 excluded), wrapping once.
    void findNext()
    {
        // Works in item-row numbers (list row minus 1), so text::findRow never sees the all-row.
        // With the all-row or nothing selected, the search starts from -1.
        const int rows = list_->count() - 1;
        const int selected = list_->currentRow() >= 1 ? list_->currentRow() - 1 : -1;
        const int hit = text::findRow(
            rows, [this](int r) { return s8(list_->item(r + 1)->text()); }, s8(edit_->text()), selected);
        if (hit < 0)
            return;
        list_->setCurrentRow(hit + 1);
        list_->scrollToItem(list_->item(hit + 1));
    }

    QString format_, none_;
    QLabel* label_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* edit_ = nullptr;
    bool busy_ = false;
};

QString fontCaption(const std::string& name, double size, const char* between, const char* after)
{
    // The size is printed as QString::number gives it, e.g. ("Kai", 12, ",", "号") gives Kai,12号.
    return q(name) + QString::fromUtf8(between) + QString::number(size) + QString::fromUtf8(after);
}

// Picks a font through the hooks, so tests can answer it.
bool pickFont(app::PageHost& host, QWidget* parent, std::string& name, double& size)
{
    // The double size is truncated to whole points for the dialog. A picked font without a point
    // size (pointSize() of -1) keeps the old size.
    QFontDialog dialog(QFont(q(name), static_cast<int>(size)), parent);
    if (host.hooks().exec(&dialog) != QDialog::Accepted)
        return false;
    name = s8(dialog.selectedFont().family());
    size = dialog.selectedFont().pointSize() > 0 ? dialog.selectedFont().pointSize() : size;
    return true;
}

// A font's caption and its "设置字体" button, which picks the font and refreshes the caption.
struct FontRow {
    QLabel* caption;
    QPushButton* button;
};
FontRow fontRow(app::PageHost& host, QDialog& dlg, std::string& font, double& size, const char* between,
                const char* after, const char* buttonName)
{
    auto* caption = new QLabel(fontCaption(font, size, between, after), &dlg);
    auto* button = named(new QPushButton(QStringLiteral("设置字体"), &dlg), buttonName);
    // font and size are captured by reference into the caller's options, which must outlive the
    // dialog. between and after are kept as raw pointers, so they must point to lasting text such
    // as literals.
    QObject::connect(button, &QPushButton::clicked, &dlg, [&host, &dlg, &font, &size, caption, between, after] {
        if (pickFont(host, &dlg, font, size))
            caption->setText(fontCaption(font, size, between, after));
    });
    return {caption, button};
}

// A menu of teacher or subject groups that tick their members in a list.
void addGroupEntries(QMenu* menu, app::PageHost& host, basedata::GroupKind kind, CheckList* list)
{
    std::vector<basedata::Named> groups;
    try {
        // A failed group load leaves the menu without group entries but still usable.
        groups = basedata::loadGroups(host.dataFile().db(), kind);
    } catch (const std::exception&) {
    }
    for (const auto& g : groups) {
        const int zid = g.id;
        // Each action clears the list, then ticks the group's members by id. Member ids absent
        // from the list are skipped by setTicked, and a load error leaves the list cleared.
        menu->addAction(QStringLiteral("\"") + q(g.name) + QStringLiteral("\"成员"), list, [&host, kind, zid, list] {
            list->setAll(false);
            try {
                for (const auto& member : basedata::loadMembers(host.dataFile().db(), kind, zid))
                    list->setTicked(member.id, true);
            } catch (const std::exception&) {
            }
        });
    }
}

void addAllNone(QMenu* menu, CheckList* list)
{
    menu->addSeparator();
    menu->addAction(QStringLiteral("全选"), list, [list] { list->setAll(true); });
    menu->addAction(QStringLiteral("不选"), list, [list] { list->setAll(false); });
}

// Base of both windows: closing during a run cancels it instead.
class ExportWindow : public QDialog {
public:
    explicit ExportWindow(app::PageHost& host) : QDialog(host.dialogParent())
    {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
        // F1 opens the export help topic in either window.
        connect(f1, &QShortcut::activated, this, [&host] { host.showHelp("export"); });
    }
    // running is set while a workbook is being built; cancel is read by the progress callback.
    bool running = false, cancel = false;

protected:
    // Closing during a run only raises cancel and keeps the window; the progress callback returns
    // false from then on.
    void closeEvent(QCloseEvent* e) override
    {
        if (running) {
            cancel = true;
            e->ignore();
            return;
        }
        QDialog::closeEvent(e);
    }

public:
    // Esc and the close/cancel button arrive here, so they follow the same rule as closing the
    // window.
    void reject() override
    {
        if (running) {
            cancel = true;
            return;
        }
        QDialog::reject();
    }
};

// Writes the finished workbook: printed straight away, or offered to the user.
// What the dialog's buttons do with the workbook: "导出为电子表格", "直接打印", "导出PDF", "打印预览".
enum class Delivery { Sheet, Print, Pdf, Preview };

// Sheet, Pdf and Preview go straight to the page-host helpers. Print first writes an .xlsx file,
// then tries to print it.
void deliver(app::PageHost& host, QWidget* parent, const sheets::Workbook& book, const std::string& prefix,
             Delivery how, const app::ExportDone& done = timetableExportDone())
{
    if (how == Delivery::Sheet) {
        saveWorkbook(host, book, prefix, done);
        return;
    }
    if (how == Delivery::Pdf) {
        app::savePdf(host, parent, book, prefix);
        return;
    }
    if (how == Delivery::Preview) {
        app::showPrintPreview(host, parent, book);
        return;
    }
    std::string path;
    try {
        // A write error is reported, and nothing is printed or previewed.
        path = sheets::writeExport(book, prefix + ".xlsx");
    } catch (const std::exception& e) {
        host.hooks().inform(parent, q(sheets::errorText(e)));
        return;
    }
    // With a sheets directory override the file is only saved and its path reported. Otherwise
    // printing is tried, and if it fails the preview drawn here is shown.
    if (!sheets::sheetsDirOverride().empty())
        host.hooks().inform(parent, QStringLiteral("课程表已保存在：") + q(path));
    else if (sheets::printWorkbook(path))
        host.hooks().inform(parent, QStringLiteral("课程表已送往默认打印机。\n（") + q(path) + QStringLiteral("）"));
    else
        app::showPrintPreview(host, parent, book);  // no spreadsheet program: the pages drawn here, printed from there
}

}  // namespace

void showTimetableExport(app::PageHost& host, const engine::TimetableModel& m, const ExportPreselect& pre)
{
    // shownGrids picks the grids every export reads. If public times fail to load, periods
    // 0..periodsPerDay all get no time.
    const engine::LessonGrids& g = views::shownGrids(m);
    PublicTimes pt;
    try {
        pt = loadPublicTimes(host.dataFile().db(), m.periodsPerDay());
    } catch (const std::exception&) {
        pt.assign(static_cast<size_t>(m.periodsPerDay() + 1), std::nullopt);
    }
    PrintSettings settings = readSettings(host);
    TableOptions o = tableOptions(settings, m, pt, installedKaiti(), dates::today());
    // The shape asked for by the caller overrides the one derived from settings.
    o.shape = pre.periodRows ? GridShape::PeriodRows : GridShape::DayRows;

    ExportWindow dlg(host);
    dlg.setObjectName(QStringLiteral("TFrmPrintKb"));
    dlg.setWindowTitle(QStringLiteral("导出、打印课程表"));
    auto* root = new QVBoxLayout(&dlg);
    auto* lists = new QHBoxLayout;
    auto* lvSelBan = new CheckList(&dlg, "lvSelBan", QStringLiteral("全校"), QStringLiteral("班级表(已选择%1班)"),
                                   QStringLiteral("班级表(未选择)"));
    // Classes come from allTargets. Teachers are numbered 1..TeaOldNum, and rooms
    // 1..Rooms.size()-1, skipping entry 0.
    for (auto t : allTargets(m, TimetableKind::Class))
        lvSelBan->addRow(q(views::nameOf(m.BanName, t.id)), t.id);
    auto* teaBox = new QVBoxLayout;
    auto* lvSelTea = new CheckList(&dlg, "lvSelTea", QStringLiteral("全部"), QStringLiteral("教师表(已选择%1人)"),
                                   QStringLiteral("教师表(未选择)"));
    for (int t = 1; t <= m.TeaOldNum; ++t)
        lvSelTea->addRow(q(views::nameOf(m.TeaName, t)), t);
    auto* btnSelTea = named(new QToolButton(&dlg), "btnSelTea");
    btnSelTea->setText(QStringLiteral("分组选择◢"));
    btnSelTea->setPopupMode(QToolButton::InstantPopup);
    auto* teaMenu = new QMenu(btnSelTea);
    addGroupEntries(teaMenu, host, basedata::GroupKind::Teacher, lvSelTea);
    addAllNone(teaMenu, lvSelTea);
    btnSelTea->setMenu(teaMenu);
    teaBox->addWidget(lvSelTea, 1);
    teaBox->addWidget(btnSelTea);
    auto* lvSelRoom = new CheckList(&dlg, "lvSelRoom", QStringLiteral("全部"), QStringLiteral("场室表(已选择%1个)"),
                                    QStringLiteral("场室表(未选择)"));
    for (size_t r = 1; r < m.Rooms.size(); ++r)
        lvSelRoom->addRow(q(m.Rooms[r].roomname), static_cast<int>(r));
    lists->addWidget(lvSelBan, 1);
    lists->addLayout(teaBox, 1);
    lists->addWidget(lvSelRoom, 1);
    root->addLayout(lists, 1);
    // The preselection is applied only after all rows exist, since setTicked finds rows by id.
    for (int c : pre.classes)
        lvSelBan->setTicked(c, true);
    for (int t : pre.teachers)
        lvSelTea->setTicked(t, true);
    for (int r : pre.rooms)
        lvSelRoom->setTicked(r, true);

    auto* grid = new QGridLayout;
    auto* chkFont1 = named(new QCheckBox(QStringLiteral("显示科目"), &dlg), "chkFont1");
    auto* chkFont2 = named(new QCheckBox(QStringLiteral("显示教师（班级）"), &dlg), "chkFont2");
    chkFont1->setChecked(true);
    chkFont2->setChecked(true);
    // The font rows bind to the fields of `o`, so a picked font lands both in the build options
    // and in the settings saved at the end.
    const FontRow font1 = fontRow(host, dlg, o.subjectFont, o.subjectSize, "，", "", "btnFont1");
    const FontRow font2 = fontRow(host, dlg, o.otherFont, o.otherSize, "，", "", "btnFont2");
    QLabel* lblFont1 = named(font1.caption, "lblFont1");
    QLabel* lblFont2 = named(font2.caption, "lblFont2");
    QPushButton* btnFont1 = font1.button;
    QPushButton* btnFont2 = font2.button;
    grid->addWidget(chkFont1, 0, 0);
    grid->addWidget(lblFont1, 0, 1);
    grid->addWidget(btnFont1, 0, 2);
    grid->addWidget(chkFont2, 1, 0);
    grid->addWidget(lblFont2, 1, 1);
    grid->addWidget(btnFont2, 1, 2);
    auto* chkPrTime = named(new QCheckBox(QStringLiteral("起止时间"), &dlg), "chkPrTime");
    chkPrTime->setChecked(o.showTimes);
    auto* chkTeaJie = named(new QCheckBox(QStringLiteral("教师节数"), &dlg), "chkTeaJie");
    grid->addWidget(chkPrTime, 2, 0);
    grid->addWidget(chkTeaJie, 2, 1);
    auto* btnGdType1 = named(new QRadioButton(QStringLiteral("课程表格式：每日一行"), &dlg), "btnGdType1");
    auto* btnGdType2 = named(new QRadioButton(QStringLiteral("课程表格式：每节一行"), &dlg), "btnGdType2");
    (o.shape == GridShape::DayRows ? btnGdType1 : btnGdType2)->setChecked(true);
    grid->addWidget(btnGdType1, 3, 0);
    grid->addWidget(btnGdType2, 3, 1);
    auto* paperRow = new QHBoxLayout;
    auto* paperGroup = new QButtonGroup(&dlg);
    const auto& list = papers();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* b = new QToolButton(&dlg);
        b->setObjectName(QStringLiteral("btnPaper%1").arg(i + 1));
        b->setText(q(list[i].code));
        b->setToolTip(q(list[i].hint));
        b->setCheckable(true);
        // A saved paper that matches no code leaves every button unchecked. run and the save then
        // fall back to the first paper through max(checkedId, 0), as checkedId gives -1.
        b->setChecked(o.paper == list[i].code);
        paperGroup->addButton(b, static_cast<int>(i));
        paperRow->addWidget(b);
    }
    paperRow->addStretch();
    grid->addLayout(paperRow, 4, 0, 1, 3);
    auto* edtTimeHead = named(new QLineEdit(q(o.subtitle), &dlg), "edtTimeHead");
    auto* edtBottomText = named(new QLineEdit(q(o.bottomText), &dlg), "edtBottomText");
    grid->addWidget(new QLabel(QStringLiteral("副标题"), &dlg), 5, 0);
    grid->addWidget(edtTimeHead, 5, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("表下说明"), &dlg), 6, 0);
    grid->addWidget(edtBottomText, 6, 1, 1, 2);
    root->addLayout(grid);

    auto* progress = new QWidget(&dlg);
    auto* pv = new QVBoxLayout(progress);
    pv->addWidget(new QLabel(QStringLiteral("正在生成课程表，请稍候……"), progress));
    auto* bar = named(new QProgressBar(progress), "progress");
    pv->addWidget(bar);
    progress->hide();
    root->addWidget(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOutExcel = named(new QPushButton(QStringLiteral("导出为电子表格"), &dlg), "btnOutExcel");
    auto* btnPdf = named(new QPushButton(QStringLiteral("导出PDF"), &dlg), "btnPdf");
    auto* btnPreview = named(new QPushButton(QStringLiteral("打印预览"), &dlg), "btnPreview");
    auto* btnPr = named(new QPushButton(QStringLiteral("直接打印"), &dlg), "btnPr");
    auto* btnCancel = named(new QPushButton(QStringLiteral("关闭"), &dlg), "btnCancel");
    for (auto* b : {btnOutExcel, btnPdf, btnPreview, btnPr, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    QObject::connect(btnCancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.reject(); });

    // Gathers targets in class, teacher, room order. With nothing ticked it asks for a choice and
    // builds nothing.
    auto run = [&](Delivery how) {
        std::vector<TableTarget> targets;
        for (int c : lvSelBan->ticked())
            targets.push_back({TimetableKind::Class, c});
        for (int t : lvSelTea->ticked())
            targets.push_back({TimetableKind::Teacher, t});
        for (int r : lvSelRoom->ticked())
            targets.push_back({TimetableKind::Room, r});
        if (targets.empty()) {
            host.hooks().inform(&dlg, q(kSelectOne));
            return;
        }
        // The widgets are read into `o` on each run, so changes made between runs take effect.
        o.showSubject = chkFont1->isChecked();
        o.showOther = chkFont2->isChecked();
        o.showTimes = chkPrTime->isChecked();
        o.teacherCounts = chkTeaJie->isChecked();
        o.shape = btnGdType1->isChecked() ? GridShape::DayRows : GridShape::PeriodRows;
        o.paper = list[static_cast<size_t>(std::max(paperGroup->checkedId(), 0))].code;
        o.subtitle = s8(edtTimeHead->text());
        o.bottomText = s8(edtBottomText->text());
        dlg.running = true;
        // cancel is cleared before each run, so an earlier cancel does not end this one.
        dlg.cancel = false;
        for (auto* b : {btnOutExcel, btnPdf, btnPreview, btnPr})
            b->setEnabled(false);
        btnOutExcel->setText(QStringLiteral("正在导出..."));
        btnCancel->setText(QStringLiteral("取消"));
        bar->setRange(0, static_cast<int>(targets.size()));
        bar->setValue(0);
        progress->show();
        // The bar counts finished targets out of targets.size(). processEvents lets Cancel and
        // close arrive, and the callback returns false once either has raised cancel.
        auto book = timetableWorkbook(m, g, pt, o, targets, [&](size_t done) {
            bar->setValue(static_cast<int>(done));
            QApplication::processEvents();
            return !dlg.cancel;
        });
        dlg.running = false;
        progress->hide();
        for (auto* b : {btnOutExcel, btnPdf, btnPreview, btnPr})
            b->setEnabled(true);
        btnOutExcel->setText(QStringLiteral("导出为电子表格"));
        btnCancel->setText(QStringLiteral("关闭"));
        // An empty result is reported as cancelled; the buttons have already been restored.
        if (!book) {
            host.hooks().inform(&dlg, q(kCancelled));
            return;
        }
        deliver(host, &dlg, *book, "课程表", how);
    };
    QObject::connect(btnOutExcel, &QPushButton::clicked, &dlg, [&] { run(Delivery::Sheet); });
    QObject::connect(btnPdf, &QPushButton::clicked, &dlg, [&] { run(Delivery::Pdf); });
    QObject::connect(btnPreview, &QPushButton::clicked, &dlg, [&] { run(Delivery::Preview); });
    QObject::connect(btnPr, &QPushButton::clicked, &dlg, [&] { run(Delivery::Print); });
    // Modal; runs may repeat until the window closes, and only then are the settings saved.
    host.hooks().exec(&dlg);

    // Sizes are stored whole, so a 10.5 point pick is saved as 10. Settings are written whether or
    // not anything was exported.
    settings.fontName1 = o.subjectFont;
    settings.fontSize1 = static_cast<int>(o.subjectSize);
    settings.fontName2 = o.otherFont;
    settings.fontSize2 = static_cast<int>(o.otherSize);
    settings.paper = list[static_cast<size_t>(std::max(paperGroup->checkedId(), 0))].code;
    settings.timeHead = s8(edtTimeHead->text());
    settings.bottomText = s8(edtBottomText->text());
    writeSettings(host, settings);
}

void showWholeExport(app::PageHost& host, const engine::TimetableModel& m, bool teachers,
                     const views::Highlights* highlights)
{
    const engine::LessonGrids& g = views::shownGrids(m);
    PublicTimes pt;
    try {
        pt = loadPublicTimes(host.dataFile().db(), m.periodsPerDay());
    } catch (const std::exception&) {
        pt.assign(static_cast<size_t>(m.periodsPerDay() + 1), std::nullopt);
    }
    PrintSettings settings = readSettings(host);
    // The whole-school options come from their own settings fields, kept apart from the
    // single-timetable ones.
    WholeOptions o = wholeOptions(settings, installedKaiti(), dates::today());
    o.teachers = teachers;

    ExportWindow dlg(host);
    dlg.setObjectName(QStringLiteral("TFrmPrintKbAll"));
    dlg.setWindowTitle(QStringLiteral("导出，打印"));
    auto* root = new QVBoxLayout(&dlg);
    auto* lists = new QHBoxLayout;
    auto* lvSel = new CheckList(&dlg, "lvSel", teachers ? QStringLiteral("　教师：") : QStringLiteral("　班级："),
                                teachers ? QStringLiteral("已选择%1人") : QStringLiteral("已选择%1班"),
                                QStringLiteral("未选择"));
    const auto kind = teachers ? TimetableKind::Teacher : TimetableKind::Class;
    for (auto t : allTargets(m, kind))
        lvSel->addRow(q(teachers ? views::nameOf(m.TeaName, t.id) : views::nameOf(m.BanName, t.id)), t.id);
    // Every object starts ticked by way of the all-row.
    lvSel->setAll(true);
    auto* selBtn = named(new QToolButton(&dlg), "btnSel");
    selBtn->setText(QStringLiteral("选择◢"));
    selBtn->setPopupMode(QToolButton::InstantPopup);
    auto* selMenu = new QMenu(selBtn);
    if (teachers) {
        addGroupEntries(selMenu, host, basedata::GroupKind::Teacher, lvSel);
    } else {
        // Classes get one menu entry per grade, from index 1 of JiName, skipping grades without
        // classes. The lambda holds its own copy of the grade's class ids, clears the list and
        // ticks them.
        for (size_t grade = 1; grade < m.JiName.size(); ++grade) {
            const auto& members = m.classesOfGrade(static_cast<int>(grade));
            if (members.empty())
                continue;
            selMenu->addAction(q(m.JiName[grade]), lvSel, [lvSel, members] {
                lvSel->setAll(false);
                for (int c : members)
                    lvSel->setTicked(c, true);
            });
        }
    }
    addAllNone(selMenu, lvSel);
    selBtn->setMenu(selMenu);
    auto* objBox = new QVBoxLayout;
    objBox->addWidget(lvSel, 1);
    objBox->addWidget(selBtn);
    auto* lvSelKe = new CheckList(&dlg, "lvSelKe", QStringLiteral("　科目："), QStringLiteral("已选择%1科"),
                                  QStringLiteral("未选择"));
    for (int k = 1; k <= m.KemuOldNum; ++k)
        lvSelKe->addRow(q(views::nameOf(m.KemuName, k)), k);
    lvSelKe->setAll(true);
    auto* keBtn = named(new QToolButton(&dlg), "btnSelKe");
    keBtn->setText(QStringLiteral("选择◢"));
    keBtn->setPopupMode(QToolButton::InstantPopup);
    auto* keMenu = new QMenu(keBtn);
    addGroupEntries(keMenu, host, basedata::GroupKind::Subject, lvSelKe);
    // With no highlights every subject counts as not highlighted, so the first entry ticks none
    // and the second ticks all.
    auto byHighlight = [&m, highlights, lvSelKe](bool wanted) {
        lvSelKe->setAll(false);
        for (int k = 1; k <= m.KemuOldNum; ++k)
            if ((highlights && highlights->subject(k) != 0) == wanted)
                lvSelKe->setTicked(k, true);
    };
    keMenu->addAction(QStringLiteral("突出显示的科目"), lvSelKe, [byHighlight] { byHighlight(true); });
    keMenu->addAction(QStringLiteral("未突出显示的科目"), lvSelKe, [byHighlight] { byHighlight(false); });
    addAllNone(keMenu, lvSelKe);
    keBtn->setMenu(keMenu);
    auto* keBox = new QVBoxLayout;
    keBox->addWidget(lvSelKe, 1);
    keBox->addWidget(keBtn);
    lists->addLayout(objBox, 1);
    lists->addLayout(keBox, 1);
    root->addLayout(lists, 1);

    auto* grid = new QGridLayout;
    auto* shapeGroup = new QButtonGroup(&dlg);
    // Button ids 1 to 3 are cast straight to WholeShape in run, so their order must follow that
    // enum's values.
    const char* shapes[] = {"格式一：对象为行", "格式二：对象为列", "格式三：逐个小表"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(shapes[i]), &dlg);
        b->setObjectName(QStringLiteral("btnGdType%1").arg(i + 1));
        b->setChecked(i == 0);
        shapeGroup->addButton(b, i + 1);
        grid->addWidget(b, 0, i);
    }
    // Each row has its own button group, so the full/short choices of the two names are
    // independent. The radios are returned so the overflow fallback can set them.
    auto nameRow = [&](int row, const char* name, const char* text, bool full) {
        auto* chk = new QCheckBox(QString::fromUtf8(text), &dlg);
        chk->setObjectName(QString::fromLatin1(name));
        chk->setChecked(true);
        auto* rbAll = new QRadioButton(QStringLiteral("全称"), &dlg);
        auto* rbJian = new QRadioButton(QStringLiteral("简称"), &dlg);
        auto* group = new QButtonGroup(&dlg);
        group->addButton(rbAll);
        group->addButton(rbJian);
        (full ? rbAll : rbJian)->setChecked(true);
        grid->addWidget(chk, row, 0);
        grid->addWidget(rbAll, row, 1);
        grid->addWidget(rbJian, row, 2);
        return std::tuple{chk, rbAll, rbJian};
    };
    auto [chkFont1, rbAll1, rbShort1] = nameRow(1, "chkFont1", "显示科目", true);
    auto [chkFont2, rbAll2, rbShort2] = nameRow(2, "chkFont2", teachers ? "显示班级" : "显示教师", true);
    const auto [lblFont1, btnFont1] = fontRow(host, dlg, o.subjectFont, o.subjectSize, ",", "号", "btnFont1");
    const auto [lblFont2, btnFont2] = fontRow(host, dlg, o.otherFont, o.otherSize, ",", "号", "btnFont2");
    grid->addWidget(lblFont1, 1, 3);
    grid->addWidget(btnFont1, 1, 4);
    grid->addWidget(lblFont2, 2, 3);
    grid->addWidget(btnFont2, 2, 4);
    auto* chkGudin = named(new QCheckBox(QStringLiteral("无课位置名称"), &dlg), "chkGudin");
    // Only the class export offers names for empty positions.
    chkGudin->setEnabled(!teachers);
    grid->addWidget(chkGudin, 3, 0);
    auto* btnPaper1 = named(new QRadioButton(QStringLiteral("A3"), &dlg), "btnPaper1");
    auto* btnPaper2 = named(new QRadioButton(QStringLiteral("A4"), &dlg), "btnPaper2");
    (o.paper == "A4" ? btnPaper2 : btnPaper1)->setChecked(true);
    grid->addWidget(btnPaper1, 3, 1);
    grid->addWidget(btnPaper2, 3, 2);
    auto* edtTimeHead = named(new QLineEdit(q(o.subtitle), &dlg), "edtTimeHead");
    grid->addWidget(new QLabel(QStringLiteral("副标题"), &dlg), 4, 0);
    grid->addWidget(edtTimeHead, 4, 1, 1, 4);
    root->addLayout(grid);
    auto* bar = named(new QProgressBar(&dlg), "progress");
    bar->hide();
    root->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOutExcel = named(new QPushButton(QStringLiteral("导出电子表格"), &dlg), "btnOutExcel");
    auto* btnPdf = named(new QPushButton(QStringLiteral("导出PDF"), &dlg), "btnPdf");
    auto* btnPreview = named(new QPushButton(QStringLiteral("打印预览"), &dlg), "btnPreview");
    auto* btnCancel = named(new QPushButton(QStringLiteral("关闭"), &dlg), "btnCancel");
    for (auto* b : {btnOutExcel, btnPdf, btnPreview, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    QObject::connect(btnCancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.reject(); });
    auto run = [&](Delivery how) {
        o.objects = lvSel->ticked();
        if (o.objects.empty()) {
            host.hooks().inform(&dlg, QStringLiteral("请选择要导出的对象。"));
            return;
        }
        const std::vector<int> ks = lvSelKe->ticked();
        if (ks.empty()) {
            host.hooks().inform(&dlg, QStringLiteral("请选择要导出的科目。"));
            return;
        }
        // Flags indexed by subject id, sized KemuOldNum+1 with index 0 unused.
        o.subjects.assign(static_cast<size_t>(m.KemuOldNum + 1), false);
        for (int k : ks)
            o.subjects[static_cast<size_t>(k)] = true;
        o.shape = static_cast<WholeShape>(shapeGroup->checkedId());
        o.showSubject = chkFont1->isChecked();
        o.subjectFull = rbAll1->isChecked();
        o.showOther = chkFont2->isChecked();
        o.otherFull = rbAll2->isChecked();
        o.fixedNames = chkGudin->isChecked();
        o.paper = btnPaper2->isChecked() ? "A4" : "A3";
        o.subtitle = s8(edtTimeHead->text());
        for (auto* b : {btnOutExcel, btnPdf, btnPreview})
            b->setEnabled(false);
        btnOutExcel->setText(QStringLiteral("正在导出..."));
        btnCancel->setText(QStringLiteral("取消"));
        // Range 0..0 shows a busy bar. processEvents paints it before wholeSchoolBook, which takes
        // no progress callback, so this build cannot be cancelled.
        bar->setRange(0, 0);
        bar->show();
        QApplication::processEvents();
        sheets::Workbook book = wholeSchoolBook(m, g, pt, o);
        bar->hide();
        // Full names in the narrow turned shapes overlap in print even at the smallest size.
        if (o.shape != WholeShape::Blocks && (o.subjectFull || o.otherFull || o.paper != "A3")) {
            // Only the first sheet is measured. A yes rebuilds with short names on A3 and sets the
            // radios to match, so the saved paper and the next run agree with what was exported.
            if (const int cut = sheets::cellsThatDoNotFit(book.sheet(0)); cut > 0 &&
                host.hooks().askYesNo(&dlg, QStringLiteral("导出"),
                                      QStringLiteral("有%1个格子的内容在最小的字号下也放不下，打印出来会重叠。\n"
                                                     "改用简称、A3纸导出吗？").arg(cut))) {
                o.subjectFull = o.otherFull = false;
                o.paper = "A3";
                rbShort1->setChecked(true);
                rbShort2->setChecked(true);
                btnPaper1->setChecked(true);
                book = wholeSchoolBook(m, g, pt, o);
            }
        }
        for (auto* b : {btnOutExcel, btnPdf, btnPreview})
            b->setEnabled(true);
        btnOutExcel->setText(QStringLiteral("导出为EXCEL"));
        btnCancel->setText(QStringLiteral("关闭"));
        // The closing words end with a line for the paper, said when the printer refuses it.
        app::ExportDone done = timetableExportDone();
        // The paper note is built from the paper actually in the final book, after any switch to
        // A3.
        done.text += "\n" + app::paperNote(book.sheet(0).page().paper);
        deliver(host, &dlg, book, teachers ? "总任课表" : "总课程表", how, done);
    };
    QObject::connect(btnOutExcel, &QPushButton::clicked, &dlg, [&] { run(Delivery::Sheet); });
    QObject::connect(btnPdf, &QPushButton::clicked, &dlg, [&] { run(Delivery::Pdf); });
    QObject::connect(btnPreview, &QPushButton::clicked, &dlg, [&] { run(Delivery::Preview); });
    host.hooks().exec(&dlg);

    settings.fontNameAll1 = o.subjectFont;
    settings.fontSizeAll1 = static_cast<int>(o.subjectSize);
    settings.fontNameAll2 = o.otherFont;
    settings.fontSizeAll2 = static_cast<int>(o.otherSize);
    // The paper is read from the radios, which the overflow fallback may have moved to A3.
    settings.paperAll = btnPaper2->isChecked() ? "A4" : "A3";
    settings.timeHead = s8(edtTimeHead->text());
    writeSettings(host, settings);
}

void exportDistribution(app::PageHost& host, const engine::TimetableModel& m)
{
    // Counts over the same shown grids as the other exports and saves the result straight away,
    // with no dialog of its own.
    saveWorkbook(host, distributionBook(views::countDistribution(m, views::shownGrids(m))), "教师、课程分布情况");
}

}  // namespace qv::exporting
