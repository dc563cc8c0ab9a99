// The saved state: the whole configuration in save mode, readable again as
// the same system, and the history table with one row per stored step.
#include "dvr.h"
#include "engineharness.h"
#include "testsupport.h"
#include "tvr.h"
#include "varfixtures.h"
#include "tablelines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Covers the kinds of value a save has to write: quoted texts, a byte outside ASCII, a mask, names
// such as RED, switches and numbers. The escape \xd8 ends before the "s", which is not a hex
// digit. Nhist= 20 with Npred= 0 fixes the number of table rows, and the box for levels 1 to 2
// receives the message about a failed save, so changing these lines changes what the tests below
// expect.
const char* const PlantText = "System: plant\n"
                              "Text1= \"Plant \xd8st\"\n"
                              "Grps= 2 \"Overview\" \"Column\"\n"
                              "Xgroup= 10\n"
                              "MngrPwd= \"m4nager\"\n"
                              "DmmyAppl: a1\n"
                              "Nhist= 20\n"
                              "Npred= 0\n"
                              "Dvr: FI101\n"
                              "Text1= \"Feed flow\"\n"
                              "Mode= TRACKING\n"
                              "Unit= \"t/h\"\n"
                              "GrpMask= 11\n"
                              "Svr: LI201\n"
                              "Tvr: TI104\n"
                              "Color= RED\n"
                              "Evr: AI1\n"
                              "UserInput= ON\n"
                              "UserMeas= 96.25\n"
                              "MsgBox: alarms\n"
                              "MinLvl= 1\n"
                              "MaxLvl= 2\n";

// The text without the lines of one keyword.
std::string Without(const std::string& text, const std::string& keyword)
{
    // A line goes if it holds the keyword anywhere, not only at its start. Every kept line gets a
    // newline, even a last one that had none, so compare only texts that both went through this
    // function.
    std::string kept;
    for (const std::string& l : SplitLines(text))
        if (l.find(keyword) == std::string::npos)
            kept += l + "\n";
    return kept;
}

bool Exists(const std::string& file)
{
    // A relative name is looked up from the working directory of the process.
    return QFileInfo::exists(QString::fromStdString(file));
}

} // namespace

TEST(SaveState, TheSavedConfigurationReadsBackAsTheSameSystem)
{
    EngineHarness h;
    Appl* first = h.Start(PlantText, 0);
    ASSERT_NE(first, nullptr);
    // A few steps are run first, so the save is taken from a running system and not from one just
    // read.
    h.Step(5, 0);
    first->SaveState();
    const std::string saved = h.ReadFile("plant_s.cfg");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(h.Log(), "");

    // Read it as a configuration, save again, read that and save again
    // (each system of the name in its turn: two at once would not share
    // their files).
    h.Delete(0);
    Appl* second = h.Start(saved, 1);
    ASSERT_NE(second, nullptr);
    second->SaveState();
    // Must be read before the third system saves, because that save writes to the same file name.
    const std::string again = h.ReadFile("plant_s.cfg");
    EXPECT_STREQ(second->Password(UserLevel::MNGR), "m4nager");
    auto* tvr = dynamic_cast<Tvr*>(second->FindXvr("TI104"));
    ASSERT_NE(tvr, nullptr);
    EXPECT_EQ(tvr->Color, TvrColor::RED);
    h.Delete(1);
    Appl* third = h.Start(again, 2);
    ASSERT_NE(third, nullptr);
    third->SaveState();
    // From the second save on, the text has to be identical to the last byte; here nothing is left
    // out of the comparison.
    EXPECT_EQ(h.ReadFile("plant_s.cfg"), again);
    EXPECT_EQ(h.Log(), "");

    // Only the message count of the box differs: it is not read back.
    EXPECT_EQ(Without(again, " Ix= "), Without(saved, " Ix= "));
    EXPECT_NE(saved.find("  Dvr:           FI101\n"), std::string::npos);
    EXPECT_NE(saved.find("  MsgBox:        alarms\n"), std::string::npos);
}

