// The program as a black box: the built executable started in a temporary
// folder (offscreen), its files inspected.
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace {

// Configuration names are the single-instance id: each test has its own,
// so that tests running side by side never meet.
std::string Unique(const std::string& stem)
{
    return stem + std::to_string(QCoreApplication::applicationPid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class Program : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& p : running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    std::string Path(const std::string& name) const { return (dir.path() + "/").toStdString() + name; }
    QProcess* Start(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                    const QString& folder = QString())
    {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(folder.isEmpty() ? dir.path() : folder);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KORVAN_EXECUTABLE), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        running.push_back(std::move(p));
        return running.back().get();
    }
    // Waits until what holds, or the time is up.
    static bool WaitFor(const std::function<bool()>& what, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!what()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    std::string Read(const std::string& name) const { return ReadTextFile(Path(name)); }
    QStringList Files(const QString& pattern) const
    {
        return QDir(dir.path()).entryList({pattern}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> running;
};

} // namespace

TEST_F(Program, VersionOptionWritesTheVersionFileAndEndsWithoutAWindowOrLog)
{
    // Without a display a window could not even be tried: the option must
    // end before the toolkit starts.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    noDisplay.remove(QStringLiteral("DISPLAY"));
    for (const QStringList& args : {QStringList{"-v"}, QStringList{"-v", "plant.cfg", "other.cfg"}}) {
        QFile::remove(dir.filePath(QStringLiteral("VOPC_CPP_VERSION.log")));
        QProcess* p = Start(args, noDisplay);
        ASSERT_TRUE(p->waitForFinished(30000)) << args.join(' ').toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(Read("VOPC_CPP_VERSION.log"), "Version info for Vopc: \n$Revision: 133 $, $Date: 15-08-06 13:05 $");
        EXPECT_TRUE(Files(QStringLiteral("*.out")).isEmpty()) << "no log";
    }
}

TEST_F(Program, StartedOnAConfigurationItLogsItsChangesAndWaitsForRun)
{
    // A simulated system starts stopped: the operator starts it with "Run"
    // in the "&Run" menu (the GUI tests step it through the same window).
    const std::string cfg = Unique("column") + ".cfg";
    WriteTextFile(Path(cfg), "System: column\n"
                             "Nsecs= 60\n"
                             "ChngLogOn= ON\n"
                             "EventOn= ON\n"
                             "Event: column N= 3 Ncycle= 5 Cmd= '.Text1= \"stepped\"'\n");
    QProcess* p = Start({QString::fromStdString(cfg)});
    ASSERT_TRUE(WaitFor([&] { return Read("column.chg").find("Ncycle=") != std::string::npos; }))
        << Read("column.chg");
    EXPECT_EQ(p->state(), QProcess::Running);
    const std::string chg = Read("column.chg");
    EXPECT_EQ(chg.rfind("\n\n// System column (re)started at ", 0), 0u) << chg;
    for (const char* line : {"System:", "Nsecs=", "ChngLogOn=", "Event:", "Ncycle="})
        EXPECT_NE(chg.find(line), std::string::npos) << "the whole configuration: " << line << "\n" << chg;
    EXPECT_EQ(chg.find("   Event: column N= 3 Cmd="), std::string::npos) << "not stepped\n" << chg;

    // The log is named by the configuration's base name.
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromStdString(Unique("column") + ".out"))));
}

TEST_F(Program, ASecondStartWithTheSameConfigurationEndsAtOnce)
{
    const std::string cfg = Unique("plant") + ".cfg";
    WriteTextFile(Path(cfg), "System: plant\nChngLogOn= ON\n");
    QProcess* first = Start({QString::fromStdString(cfg)});
    ASSERT_TRUE(WaitFor([&] { return !Read("plant.chg").empty(); }));
    const QStringList logsBefore = Files(QStringLiteral("*.out"));

    QProcess* second = Start({QString::fromStdString(cfg)});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Files(QStringLiteral("*.out")), logsBefore) << "the second start touches no log";
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another configuration is another instance.
    const std::string other = Unique("other") + ".cfg";
    WriteTextFile(Path(other), "System: other\nChngLogOn= ON\n");
    Start({QString::fromStdString(other)});
    EXPECT_TRUE(WaitFor([&] { return !Read("other.chg").empty(); }));
}

