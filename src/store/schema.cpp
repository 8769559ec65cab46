/*
 * Builds the data file's schema and brings older files up to the current layout. createBaseTables
 * lays down the original tables. upgradeSchema then runs with foreign-key enforcement off and
 * inside one transaction: upgradeSteps adds what is missing or rebuilds tables whose types or
 * links must change, ensureChildIndexes indexes the child columns of cascading links, and a
 * before-and-after foreign-key check refuses an upgrade that created new dangling rows. Each step
 * first tests the file, so a repeated run skips work that is already done. createSchemaFile
 * combines these steps with a default user to make a new file, and deletes that file again on any
 * failure.
 */
#include "store/schema.h"

#include "store/database.h"
#include "store/passwords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <vector>

namespace qv::store {

namespace {

// Every link built here carries the same cascade clause that the base tables spell out, so rows of
// a rebuilt or new table follow their parents exactly as the original tables do.
constexpr const char* kCascade = " on update cascade on delete cascade";

// Returns one table-level foreign key clause. Example: link("banid", "banbd", "banid") gives
// "foreign key(banid) references banbd(banid) on update cascade on delete cascade", and a name
// turns it into a named constraint.
std::string link(const std::string& column, const std::string& parentTable, const std::string& parentKey,
                 const std::string& name = {})
{
    std::string s;
    if (!name.empty())
        s += "constraint " + name + " ";
    s += "foreign key(" + column + ") references " + parentTable + "(" + parentKey + ")" + kCascade;
    return s;
}

// Base tables: what every data file has had from the start.
const char* const kBaseTables = R"SQL(
create table jibd(jiid integer primary key, jiname text);
create table banbd(banid integer primary key, banname text, jiid integer, islock integer,
  foreign key(jiid) references jibd(jiid) on update cascade on delete cascade);
create table daybd(dayid integer primary key, dayname text);
create table jieshu(mor integer, aft integer, nig integer);
create table timebd(jieid integer, jietime text);
create table publictimebd(beforjie integer, timestr text);
create table gudinbd(gudinid integer, gudinname text, theday integer, thejie integer, theban integer,
  foreign key(theban) references banbd(banid) on update cascade on delete cascade);
create table kemubd(kemuid integer primary key, kemuname text, kemuname2 text, maxjie integer, lianpai integer);
create table kemujieshu(kemuid integer, banid integer, jieshu byte,
  foreign key(banid) references banbd(banid) on update cascade on delete cascade,
  foreign key(kemuid) references kemubd(kemuid) on update cascade on delete cascade);
create table teabd(teaid integer primary key, teaname text, teaname2 text, islock integer);
create table renkebd(difid integer, teaid integer, banid integer, keid integer, jieshu integer, heban integer,
  foreign key(banid) references banbd(banid) on update cascade on delete cascade,
  foreign key(keid) references kemubd(kemuid) on update cascade on delete cascade,
  foreign key(teaid) references teabd(teaid) on update cascade on delete cascade);
create table teshuke(kemuid integer, banid integer, theday integer, thejie integer, teshu integer,
  foreign key(kemuid) references kemubd(kemuid) on update cascade on delete cascade);
create table teshutea(teaid integer, theday integer, thejie integer, teshu integer,
  foreign key(teaid) references teabd(teaid) on update cascade on delete cascade);
create table kechenbd(kechenid integer, theday integer, thejie integer, theban integer, thetea integer, theke integer,
  teshu integer,
  foreign key(theday) references daybd(dayid) on update cascade on delete cascade,
  foreign key(theban) references banbd(banid) on update cascade on delete cascade,
  foreign key(thetea) references teabd(teaid) on update cascade on delete cascade,
  foreign key(theke) references kemubd(kemuid) on update cascade on delete cascade);
create table setting(setName text, setVar text);
create table PrintSetting(FontName1 text, FontSize1 integer, FontName2 text, FontSize2 integer, Paper text,
  TimeHead text, BottomText text, FontNameAll1 text, FontSizeAll1 integer, FontNameAll2 text,
  FontSizeAll2 integer, PaperAll text);
create table PaiOpt(PaiItm integer, ItmVar integer);
create table PaiOptDay(OptId integer, KeId integer, BanId integer, TeaId integer, theDay integer, theNum integer);
create table PaiOptJie(OptId integer, KeId integer, BanId integer, TeaId integer, theJie integer, theNum integer);
create table teaman(wmid integer, man integer);
create table teawife(wmid integer, wife integer);
create table userbd(userid integer, username text, password text, usertype integer);
)SQL";

// Every child column of a cascading link, indexed so that cascades and lookups stay fast.
constexpr std::array<std::pair<const char*, const char*>, 38> kChildColumns{{
    {"banbd", "jiid"},          {"kemujieshu", "banid"},        {"kemujieshu", "kemuid"},
    {"renkebd", "banid"},       {"renkebd", "keid"},            {"renkebd", "teaid"},
    {"kechenbd", "theday"},     {"kechenbd", "theban"},         {"kechenbd", "thetea"},
    {"kechenbd", "theke"},      {"gudinbd", "theban"},          {"teshuke", "kemuid"},
    {"teshutea", "teaid"},      {"teaman", "man"},              {"teawife", "wife"},
    {"kechenbd_tmp", "theday"}, {"kechenbd_tmp", "theban"},     {"kechenbd_tmp", "thetea"},
    {"kechenbd_tmp", "theke"},  {"kechenbd_tmp", "tmpkbid"},    {"Z_TeaMD", "TeaId"},
    {"Z_KemuMD", "KemuId"},     {"Z_TeaMD", "ZId"},             {"Z_KemuMD", "ZId"},
    {"KemuNearBd", "KemuId"},   {"KemuXorBd", "KemuId"},        {"JianKao_Room", "JianKaoID"},
    {"JianKao_Ruler", "JianKaoID"}, {"JianKao_RulerTeaIsPai", "JianKaoID"}, {"JianKao_RulerTeaIsPai", "teaid"},
    {"JianKao_RulerXorKe", "JianKaoID"}, {"JianKao_SelJiKe", "JianKaoID"}, {"JianKao_SelJiKe", "jiid"},
    {"JianKao_SelJiKe", "kemuid"}, {"JianKao_SelRoom", "JianKaoID"}, {"JianKao_SelRoom", "jiid"},
    {"JianKao_Tea", "JianKaoID"}, {"JianKao_Tea", "TeaID"},
}};

std::string lower(std::string s)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127, such as those in UTF-8
    // text.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Tables that are absent from this file are skipped rather than created.
void ensureChildIndexes(Database& db)
{
    for (const auto& [table, column] : kChildColumns) {
        if (!db.hasTable(table))
            continue;
        // Index names are lower-cased, so Z_TeaMD with ZId gives ix_z_teamd_zid. Because the name
        // is the same on every run, "if not exists" turns a repeat into a no-op.
        std::string name = "ix_" + lower(table) + "_" + lower(column);
        db.execScript("create index if not exists " + name + " on " + table + "(" + column + ")");
    }
}

// True when any foreign key of `table` has `parent` as its parent table and `column` as its child
// column; both names go through iequals.
bool hasLinkTo(Database& db, const std::string& table, const std::string& column, const std::string& parent)
{
    Statement st = db.prepare("select \"table\", \"from\" from pragma_foreign_key_list(?)");
    st.bind(1, table);
    while (st.step())
        if (iequals(st.getText(0), parent) && iequals(st.getText(1), column))
            return true;
    return false;
}

// SQLite cannot alter a column or add a constraint: build the table anew under a scratch
// name, copy the columns both layouts share, and put it in place of the old one.
// Foreign keys are off while the upgrade runs, so the drop cascades nowhere.
void rebuildTable(Database& db, const std::string& table, const std::string& columnsAndLinks)
{
    const std::string scratch = table + "_qvnew";
    // The scratch name is fixed for each table, so a copy left behind by an earlier failed run is
    // dropped before the create.
    db.execScript("drop table if exists " + scratch);
    db.execScript("create table " + scratch + "(" + columnsAndLinks + ")");
    std::vector<std::string> keep;
    const auto newCols = db.columnNames(scratch);
    // Only columns present in both layouts are copied; a column that exists only in the new layout
    // starts null. The values take the new declared types' affinity, which is how
    // kemujieshu.jieshu moves from byte to integer.
    for (const auto& col : db.columnNames(table))
        if (std::any_of(newCols.begin(), newCols.end(), [&](const std::string& c) { return iequals(c, col); }))
            keep.push_back(col);
    std::string cols;
    for (const auto& c : keep) {
        if (!cols.empty())
            cols += ',';
        cols += quoteIdent(c);
    }
    // With no shared column, the insert would be invalid SQL, so the new table simply stays empty.
    if (!cols.empty())
        db.execScript("insert into " + scratch + "(" + cols + ") select " + cols + " from " + table);
    // Dropping the old table also drops its indexes. upgradeSchema calls ensureChildIndexes after
    // all the steps, and that call recreates the indexes on the rebuilt table.
    db.execScript("drop table " + table);
    db.execScript("alter table " + scratch + " rename to " + table);
}

bool isIntegerType(std::string type)
{
    type = lower(type);
    return type == "integer" || type == "int" || type == "long";
}

// Gives teaman or teawife a named cascading link to teabd. If such a link already exists, the
// function ends at once, so the rebuild happens at most once per file.
void addTeacherPairLink(Database& db, const std::string& table, const std::string& column, const std::string& name)
{
    if (hasLinkTo(db, table, column, "teabd"))
        return;
    // The link cannot be laid over rows that name a missing teacher: the step is then skipped,
    // as a failed constraint was always ignored here, and tried again at the next opening.
    if (db.hasRow("select 1 from " + table + " where " + column + " is not null and " + column +
                  " not in (select teaid from teabd)"))
        return;
    // The new layout is the base layout of these tables, wmid plus the partner column, so every
    // column is carried over.
    rebuildTable(db, table, "wmid integer, " + column + " integer, " + link(column, "teabd", "teaid", name));
}

// The steps run in this order, and some depend on the ones before them. kechenbd_tmp links to
// kechenbd_list, which is created just ahead of it. The kechenbd rebuild lists ishalf, which the
// half-lesson step added earlier.
void upgradeSteps(Database& db)
{
    // Named links of the teacher pairs.
    addTeacherPairLink(db, "teaman", "man", "relation1001");
    addTeacherPairLink(db, "teawife", "wife", "relation1002");

    // Older files stored whole lessons; from here on lesson units.
    if (!isIntegerType(db.columnType("kemujieshu", "jieshu"))) {
        // Rebuilt rather than altered, because SQLite cannot change a column's declared type.
        rebuildTable(db, "kemujieshu",
                     "kemuid integer, banid integer, jieshu integer, " + link("banid", "banbd", "banid") + ", " +
                         link("kemuid", "kemubd", "kemuid"));
        // Both tables are scaled inside the same type check, so the conversion runs only once:
        // after the rebuild the column is integer and this step is skipped. Example: 4 lessons
        // stored as 4 become 40 units.
        db.exec("update kemujieshu set jieshu=jieshu*10");
        db.exec("update renkebd set jieshu=jieshu*10");
    }

    // Half lessons: which half of its slot a lesson holds.
    if (!db.hasColumn("kechenbd", "ishalf"))
        db.execScript("alter table kechenbd add column ishalf integer");

    // Temporary timetables.
    if (!db.hasTable("kechenbd_list")) {
        db.execScript(
            "create table kechenbd_list(tmpkbid integer primary key,tmpkbname text(50),begintime datetime,"
            "endtime datetime,chntime datetime,parentid integer)");
        db.execScript("create table kechenbd_tmp(kechenid integer,theday byte,thejie byte,theban integer,"
                      "thetea integer,theke integer,ishalf integer,tmpkbid integer, " +
                      link("theDay", "daybd", "dayid", "kechenbd_tmpDayId") + ", " +
                      link("theBan", "banbd", "banid", "kechenbd_tmpBanId") + ", " +
                      link("theTea", "teabd", "teaid", "kechenbd_tmpTeaId") + ", " +
                      link("theKe", "kemubd", "kemuid", "kechenbd_tmpKeId") + ", " +
                      link("tmpkbid", "kechenbd_list", "tmpkbid", "kechenbd_tmpkbid") + ")");
    }

    // A temporary timetable remembers the one it was made from.
    if (!db.hasColumn("kechenbd_list", "parentid"))
        db.execScript("alter table kechenbd_list add column parentid integer");

    // Shared rooms; files that gain them start with rooms in force.
    if (!db.hasColumn("kemubd", "roomid")) {
        db.execScript("alter table kemubd add column roomid integer");
        db.execScript("create table roombd(roomid integer,roomname text(50),roomnum integer,roomsize integer)");
        // This row is inserted only in the step that adds roomid, so a file receives it at most
        // once.
        db.exec("insert into setting(setName, setVar) values(?, ?)", "场室", "显示");
    }

    // Period names of their own.
    if (!db.hasColumn("timebd", "JieName"))
        db.execScript("alter table timebd add column JieName text");

    // Subject weights, for the workload statistics.
    if (!db.hasColumn("kemubd", "kemuqz"))
        db.execScript("alter table kemubd add column kemuqz integer");

    // Invigilation.
    if (!db.hasTable("JianKao_List")) {
        db.execScript(
            "create table JianKao_List(JianKaoID integer primary key,JianKaoName text(50),CrtTime datetime,"
            "ChnTime datetime)");
        db.execScript("create table JianKao_Room(RoomID integer,RoomName text(50),TeaNum integer,JianKaoID integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_Room_JianKaoID") + ")");
        db.execScript("create table JianKao_Ruler(RulerID integer,RulerVar integer,JianKaoID integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_Ruler_JianKaoID") + ")");
        db.execScript("create table JianKao_RulerTeaIsPai(teaid integer,ispai integer,JianKaoID integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_RulerTeaIsPai_JianKaoID") + ", " +
                      link("teaid", "teabd", "teaid", "JianKao_RulerTeaIsPai_TeaID") + ")");
        db.execScript("create table JianKao_RulerXorKe(kemuid integer,JianKaoID integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_RulerXorKe_JianKaoID") + ")");
        db.execScript("create table JianKao_SelJiKe(SelJiKeId integer,jiid integer,kemuid integer,theDate datetime,"
                      "FromTime datetime,ToTime datetime,JianKaoID integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_SelJiKe_JianKaoID") + ", " +
                      link("jiid", "jibd", "jiid", "JianKao_SelJiKe_jiid") + ", " +
                      link("kemuid", "kemubd", "kemuid", "JianKao_SelJiKe_kemuid") + ")");
        db.execScript("create table JianKao_SelRoom(jiid integer,RoomID integer,JianKaoId integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_SelRoom_JianKaoID") + ", " +
                      link("jiid", "jibd", "jiid", "JianKao_SelRoom_jiid") + ")");
        db.execScript("create table JianKao_Tea(SelJiKeId integer,RoomId integer,TeaID integer,JianKaoID integer,"
                      "IsNoPai integer, " +
                      link("JianKaoID", "JianKao_List", "JianKaoID", "JianKao_Tea_JianKaoID") + ", " +
                      link("TeaID", "teabd", "teaid", "JianKao_Tea_TeaID") + ")");
    }

    // Teacher and subject groups.
    if (!db.hasTable("Z_Tea")) {
        db.execScript("create table Z_Tea(ZId integer primary key,ZMC text(50))");
        db.execScript("create table Z_Kemu(ZId integer primary key,ZMC text(50))");
        db.execScript("create table Z_TeaMD(ZId integer,TeaId integer, " + link("TeaId", "teabd", "teaid", "Z_Tea_TeaId") +
                      ", " + link("ZId", "Z_Tea", "ZId", "Z_Tea_ZId") + ")");
        db.execScript("create table Z_KemuMD(ZId integer,KemuId integer, " +
                      link("KemuId", "kemubd", "kemuid", "Z_Kemu_TeaId") + ", " +
                      link("ZId", "Z_Kemu", "ZId", "Z_Kemu_ZId") + ")");
    }

    // Subjects kept level across a grade.
    if (!db.hasColumn("kemubd", "jdyz"))
        db.execScript("alter table kemubd add column jdyz integer");

    // A row id for each lesson. A counter column cannot be added in place; existing rows are numbered in order.
    if (!db.hasColumn("kechenbd", "difid")) {
        // The list keeps ishalf from the earlier step so its values survive the rebuild. The old
        // layout has no difid, so the copy leaves difid unset and autoincrement numbers the rows.
        rebuildTable(db, "kechenbd",
                     "kechenid integer, theday integer, thejie integer, theban integer, thetea integer, "
                     "theke integer, teshu integer, ishalf integer, difid integer primary key autoincrement, " +
                         link("theday", "daybd", "dayid") + ", " + link("theban", "banbd", "banid") + ", " +
                         link("thetea", "teabd", "teaid") + ", " + link("theke", "kemubd", "kemuid"));
    }

    // Subjects that may not follow each other. The longer TimeHead and BottomText need nothing here: SQLite text has no length.
    if (!db.hasTable("KemuNearBd")) {
        db.execScript("create table KemuNearBd(KemuId integer,NearId integer, " +
                      link("KemuId", "kemubd", "kemuid", "KemuNearBd_KemuId") + ")");
    }

    // The text of a public timetable's time column.
    if (!db.hasColumn("publictimebd", "timetxt"))
        db.execScript("alter table publictimebd add column timetxt text(255)");

    // Subjects not on the same day.
    if (!db.hasTable("KemuXorBd")) {
        db.execScript("create table KemuXorBd(KemuId integer,XorId integer, " +
                      link("KemuId", "kemubd", "kemuid", "KemuXorBd_KemuId") + ")");
    }
}

}  // namespace