// Numbers of seven and more digits, entered as an operator enters them
// (member updates), come back from the save as the engine kept them: the
// input range and value of an Evr in double and single precision, a
// limit, and the change log's copy of the configuration.
TEST(SaveState, NumbersOfManyDigitsReadBackAsTheyWereKept)
{
    EngineHarness h;
    Appl* first = h.Start("System: plant\nChngLogOn= ON\nDmmyAppl: a1\nNhist= 20\nNpred= 0\n"
                          "Evr: AI1\nUserInput= ON\nMinInput= 1\nMaxInput= 1234567.8\n"
                          "Evr: AI2\nUserInput= ON\nMinInput= 98765.4321\n"
                          "Mvr: FI101\nMode= TRACKING\nHighOn= 1234567.8\nMaxChg= -1\n",
                          0);
    ASSERT_NE(first, nullptr);
    auto* ai1 = dynamic_cast<Evr*>(first->FindXvr("AI1"));
    auto* ai2 = dynamic_cast<Evr*>(first->FindXvr("AI2"));
    auto* fi = dynamic_cast<Xvr*>(first->FindXvr("FI101"));
    ASSERT_TRUE(ai1 && ai2 && fi);
    ai1->SetUserMeas(1234567);
    // The bound is set before the value, since the value is judged against the bound in force when
    // it arrives.
    ai2->SetMinInput(98765.43215);
    ai2->SetUserMeas(98765.43215); // the bound itself: kept the float above it
    fi->SetHighOn(-7654321.5);
    // Floats near 98765 lie 1/128 apart. The nearest to 98765.43215 is 98765.4296875, which is
    // below the bound, so the next one up, 98765.4375, is kept and the value stays within its
    // range.
    EXPECT_EQ(ai2->UserMeas, 98765.4375f);
    h.Step(2, 0);
    first->SaveState();
    const std::string saved = h.ReadFile("plant_s.cfg");
    // The bounds of the Evrs are written with their double digits, the values with just enough
    // digits to find the same float again: 98765.44 reads back as 98765.4375.
    for (const char* line : {"      MaxInput=  1234567.8\n", "      UserMeas=  1234567\n",
                             "      MinInput=  98765.43215\n", "      UserMeas=  98765.44\n",
                             "        HighOn=  -7654321.5\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    EXPECT_NE(h.ReadFile("plant.chg").find("      MaxInput=  1234567.8\n"), std::string::npos);
    h.Delete(0);
    Appl* second = h.Start(saved, 1);
    ASSERT_NE(second, nullptr);
    auto* back1 = dynamic_cast<Evr*>(second->FindXvr("AI1"));
    auto* back2 = dynamic_cast<Evr*>(second->FindXvr("AI2"));
    auto* backFi = dynamic_cast<Xvr*>(second->FindXvr("FI101"));
    ASSERT_TRUE(back1 && back2 && backFi);
    // An exact comparison: had the bound passed through single precision, it would come back as
    // 1234567.75.
    EXPECT_EQ(back1->GetMaxInput(), 1234567.8);
    EXPECT_EQ(back1->UserMeas, 1234567.0f);
    EXPECT_EQ(back2->GetMinInput(), 98765.43215);
    EXPECT_EQ(back2->UserMeas, 98765.4375f);
    EXPECT_EQ(backFi->High.Now().value, double(-7654321.5f));
    EXPECT_EQ(h.Log(), "");
}

TEST(SaveState, TheTableHasOneRowPerStoredStepReadAtThatStep)
{
    EngineHarness h;
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    auto* feed = dynamic_cast<Xvr*>(root->FindXvr("FI101"));
    auto* temp = dynamic_cast<Xvr*>(root->FindXvr("TI104"));
    ASSERT_NE(feed, nullptr);
    ASSERT_NE(temp, nullptr);
    while (root->N < 500) {
        // The values for the next step are stored before that step runs. Both are computed from
        // the step number, so a row read at the wrong step shows at once.
        const int next = root->N + 1;
        feed->Meas.put(next, Sample(1000 + next, 1));
        temp->Meas.put(next, Sample(2.5 * next, 1));
        h.Step();
    }
    ASSERT_EQ(root->N, 500);
    // The disturbance's history holds its last 20 steps (Nhist 20, Npred 0).
    EXPECT_EQ(root->FirstSavedStep(), 481);

    root->SaveState();
    // Writing the rows must leave the system at its current step.
    EXPECT_EQ(root->N, 500);
    const std::string table = h.ReadFile("plant_s.dta");
    const std::vector<std::string> lines = SplitLines(table);
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0].substr(0, 3), "// ");
    EXPECT_EQ(lines[1].substr(0, 18), "   Col_1= N.sample");
    EXPECT_EQ(lines[3].substr(0, 15), "   Col_3= FI101");
    EXPECT_EQ(lines[11], "");

    const std::vector<std::string> rows = Rows(table);
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const int k = 481 + i;
        SCOPED_TRACE(k);
        const std::vector<std::string> w = Words(rows[size_t(i)]);
        // Words count from 0, so w[2] is column 3, FI101, and w[8] is column 9, TI104. The first
        // row holds 481, 1481 and 1202.5 in these places.
        ASSERT_EQ(w.size(), 10u);
        EXPECT_EQ(w[0], std::to_string(k));
        EXPECT_EQ(std::stod(w[2]), 1000 + k);
        EXPECT_EQ(std::stod(w[8]), 2.5 * k);
    }
}

