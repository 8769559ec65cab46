/*
 * Tests the ini settings: readSettings gives every field its default when the file, a key or a
 * readable value is missing, and uses its second argument as the data-file path in that case.
 * writeSettings rewrites its own sections in full while keeping sections it does not own, and its
 * flags decide whether the window geometry, pane sizes and path are written or keep the values
 * already in the file. writeDataFilePathOnly changes the path alone. roundedPercent rounds halves
 * away from zero.
 */
#include "store/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace qv::store;

TEST(Settings, MissingFileGivesEveryDefault)
{
    qv::test::TempDir dir;
    // With no file, the path given here is the one reported.
    Settings s = readSettings(dir.file("info.ini"), "/x/db.dat");
    EXPECT_EQ(s.window, 1);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.show1, 1);
    EXPECT_EQ(s.show2, 1);
    EXPECT_EQ(s.showMov, 0);
    EXPECT_EQ(s.MovKbAlp, 120);
    EXPECT_EQ(s.showChn, 0);
    EXPECT_EQ(s.ShowInfo, 1);
    EXPECT_EQ(s.ShowInfo_YiZi, 1);
    EXPECT_EQ(s.kbAllType, 2);
    EXPECT_EQ(s.ShowJie, 1);
    EXPECT_EQ(s.ShowRk_SelTea, 0);
    EXPECT_EQ(s.KTmpHi, 25);
    EXPECT_EQ(s.MnKbWi, 40);
    EXPECT_EQ(s.DataFilePathName, "/x/db.dat");
}

TEST(Settings, UnreadableValuesKeepTheirDefaults)
{
    qv::test::TempDir dir;
    // A byte-order mark, spaces around '=', a non-numeric value and an empty value: width still
    // reads 800, while window and MovKbAlp keep 1 and 120.
    qv::test::writeFileBytes(dir.file("info.ini"),
                             "\xEF\xBB\xBF[Form]\nwindow=abc\nwidth = 800\n[Kebiao]\nMovKbAlp=\nshow1=0\n"
                             "[DataFile]\nDataFilePathName=/学校/数据 1.dat\n");
    Settings s = readSettings(dir.file("info.ini"), "/x/db.dat");
    EXPECT_EQ(s.window, 1);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.MovKbAlp, 120);
    EXPECT_EQ(s.show1, 0);
    EXPECT_EQ(s.DataFilePathName, "/学校/数据 1.dat");
}

TEST(Settings, WrittenAndReadBack)
{
    qv::test::TempDir dir;
    const std::string ini = dir.file("info.ini");
    qv::test::writeFileBytes(ini, "[Kebiao]\nstale=1\n[Other]\nkeep=yes\n");
    Settings s;
    s.width = 900;
    s.height = 600;
    s.left = 10;
    s.top = 20;
    s.showMov = 1;
    s.MovKbAlp = 77;
    s.kbAllType = 1;
    s.ShowRk_SelTea = 1;
    s.KTmpHi = 30;
    s.MnKbWi = 35;
    s.DataFilePathName = "/d/学校.dat";
    // With these flags every written key reads back and window reads 0; with {true, false} in the
    // next test window reads 1 and the width, pane sizes and path keep the file's values.
    ASSERT_TRUE(writeSettings(ini, s, {false, true}));
    Settings r = readSettings(ini, "");
    EXPECT_EQ(r.window, 0);
    EXPECT_EQ(r.width, 900);
    EXPECT_EQ(r.height, 600);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.showMov, 1);
    EXPECT_EQ(r.MovKbAlp, 77);
    EXPECT_EQ(r.kbAllType, 1);
    EXPECT_EQ(r.ShowRk_SelTea, 1);
    EXPECT_EQ(r.KTmpHi, 30);
    EXPECT_EQ(r.MnKbWi, 35);
    EXPECT_EQ(r.DataFilePathName, "/d/学校.dat");
    IniFile f = IniFile::load(ini);
    EXPECT_FALSE(f.value("Kebiao", "stale"));  // the section is rewritten in full
    // A section the writer does not own survives the rewrite.
    EXPECT_EQ(f.text("Other", "keep", ""), "yes");
}

TEST(Settings, MaximizedViewerAndSmallPanesLeaveTheirKeysAlone)
{
    qv::test::TempDir dir;
    const std::string ini = dir.file("info.ini");
    qv::test::writeFileBytes(ini, "[Form]\nwidth=700\n[KbHW]\nKTmpHi=20\nMnKbWi=30\n[DataFile]\nDataFilePathName=/old.dat\n");
    Settings s;
    s.width = 1;
    s.KTmpHi = 9;
    s.MnKbWi = 4;
    s.DataFilePathName = "/new.dat";
    ASSERT_TRUE(writeSettings(ini, s, {true, false}));
    Settings r = readSettings(ini, "");
    EXPECT_EQ(r.window, 1);
    EXPECT_EQ(r.width, 700);
    EXPECT_EQ(r.KTmpHi, 20);
    EXPECT_EQ(r.MnKbWi, 30);
    EXPECT_EQ(r.DataFilePathName, "/old.dat");
    // Only the path changes; width keeps the 700 already in the file.
    ASSERT_TRUE(writeDataFilePathOnly(ini, "/other.dat"));
    EXPECT_EQ(readSettings(ini, "").DataFilePathName, "/other.dat");
    EXPECT_EQ(readSettings(ini, "").width, 700);
}

TEST(Settings, PercentRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(roundedPercent(25, 100), 25);
    // 1/8 is 12.5, which rounds up to 13; 2/3 is 66.7, which becomes 67, and a zero denominator
    // gives 0 instead of dividing.
    EXPECT_EQ(roundedPercent(1, 8), 13);   // 12.5
    EXPECT_EQ(roundedPercent(1, 3), 33);
    EXPECT_EQ(roundedPercent(2, 3), 67);
    EXPECT_EQ(roundedPercent(5, 0), 0);
}
