// The rotating data logs: the table header layout (a file format the
// data-file playback reads), the rows, the choice of the digit, rotation
// after "DebugNR=" rows, opening errors, write errors, and the
// configuration file beside each table.
#include "dmmyappl.h"
#include "dvr.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "outfile.h"
#include "svr.h"
#include "testsupport.h"
#include "tvr.h"
#include "varfixtures.h"
#include "tablelines.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Four kinds of variable, in the order their lists come: the disturbance
// (with three extra columns), then the two-way (one extra), trend and
// estimated variables.
const char* const PlantText = "System: plant\n"
                              "DmmyAppl: a1\n"
                              "Nhist= 20\n"
                              "Npred= 0\n"
                              "Dvr: FI101\n"
                              "Text1= \"Feed flow\"\n"
                              "Mode= TRACKING\n"
                              "Svr: LI201\n"
                              "Text1= \"Drum level\"\n"
                              "Tvr: TI104\n"
                              "Evr: AI1\n"
                              "Text1= \"Top\"\n"
                              "UserInput= ON\n"
                              "UserMeas= 96.25\n";

std::string Pad(int n)
{
    return std::string(size_t(n), ' ');
}

bool Exists(const std::string& file)
{
    return QFileInfo::exists(QString::fromStdString(file));
}

int Mode(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Puts the next step's measurement of a variable in place before the step.
void Next(Appl* root, const char* name, double v)
{
    auto* x = dynamic_cast<Xvr*>(root->FindXvr(name));
    ASSERT_NE(x, nullptr) << name;
    x->Meas.put(root->N + 1, Sample(v, 1));
}

// Whether the plant's message box holds text.
bool Posted(const EngineHarness& h, const std::string& text)
{
    const std::vector<std::string> texts = EngineHarness::Texts(h.Box("plant"));
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class DataLogs : public ::testing::Test {
protected:
    Appl* Start(const std::string& extra = std::string())
    {
        root = h.Start(std::string(PlantText) + extra);
        return root;
    }
    // Switches logging on and steps n times.
    void LogSteps(int n)
    {
        root->SysCommand(6);
        h.Step(n);
    }
    std::vector<std::string> Texts() const { return EngineHarness::Texts(h.Box("plant")); }
    bool Posted(const std::string& text) const { return ::Posted(h, text); }

    EngineHarness h;
    Appl* root = nullptr;
};

} // namespace

TEST_F(DataLogs, HeaderColumnLinesMatchTheTableFormat)
{
    ASSERT_NE(Start(), nullptr);
    LogSteps(1);
    const std::vector<std::string> lines = SplitLines(h.ReadFile("plant_1.dta"));
    ASSERT_GE(lines.size(), 12u);

    // "// ", the time text, two blanks and the stamped seconds.
    ASSERT_EQ(lines[0].size(), 3 + 24 + 2 + std::to_string(root->stampSec).size()) << lines[0];
    EXPECT_EQ(lines[0].substr(0, 3), "// ");
    EXPECT_EQ(lines[0].substr(27, 2), "  ");
    const long long seconds = std::stoll(lines[0].substr(29));
    EXPECT_LE(seconds, root->stampSec);
    EXPECT_GE(seconds, root->stampSec - 60);
    // The time text of those seconds (mode 0: the calendar text).
    const long long now = root->stampSec;
    root->stampSec = seconds;
    EXPECT_EQ(lines[0].substr(3, 24), root->TimeText(0));
    root->stampSec = now;

    const std::vector<std::string> expected = {
        "   Col_1= N.sample" + Pad(20) + "// Nsample = 1;" + Pad(20) + "% Sample no ",
        "   Col_2= Dsec.time" + Pad(19) + "// Dsectime = 2;" + Pad(19) + "% Delta time (sec) ",
        "   Col_3= FI101" + Pad(23) + "// TagFI101 = 3;" + Pad(22) + "% Feed flow",
        "   Col_4= FI101.STATE" + Pad(17) + "// TagFI101State = 4;" + Pad(17) + "% Feed flow",
        "   Col_5= FI101.MODE" + Pad(18) + "// TagFI101Mode = 5;" + Pad(18) + "% Feed flow",
        "   Col_6= FI101.FS" + Pad(20) + "// TagFI101FinalStatus = 6;" + Pad(11) + "% Feed flow",
        "   Col_7= LI201" + Pad(23) + "// TagLI201 = 7;" + Pad(22) + "% Drum level",
        "   Col_8= LI201.ModelValue" + Pad(12) + "// TagLI201ModelValue = 8;" + Pad(12) + "% Drum level",
        "   Col_9= TI104" + Pad(23) + "// TagTI104 = 9;" + Pad(22) + "% ",
        "   Col_10= AI1" + Pad(24) + "// TagAI1 = 10;" + Pad(23) + "% Top",
        "",
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i + 1], expected[i]) << "line " << i + 2;
}