TEST_F(Program, AnOldLogIsKeptUnderTheDatedNameAndNoEarlierLogIsLost)
{
    // Started as "./<name>.cfg": the log is still named by the file's own name.
    const std::string base = Unique("plant");
    WriteTextFile(Path(base + ".cfg"), "System: plant\nChngLogOn= ON\n");
    WriteTextFile(Path(base + ".out"), "the run before\n");
    const QStringList args{QString::fromStdString("./" + base + ".cfg")};

    QProcess* a = Start(args);
    ASSERT_TRUE(WaitFor([&] { return !Read("plant.chg").empty(); }));
    a->kill();
    a->waitForFinished(10000);
    const QRegularExpression dated(QString::fromStdString("^" + base + "_\\d{8}_\\d{4}(_\\d+)?\\.out$"));
    QStringList kept = Files(QString::fromStdString(base + "_*.out")).filter(dated);
    ASSERT_EQ(kept.size(), 1) << Files("*").join(' ').toStdString();
    EXPECT_EQ(Read(kept[0].toStdString()), "the run before\n");
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromStdString(base + ".out"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".out"))));

    // A start right after (mostly within the same minute) keeps both.
    WriteTextFile(Path(base + ".out"), "the first run\n");
    QFile::remove(dir.filePath(QStringLiteral("plant.chg")));
    QProcess* b = Start(args);
    ASSERT_TRUE(WaitFor([&] { return !Read("plant.chg").empty(); }));
    b->kill();
    b->waitForFinished(10000);
    kept = Files(QString::fromStdString(base + "_*.out")).filter(dated);
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    QStringList contents;
    for (const QString& f : kept)
        contents << QString::fromStdString(Read(f.toStdString()));
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"the first run\n", "the run before\n"}));
}