// The script consists of plain create table statements, so it suits only a file that has none of
// these tables yet.
void createBaseTables(Database& db)
{
    db.execScript(kBaseTables);
}

namespace {

// Rows whose link points nowhere, per table.
std::map<std::string, int64_t> danglingCounts(Database& db)
{
    std::map<std::string, int64_t> counts;
    // foreign_key_check reports one row per violation even while enforcement is off. Grouping by
    // table turns these into counts; two orphan kechenbd rows, for example, give kechenbd 2.
    auto st = db.prepare("select \"table\", count(*) from pragma_foreign_key_check group by 1");
    while (st.step())
        counts[st.getText(0)] = st.getInt(1);
    return counts;
}

}  // namespace

void upgradeSchema(Database& db)
{
    // Foreign keys can only be switched outside a transaction; the rebuilt tables are checked
    // before the commit instead. Rows an older or foreign file already carries with a dangling
    // link stay as they are (the opening lists them); only rows the steps themselves left
    // pointing nowhere refuse the upgrade.
    db.setForeignKeys(false);
    try {
        Transaction tx(db);
        // This baseline is taken inside the transaction, before any step writes.
        const auto before = danglingCounts(db);
        upgradeSteps(db);
        ensureChildIndexes(db);
        for (const auto& [table, count] : danglingCounts(db)) {
            const auto was = before.find(table);
            // A table missing from the baseline counts as zero. Example: kechenbd at 3 before and
            // 3 after passes, 3 before and 4 after throws, and a table first seen with 1 throws.
            if (count > (was == before.end() ? 0 : was->second))
                throw DbError("the upgrade left rows of " + table + " that point to missing parents");
        }
        tx.commit();
    } catch (...) {
        // The catch sits outside the try block, so tx is already out of scope when enforcement is
        // switched back on; the same holds on the success path below.
        db.setForeignKeys(true);
        throw;
    }
    db.setForeignKeys(true);
}

// Builds a new data file: base tables and a default user in one transaction, then the full
// upgrade, then a close that must succeed. Any exception removes the file and its rollback
// journal, so no half-built file remains at `path`.
void createSchemaFile(const std::string& path)
{
    // An existing path is refused up front, so the cleanup below only ever deletes a file this
    // call created.
    if (std::filesystem::exists(path))
        throw DbError("file exists: " + path);
    try {
        Database db;
        db.open(path, true);
        {
            Transaction tx(db);
            createBaseTables(db);
            // The default user's password is the hash of an empty string, so verifyPassword
            // accepts an empty password for it.
            db.exec("insert into userbd(userid, username, password, usertype) values(1, ?, ?, 1)", kDefaultUserName,
                    hashPassword(""));
            tx.commit();
        }
        // The upgrade runs on the new file too, so it ends with the same later tables, columns and
        // indexes that an upgraded older file reaches.
        upgradeSchema(db);
        // A failed close is also treated as failure, which sends it through the cleanup below.
        if (!db.close())
            throw DbError("could not close " + path);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        // SQLite names a rollback journal after its database with "-journal". Removing it stops a
        // later file at this path from playing it back.
        std::filesystem::remove(path + "-journal", ec);
        throw;
    }
}

}  // namespace qv::store