TEST_F(DataLogs, NameFieldsNarrowFromColumns10And100)
{
    // Two applications: a disturbance in column 9 has its extra columns from
    // 10 on, which take the narrower field; 98 trend variables reach 100.
    std::string text = "System: plant\nDmmyAppl: a1\nDvr: D1\nTvr: T7\nTvr: T8\nDmmyAppl: a2\nDvr: FIC9\n";
    for (int c = 13; c <= 101; ++c)
        text += "Tvr: T" + std::to_string(1000 + c).substr(1) + "\n";
    root = h.Start(text);
    ASSERT_NE(root, nullptr);
    LogSteps(1);
    const std::vector<std::string> lines = SplitLines(h.ReadFile("plant_1.dta"));
    ASSERT_GE(lines.size(), 102u);
    EXPECT_EQ(lines[9], "   Col_9= FIC9" + Pad(24) + "// TagFIC9 = 9;" + Pad(23) + "% ");
    EXPECT_EQ(lines[10], "   Col_10= FIC9.STATE" + Pad(17) + "// TagFIC9State = 10;" + Pad(17) + "% ");
    EXPECT_EQ(lines[12], "   Col_12= FIC9.FS" + Pad(20) + "// TagFIC9FinalStatus = 12;" + Pad(11) + "% ");
    EXPECT_EQ(lines[99], "   Col_99= T099" + Pad(23) + "// TagT099 = 99;" + Pad(22) + "% ");
    EXPECT_EQ(lines[100], "   Col_100= T100" + Pad(22) + "// TagT100 = 100;" + Pad(21) + "% ");
    EXPECT_EQ(lines[101], "   Col_101= T101" + Pad(22) + "// TagT101 = 101;" + Pad(21) + "% ");
    EXPECT_EQ(lines[102], "");
}

TEST_F(DataLogs, AFreeTextWithALineBreakStaysOnItsColumnLine)
{
    ASSERT_NE(Start("Tvr: TX\nText1= \"two\nlines\"\n"), nullptr);
    LogSteps(1);
    const std::vector<std::string> lines = SplitLines(h.ReadFile("plant_1.dta"));
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[11], "   Col_11= TX" + Pad(25) + "// TagTX = 11;" + Pad(24) + "% two lines");
    EXPECT_EQ(lines[12], "");
}

TEST_F(DataLogs, RowsHoldTheStepsValuesInColumnOrder)
{
    ASSERT_NE(Start(), nullptr);
    auto* drum = dynamic_cast<Svr*>(root->FindXvr("LI201"));
    ASSERT_NE(drum, nullptr);
    root->SysCommand(6);
    for (int i = 0; i < 3; ++i) {
        Next(root, "FI101", 10.5 + i);
        Next(root, "LI201", 50 + i);
        Next(root, "TI104", 150.125 + i);
        drum->ModelValue.put(root->N + 1, Sample(49 - i, 1));
        h.Step();
    }
    const std::vector<std::string> rows = Rows(h.ReadFile("plant_1.dta"));
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> w = Words(rows[size_t(i)]);
        ASSERT_EQ(w.size(), 10u);
        EXPECT_EQ(w[0], std::to_string(i)); // N
        EXPECT_NO_THROW(std::stod(w[1]));   // Dsec of the previous step
        w.erase(w.begin(), w.begin() + 2);
        const std::vector<std::vector<std::string>> values = {
            {"10.5", "1", "1", "1", "50", "49", "150.125", "96.25"},
            {"11.5", "1", "1", "1", "51", "48", "151.125", "96.25"},
            {"12.5", "1", "1", "1", "52", "47", "152.125", "96.25"},
        };
        EXPECT_EQ(w, values[size_t(i)]);
    }
    // A stopped disturbance: mode and final status 0.
    dynamic_cast<Xvr*>(root->FindXvr("FI101"))->Mode = XvrMode::STOPPED;
    h.Step();
    const std::vector<std::string> last = Words(Rows(h.ReadFile("plant_1.dta")).back());
    EXPECT_EQ(last[4], "0");
    EXPECT_EQ(last[5], "0");
}