TEST_F(Program, OneInstancePerConfigurationFileWhateverItsNameOrFolder)
{
    // Two files of one name in two folders run side by side; one file
    // named another way is the running one.
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    WriteTextFile((a + "/plant.cfg").toStdString(), "System: pa\nChngLogOn= ON\n");
    WriteTextFile((b + "/plant.cfg").toStdString(), "System: pb\nChngLogOn= ON\n");
    const auto env = QProcessEnvironment::systemEnvironment();
    QProcess* first = Start({QStringLiteral("plant.cfg")}, env, a);
    QProcess* second = Start({QStringLiteral("plant.cfg")}, env, b);
    ASSERT_TRUE(WaitFor([&] { return !Read("a/pa.chg").empty() && !Read("b/pb.chg").empty(); }))
        << "both run";
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(second->state(), QProcess::Running);

    for (const QString& other : {QStringLiteral("a/plant.cfg"), QStringLiteral("./b/../a/plant.cfg"), a + "/plant.cfg"}) {
        QProcess* again = Start({other});
        ASSERT_TRUE(again->waitForFinished(20000)) << other.toStdString();
        EXPECT_EQ(again->exitCode(), 0);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plant.out")))) << "no later start opened a log";
}

TEST_F(Program, AnEmptyConfigurationNameIsReportedInTheLog)
{
    // The log of an empty name is ".out"; the folder is the test's own.
    // No system starts: the program runs on with nothing to step, and
    // nothing is written in the name of a system "none".
    QProcess* p = Start({QString()});
    ASSERT_TRUE(WaitFor([&] { return Read(".out").find("** ERROR empty configuration name") != std::string::npos; }))
        << Read(".out");
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_TRUE(Files(QStringLiteral("none*")).isEmpty());
}

TEST_F(Program, AConfigurationReachesTheSimulatedOpcServerByItsProgId)
{
    const std::string cfg = Unique("opc") + ".cfg";
    WriteTextFile(Path(cfg), "System: opcplant\nVopcProc: opcplant\nSite= OPCSIMUL\n"
                             "ServName= \"Korvan.OpcSim.1\"\nDmmyAppl: opcplant\n");
    QProcess* p = Start({QString::fromStdString(cfg)});
    ASSERT_TRUE(WaitFor([&] { return Read("opcplant.cnc").find("All OPC Items connected") != std::string::npos; }))
        << Read("opcplant.cnc");
    EXPECT_NE(Read("opcplant.cnc").find("\nAdded group KORVAN, datarate = 100 ms\n"), std::string::npos);
    EXPECT_EQ(p->state(), QProcess::Running);

    // A server that is not there ends the program with -1.
    const std::string bad = Unique("noserver") + ".cfg";
    WriteTextFile(Path(bad), "System: noserver\nVopcProc: noserver\nSite= OPCSIMUL\n"
                             "ServName= \"No.Such.1\"\nDmmyAppl: noserver\n");
    QProcess* q = Start({QString::fromStdString(bad)});
    ASSERT_TRUE(q->waitForFinished(60000));
    EXPECT_EQ(q->exitCode(), 255);
    EXPECT_NE(Read("noserver.cnc").find("\nUNABLE to connect to server No.Such.1\n"), std::string::npos)
        << Read("noserver.cnc");
}

TEST_F(Program, TheSimulatedServerTakesThePlantNamedLikeTheConfiguration)
{
    // The table's item type reaches the connection listing: the plant came
    // from the file beside the configuration.
    const std::string base = Unique("plant");
    const std::string cfg = "System: plant\nVopcProc: plant\nServName= \"Korvan.OpcSim.1\"\nSite= OPCSIMUL\n"
                            "VopcTvr: T1\nMeasTag= \"TI1.PV\"\nDmmyAppl: plant\nTvr: T1\n";
    WriteTextFile(Path(base + ".cfg"), cfg);
    WriteTextFile(Path(base + ".opcsim"), "item TI1.PV R4 20 r\n");
    QProcess* p = Start({QString::fromStdString(base + ".cfg")});
    ASSERT_TRUE(WaitFor([&] { return Read("plant.cnc").find("TI1.PV\t Datatype=Float") != std::string::npos; }))
        << Read("plant.cnc") << Read(base + ".out");
    EXPECT_NE(Read(base + ".out").find("Simulated OPC server: items and lags from ./" + base + ".opcsim"),
              std::string::npos);
    p->kill();
    p->waitForFinished(10000);

    // A table with an error is not taken, and the log names the line.
    const std::string broken = Unique("broken");
    WriteTextFile(Path(broken + ".cfg"), cfg);
    WriteTextFile(Path(broken + ".opcsim"), "item TI1.PV R4 20 r\nlag TI1.PV NOWHERE 5\n");
    QFile::remove(dir.filePath(QStringLiteral("plant.cnc")));
    Start({QString::fromStdString(broken + ".cfg")});
    ASSERT_TRUE(WaitFor([&] { return Read("plant.cnc").find("ERROR adding Item: TI1.PV") != std::string::npos; }))
        << Read("plant.cnc");
    const std::string log = Read(broken + ".out");
    EXPECT_NE(log.find("** Simulated OPC server: ./" + broken + ".opcsim not taken: "), std::string::npos) << log;
    EXPECT_NE(log.find("line 2"), std::string::npos) << log;
}

namespace {

// The program started under a file-size limit, as by "ulimit -f".
class LimitedProcess : public QProcess {
public:
    explicit LimitedProcess(rlim_t bytes) : bytes_(bytes) {}

protected:
    void setupChildProcess() override
    {
        const rlimit limit{bytes_, bytes_};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t bytes_;
};

} // namespace

// A write beyond the limit fails and is reported; the program goes on
// (without its own set-up the system's signal would end it there).
TEST_F(Program, AFileSizeLimitIsAWriteErrorThatTheProgramReports)
{
    const std::string base = Unique("capped");
    // The change log's first record, the whole configuration, is beyond
    // the limit.
    WriteTextFile(Path(base + ".cfg"), "System: capped\nText1= \"" + std::string(6000, 'x') + "\"\n");
    auto p = std::make_unique<LimitedProcess>(4096);
    p->setWorkingDirectory(dir.path());
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(KORVAN_EXECUTABLE), {QString::fromStdString(base + ".cfg")});
    ASSERT_TRUE(p->waitForStarted(10000));
    QProcess* program = p.get();
    running.push_back(std::move(p));
    const std::string report = "** Change log write ERROR on capped.chg, changes not recorded **";
    ASSERT_TRUE(WaitFor([&] {
        return Read(base + ".out").find(report) != std::string::npos || program->state() == QProcess::NotRunning;
    })) << Read(base + ".out");
    EXPECT_NE(Read(base + ".out").find(report), std::string::npos) << Read(base + ".out");
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_LE(QFileInfo(dir.filePath(QStringLiteral("capped.chg"))).size(), 4096);
}

// An example run by the program itself for some steps and ended the normal
// way (a termination signal ends its event loop; the systems are deleted,
// the log closed), under the leak checker in sanitised builds: the leak
// check at exit finds nothing, with only Qt's own allocations suppressed.
TEST_F(Program, TheExampleRunsAndEndsNormallyWithoutLeaks)
{
    // A simulated system waits for the operator's "Run"; a system connected
    // to a plant's OPC server steps on its own, one step per step time, from
    // the start. So the run is the OPC example's MPC on the program's
    // simulated server, connected as a plant server of no particular site
    // ("SITENONE"), with a step time of a second instead of a minute and its
    // data log switched on so that the steps can be counted.
    const QDir examples(QString::fromStdString(TestDataPath("../../examples")));
    const std::string base = Unique("opc_column");
    std::string cfg = ReadTextFile(examples.filePath(QStringLiteral("opc_column.cfg")).toStdString());
    const std::string simulated = "\nSite= OPCSIMUL\n";
    const size_t site = cfg.find(simulated);
    ASSERT_NE(site, std::string::npos);
    cfg.replace(site, simulated.size(), "\nSite= SITENONE\n");
    WriteTextFile(Path(base + ".cfg"), cfg + "\nSystem: opccolumn\nNsecs= 1\nDebugOn= 0001\n");
    WriteTextFile(Path(base + ".opcsim"),
                  ReadTextFile(examples.filePath(QStringLiteral("opc_column.opcsim")).toStdString()));
    QDir().mkpath(dir.filePath(QStringLiteral("models")));
    for (const QString& f : QDir(examples.filePath(QStringLiteral("models"))).entryList(QDir::Files))
        QFile::copy(examples.filePath("models/" + f), dir.filePath("models/" + f));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=%1:print_suppressions=0:malloc_context_size=2")
                   .arg(QString::fromStdString(TestDataPath("../lsan.supp"))));
    QProcess* p = Start({QString::fromStdString(base + ".cfg")}, env);
    // The row of the start and three steps of the controller.
    auto rows = [&] {
        const std::string table = Read("opccolumn_1.dta");
        const size_t body = table.find("\n\n");
        return body == std::string::npos ? 0 : std::count(table.begin() + long(body) + 2, table.end(), '\n');
    };
    ASSERT_TRUE(WaitFor([&] { return rows() >= 4; }, 30000)) << Read(base + ".out");
    ::kill(pid_t(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(30000));
    // A leak found at exit (reported on the error channel) would end it with
    // the leak checker's status instead.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    const std::string log = Read(base + ".out");
    EXPECT_EQ(log.find("MISSING"), std::string::npos) << log;
    EXPECT_EQ(Read("ctrl.cnc").find("ERROR"), std::string::npos) << Read("ctrl.cnc");
}