TEST(SaveState, WithoutApplicationsEveryStepFromZeroIsSaved)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nN= 3\n");
    ASSERT_NE(root, nullptr);
    // The first step runs at the configured N itself, so three steps are 3, 4 and 5.
    h.Step(3);
    ASSERT_EQ(root->N, 5);
    // With no application there is no history to limit the table, so it begins at 0 although the
    // system started at 3. Steps 0 to 5 make six rows.
    EXPECT_EQ(root->FirstSavedStep(), 0);
    root->SaveState();
    const std::vector<std::string> rows = Rows(h.ReadFile("plant_s.dta"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Words(rows[0])[0], "0");
    EXPECT_EQ(Words(rows[5])[0], "5");
    EXPECT_EQ(Words(rows[5]).size(), 2u);
}

// The pair is saved whole or not at all: the configuration of the last
// save stays beside its table.
TEST(SaveState, ATableThatCannotBeOpenedIsReportedAndTheOldPairStays)
{
    EngineHarness h;
    // A directory that bears the table's name makes opening the file fail.
    ASSERT_TRUE(QDir(QString::fromStdString(h.dir.Path())).mkdir("plant_s.dta"));
    h.WriteFile("plant_s.cfg", "old\n");
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    EXPECT_EQ(h.ReadFile("plant_s.cfg"), "old\n");
    // A save that was given up must not leave its temporary files behind.
    EXPECT_EQ(QDir(QString::fromStdString(h.dir.Path())).entryList({"*.tmp"}), QStringList());
    // Level 2: the configured box for levels 1 and 2 takes it.
    const std::vector<std::string> texts = EngineHarness::Texts(h.Box("alarms"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Cannot open save file: plant_s.dta");
}

TEST(SaveState, PasswordsAreSavedInAFileOnlyItsOwnerCanRead)
{
    EngineHarness h;
    h.WriteFile("plant_s.cfg", "old\n");
    // The old file is made readable for everyone first, so the test shows that a save does not
    // take over the mode of the file it replaces.
    ASSERT_EQ(::chmod(h.dir.Path("plant_s.cfg").c_str(), 0644), 0);
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    struct stat st {};
    ASSERT_EQ(::stat(h.dir.Path("plant_s.cfg").c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The password stands in the configuration as plain text, which is why the file mode matters;
    // the table and the log must not contain it.
    EXPECT_NE(h.ReadFile("plant_s.cfg").find("MngrPwd=  \"m4nager\""), std::string::npos);
    EXPECT_EQ(h.ReadFile("plant_s.dta").find("m4nager"), std::string::npos);
    EXPECT_EQ(h.Log().find("m4nager"), std::string::npos);
}

TEST(SaveState, ASystemNameWithAPathWritesNothingOutsideTheWorkingDirectory)
{
    EngineHarness h;
    // The directory has to exist: otherwise the files would be absent merely because their path
    // could not be opened.
    ASSERT_TRUE(QDir(QString::fromStdString(h.dir.Path())).mkdir("sub"));
    Appl* root = h.Start("System: sub/plant\n");
    ASSERT_NE(root, nullptr);
    ASSERT_STREQ(root->Name(), "sub/plant");
    root->SaveState();
    EXPECT_FALSE(Exists("sub/plant_s.cfg"));
    EXPECT_FALSE(Exists("sub/plant_s.dta"));
    EXPECT_NE(h.Log().find("Cannot open save file: sub/plant_s.dta"), std::string::npos);

    // Nor does the data log.
    root->SysCommand(6);
    h.Step();
    EXPECT_FALSE(Exists("sub/plant_1.dta"));
    // After the refused log the lowest bit of DebugOn is clear, so the data log is not left
    // switched on.
    EXPECT_EQ(root->DebugOn & 1, 0);
}

TEST(SaveState, TheExampleSystemSurvivesARoundTrip)
{
    EngineHarness h;
    QDir().mkpath("models");
    const QDir examples(QString::fromStdString(TestDataPath("../../examples/models")));
    // The model files are copied into the working directory before Init, so they are in place when
    // the configuration is read.
    for (const QString& f : examples.entryList({"*.pdf"}, QDir::Files))
        QFile::copy(examples.filePath(f), "models/" + f);
    h.SetConfiguration(0, TestDataPath("../../examples/column.cfg"));
    Appl* first = h.Init(0);
    ASSERT_NE(first, nullptr);
    h.Step(40, 0);
    first->SaveState();
    const std::string saved = h.ReadFile("column_s.cfg");
    const std::vector<std::string> rows = Rows(h.ReadFile("column_s.dta"));
    EXPECT_EQ(rows.size(), 40u); // steps 0 to 39, all within the histories

    Appl* second = h.Start(saved, 1);
    ASSERT_NE(second, nullptr);
    second->SaveState();
    const std::string again = h.ReadFile("column_s.cfg");
    Appl* third = h.Start(again, 2);
    ASSERT_NE(third, nullptr);
    third->SaveState();
    EXPECT_EQ(h.ReadFile("column_s.cfg"), again);
    // The first save may differ from the second in the message count alone, as with the small
    // system above.
    EXPECT_EQ(Without(again, " Ix= "), Without(saved, " Ix= "));
}