TEST_F(DataLogs, EmptyDirectoryStartsAtDigit1WithConfigurationAndMessages)
{
    ASSERT_NE(Start(), nullptr);
    h.Step(2);
    EXPECT_FALSE(Exists("plant_1.dta"));
    LogSteps(2);
    EXPECT_TRUE(Exists("plant_1.dta"));
    EXPECT_TRUE(Exists("plant_1.cfg"));
    EXPECT_EQ(Rows(h.ReadFile("plant_1.dta")).size(), 2u);
    EXPECT_TRUE(Posted("Current dta log file: plant_1.dta"));
    EXPECT_TRUE(Posted("Current cfg log file: plant_1.cfg"));
    EXPECT_TRUE(Posted("Data logging in progress: 2"));
    EXPECT_FALSE(Posted("Data logging in progress: 1")); // updated in place

    // The configuration beside the table is the whole system in save mode.
    const std::string cfg = h.ReadFile("plant_1.cfg");
    EXPECT_NE(cfg.find("  DmmyAppl:      a1\n"), std::string::npos);
    EXPECT_NE(cfg.find("  Evr:           AI1\n"), std::string::npos);

    // Switching off closes the pair.
    root->SysCommand(7);
    h.Step();
    EXPECT_TRUE(Posted("Current dta log file: Closed"));
    EXPECT_TRUE(Posted("Current cfg log file: Closed"));
    EXPECT_EQ(Rows(h.ReadFile("plant_1.dta")).size(), 2u);
}

TEST_F(DataLogs, AFullPairIsClosedAndTheNextDigitStartsWithTheFollowingStep)
{
    ASSERT_NE(Start("System: plant\nDebugNR= 3\n"), nullptr);
    ASSERT_EQ(root->DebugNR, 3);
    LogSteps(7);
    const std::vector<std::string> first = Rows(h.ReadFile("plant_1.dta"));
    const std::vector<std::string> second = Rows(h.ReadFile("plant_2.dta"));
    const std::vector<std::string> third = Rows(h.ReadFile("plant_3.dta"));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(Words(first[0])[0], "0");
    EXPECT_EQ(Words(first[2])[0], "2");
    EXPECT_EQ(Words(second[0])[0], "3");
    EXPECT_EQ(Words(third[0])[0], "6");
    // Every table can be read alone: each has its header and configuration.
    EXPECT_EQ(h.ReadFile("plant_2.dta").substr(0, 3), "// ");
    EXPECT_NE(h.ReadFile("plant_2.cfg").find("  System:        plant\n"), std::string::npos);
    EXPECT_TRUE(Posted("Current dta log file: plant_3.dta"));
}

TEST_F(DataLogs, TheDigitCyclesThroughZeroAndOverwritesTheOldest)
{
    ASSERT_NE(Start(), nullptr);
    root->DebugNR = 1;
    LogSteps(12);
    // 1..9, 0, then 1 and 2 again.
    for (int d = 0; d <= 9; ++d)
        EXPECT_TRUE(Exists("plant_" + std::to_string(d) + ".dta")) << d;
    EXPECT_EQ(Words(Rows(h.ReadFile("plant_0.dta"))[0])[0], "9");
    EXPECT_EQ(Words(Rows(h.ReadFile("plant_1.dta"))[0])[0], "10");
    EXPECT_EQ(Words(Rows(h.ReadFile("plant_2.dta"))[0])[0], "11");
}

TEST_F(DataLogs, WithAllTenTablesPresentTheOldestIsReusedFirst)
{
    const QDateTime base = QDateTime::currentDateTime().addDays(-2);
    const int age[10] = {5, 3, 9, 2, 1, 7, 4, 8, 6, 10}; // hours after base, by digit
    for (int d = 0; d <= 9; ++d) {
        const std::string name = "plant_" + std::to_string(d) + ".dta";
        h.WriteFile(name, "old\n");
        QFile f(QString::fromStdString(h.dir.Path(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(base.addSecs(3600 * age[d]), QFileDevice::FileModificationTime));
    }
    ASSERT_NE(Start(), nullptr);
    LogSteps(1);
    // Digit 4 is the oldest.
    EXPECT_TRUE(Posted("Current dta log file: plant_4.dta"));
    EXPECT_NE(h.ReadFile("plant_4.dta"), "old\n");
    EXPECT_EQ(h.ReadFile("plant_3.dta"), "old\n");
}

TEST_F(DataLogs, TheDataLogsOfAnotherProgramOfTheSameNameAreLeftAlone)
{
    // The system starts in an empty folder; then another program logging a
    // system of the same name starts its table plant_1.dta and holds it
    // (its own descriptor, as another process's would be). This system
    // writes data logs of a name of its own for the rest of the run.
    ASSERT_NE(Start("System: plant\nDebugNR= 2\n"), nullptr);
    const std::string theirs = h.dir.Path("plant_1.dta");
    h.WriteFile("plant_1.dta", "their rows\n");
    const int fd = ::open(theirs.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    LogSteps(3);
    EXPECT_EQ(h.ReadFile("plant_1.dta"), "their rows\n");
    EXPECT_FALSE(Exists("plant_2.dta")) << "their next table is theirs too";
    EXPECT_EQ(Rows(h.ReadFile("plant_2_1.dta")).size(), 2u);
    EXPECT_EQ(Rows(h.ReadFile("plant_2_2.dta")).size(), 1u);
    EXPECT_TRUE(Posted("Current dta log file: plant_2_2.dta"));
    EXPECT_TRUE(Posted("Current cfg log file: plant_2_2.cfg"));
    EXPECT_NE(h.Log().find("** Data logs plant_<digit>.dta are written by another program or system: this system "
                           "writes plant_2_<digit>.dta **"),
              std::string::npos)
        << h.Log();
    // Their program ends: the name stays this run's until a restart.
    ::close(fd);
    LogSteps(2);
    EXPECT_EQ(h.ReadFile("plant_1.dta"), "their rows\n");
    EXPECT_TRUE(Posted("Current dta log file: plant_2_3.dta"));
}

TEST_F(DataLogs, TwoProgramsOfOneNameLoseNoRowToEachOther)
{
    // A second program: a child process that runs the same system, its
    // steps numbered from 1000, one step each time it is told to (it runs
    // nothing but the engine and two pipes).
    const std::string config = std::string(PlantText) + "System: plant\nDebugNR= 3\n";
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(go[1]);
        ::close(done[0]);
        // Its own configuration file (entry 1), the same folder.
        Appl* other = h.Start(config + "N= 1000\n", 1);
        if (other)
            other->SysCommand(6);
        char c = 0;
        while (other && ::read(go[0], &c, 1) == 1) {
            h.Step(1, 1);
            if (::write(done[1], &c, 1) != 1)
                break;
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(done[1]);
    const auto otherStep = [&] {
        char c = 1;
        return ::write(go[1], &c, 1) == 1 && ::read(done[0], &c, 1) == 1;
    };

    // This program logs 5 steps, then the two step in turn: 25 and 20 rows,
    // fewer than ten tables of three rows each.
    ASSERT_NE(Start("System: plant\nDebugNR= 3\n"), nullptr);
    root->SysCommand(6);
    std::vector<int> ours;
    for (int k = 0; k < 25; ++k) {
        if (k >= 5) {
            ASSERT_TRUE(otherStep()) << "the other program ended";
        }
        h.Step();
        ours.push_back(root->N);
    }
    ::close(go[1]);
    ::waitpid(pid, nullptr, 0);
    ::close(done[0]);

    // Every row of each program is in some table.
    std::vector<int> found;
    for (const QString& file :
         QDir(QString::fromStdString(h.dir.Path())).entryList({QStringLiteral("plant*.dta")}, QDir::Files))
        for (const std::string& row : Rows(h.ReadFile(file.toStdString())))
            found.push_back(std::stoi(Words(row).at(0)));
    for (int n : ours)
        EXPECT_EQ(std::count(found.begin(), found.end(), n), 1) << "our step " << n;
    for (int n = 1000; n < 1020; ++n)
        EXPECT_EQ(std::count(found.begin(), found.end(), n), 1) << "their step " << n;
}

TEST_F(DataLogs, EqualTimesTakeTheFirstDigitInOrder)
{
    const QDateTime when = QDateTime::currentDateTime().addDays(-1);
    for (int d = 0; d <= 9; ++d) {
        const std::string name = "plant_" + std::to_string(d) + ".dta";
        h.WriteFile(name, "old\n");
        QFile f(QString::fromStdString(h.dir.Path(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_NE(Start(), nullptr);
    LogSteps(1);
    EXPECT_TRUE(Posted("Current dta log file: plant_1.dta"));
}

// A folder or a FIFO (whose open or write would wait for a reader) in a
// table's place is no table: nothing is written into it.
TEST(DataLogTables, ATableThatIsNoFileSwitchesLoggingOff)
{
    for (const NotAFile& c : NotAFileCases()) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        ASSERT_TRUE(c.make(h.dir.Path("plant_1.dta")));
        Appl* root = h.Start(PlantText);
        ASSERT_NE(root, nullptr);
        root->logSlot = 0; // the next pair takes the digit 1
        root->SysCommand(6);
        h.Step(2);
        EXPECT_TRUE(Posted(h, "Current dta log file: Open ERROR"));
        EXPECT_TRUE(Posted(h, "Current cfg log file: Open ERROR"));
        EXPECT_EQ(root->DebugOn & 1, 0);
        EXPECT_FALSE(Posted(h, "Data logging in progress: 1"));
    }
}

// A device in the table's place (/dev/full, whose every write fails) is
// refused at its open as any file that is no regular file: logging stops
// with the open error, said once, and nothing is written into it.
TEST_F(DataLogs, ADeviceAsTableIsRefusedAtItsOpen)
{
    ASSERT_TRUE(QFile::link("/dev/full", QString::fromStdString(h.dir.Path("plant_1.dta"))));
    ASSERT_NE(Start(), nullptr);
    root->logSlot = 0;
    LogSteps(4);
    size_t reports = 0;
    for (const std::string& t : Texts())
        reports += t == "Current dta log file: Open ERROR";
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(root->DebugOn & 1, 0);
    EXPECT_FALSE(Posted("Data logging in progress: 1"));
}

// A disk that fills in the middle of a row (here a file-size limit a few
// characters into the third row): the row is taken back whole, so the
// table ends with the last whole row, and the error is reported once.
TEST_F(DataLogs, ARowIsWrittenWholeOrNotAtAll)
{
    ASSERT_NE(Start(), nullptr);
    LogSteps(2);
    const std::string table = h.dir.Path("plant_1.dta");
    const std::string before = h.ReadFile("plant_1.dta");
    ASSERT_EQ(before.back(), '\n');

    // The program's own set-up: a write beyond the limit fails instead of
    // ending the program.
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &saved), 0);
    IgnoreFileSizeSignal();
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit tight{rlim_t(before.size() + 12), old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    h.Step(3);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &saved, nullptr), 0);

    EXPECT_EQ(h.ReadFile("plant_1.dta"), before) << "no piece of a row";
    size_t reports = 0;
    for (const std::string& t : Texts())
        reports += t == "Data log write ERROR: plant_1.dta";
    EXPECT_EQ(reports, 1u);
    const std::string log = h.Log();
    EXPECT_NE(log.find("** Data log write ERROR on plant_1.dta, logging stopped **\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Data log write ERROR"), log.rfind("Data log write ERROR"));
}

TEST_F(DataLogs, ConfigurationsWithPasswordsAreReadableByTheirOwnerOnly)
{
    // An existing file keeps no wider permission either.
    h.WriteFile("plant_1.cfg", "old\n");
    ASSERT_EQ(::chmod(h.dir.Path("plant_1.cfg").c_str(), 0644), 0);
    ASSERT_NE(Start("System: plant\nRootPwd= \"s3cret\"\nRoot= \"s3cret\"\n"), nullptr);
    LogSteps(1);
    EXPECT_EQ(Mode(h.dir.Path("plant_1.cfg")), 0600);
    EXPECT_NE(h.ReadFile("plant_1.cfg").find("RootPwd=  \"s3cret\""), std::string::npos);
    EXPECT_EQ(h.ReadFile("plant_1.dta").find("s3cret"), std::string::npos);
    EXPECT_EQ(h.Log().find("s3cret"), std::string::npos);
    for (const std::string& t : Texts())
        EXPECT_EQ(t.find("s3cret"), std::string::npos);
}

TEST_F(DataLogs, AMasterThatCannotOpenItsLogDoesNotRetryEveryStep)
{
    ASSERT_TRUE(QDir(QString::fromStdString(h.dir.Path())).mkdir("plant_1.dta"));
    RegisterEngineFakes();
    ASSERT_NE(Start("RecLink: l1\nRole= MASTER\n"), nullptr);
    ASSERT_NE(root->masterLink, nullptr);
    root->logSlot = 0;
    LogSteps(3);
    EXPECT_EQ(root->DebugOn & 1, 0);
    EXPECT_EQ(root->DebugON & 1, 0);
    EXPECT_FALSE(Exists("plant_2.dta"));
}
