// The files a system writes to read back: the saved pair replaces the last
// good one only when both are whole, and a saved configuration or change
// log that was cut short says so when it is read; a file read from outside
// is the one that was checked.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "infile.h"
#include "mmbrupdt.h"
#include "outfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A system whose saved table (one row per step from 0) is far longer than
// its saved configuration.
const char* const PlantText = "System: plant\nText1= \"Saved plant\"\nN= 20000\nMsgBox: alarms\nMinLvl= 1\n"
                              "MaxLvl= 2\nRecAppl: a1\n";

// The number of the last line of text that holds anything.
long LastLine(const std::string& text)
{
    const size_t last = text.find_last_not_of('\n');
    return last == std::string::npos ? 0 : 1 + long(std::count(text.begin(), text.begin() + long(last), '\n'));
}

std::vector<std::string> Leftovers(const ScratchDir& dir)
{
    std::vector<std::string> names;
    for (const QString& f : QDir(QString::fromStdString(dir.Path())).entryList({"*.tmp"}, QDir::Files))
        names.push_back(f.toStdString());
    return names;
}

// The plant started and saved once: its system (null when it did not
// start) and the pair that save wrote.
struct SavedPlant {
    Appl* root = nullptr;
    std::string cfg;
    std::string dta;
};

SavedPlant StartAndSave(EngineHarness& h)
{
    RegisterEngineFakes();
    SavedPlant plant;
    plant.root = h.Start(PlantText);
    if (plant.root) {
        plant.root->SaveState();
        plant.cfg = h.ReadFile("plant_s.cfg");
        plant.dta = h.ReadFile("plant_s.dta");
    }
    return plant;
}

// Sets the process's file-size limit for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit tight{bytes, old_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

// Answers of a folder's locks in place of flock's while it lives.
class FolderLocks {
public:
    explicit FolderLocks(FileLocker locker) : previous_(SetFileLocker(locker)) {}
    ~FolderLocks() { SetFileLocker(previous_); }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    FileLocker previous_;
};

// A network folder without its lock service.
int NoLocks(int, int)
{
    errno = ENOLCK;
    return -1;
}

// The next HeldTimes locks that writers take of their new files are held
// by another program (a tidier that took the file for a left one); the
// rest are flock's.
int HeldTimes = 0;
int HeldByAnother(int fd, int operation)
{
    const bool writer = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
    if (writer && (operation & LOCK_EX) && HeldTimes > 0) {
        --HeldTimes;
        errno = EWOULDBLOCK;
        return -1;
    }
    return ::flock(fd, operation);
}

// A process number that no process has now.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

// The old pair is byte for byte what the last good save wrote, whether the
// writing of the new one stops in its configuration or in its table, and
// whether the program ends there (a child killed by the file-size signal
// in the middle of its save, as a power cut or kill would end it) or gets
// the write error (the program's own set-up ignores that signal, so a full
// disk and a file-size limit are both a failed write).
TEST(SaveState, TheLastGoodPairStaysWhateverStopsTheNextSave)
{
    struct Case {
        const char* name;
        bool killed;
        bool inTable; // the limit falls in the table, after the configuration
    };
    const Case cases[] = {
        {"killed in the configuration", true, false},
        {"killed in the table", true, true},
        {"write error in the configuration", false, false},
        {"write error in the table", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        const SavedPlant saved = StartAndSave(h);
        Appl* const root = saved.root;
        ASSERT_NE(root, nullptr);
        const std::string& cfg = saved.cfg;
        const std::string& dta = saved.dta;
        ASSERT_GT(dta.size(), 4 * cfg.size());
        ASSERT_EQ(cfg.substr(cfg.size() - 25), "\n// End of configuration\n");

        // The next save is of another state.
        root->SetText1("Saved again");
        root->N += 100;
        const rlim_t limit = c.inTable ? rlim_t(2 * cfg.size()) : rlim_t(cfg.size() / 2);
        if (c.killed) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::signal(SIGXFSZ, SIG_DFL);
                FileSizeLimit tight(limit);
                root->SaveState();
                ::_exit(tight.Ok() ? 0 : 1); // not reached when the limit ends it
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << std::hex << status;
            EXPECT_EQ(Leftovers(h.dir).size(), c.inTable ? 2u : 1u) << "the ended writer's temporary files";
        } else {
            struct sigaction before {};
            ::sigaction(SIGXFSZ, nullptr, &before);
            IgnoreFileSizeSignal();
            {
                FileSizeLimit tight(limit);
                ASSERT_TRUE(tight.Ok());
                root->SaveState();
            }
            ::sigaction(SIGXFSZ, &before, nullptr);
            const std::string file = c.inTable ? "plant_s.dta" : "plant_s.cfg";
            EXPECT_EQ(EngineHarness::Texts(h.Box("alarms")).back(), "Cannot write save file: " + file);
            EXPECT_NE(h.Log().find("** Cannot write save file: " + file + ": write: File too large **"),
                      std::string::npos)
                << h.Log();
            EXPECT_EQ(Leftovers(h.dir), std::vector<std::string>{});
        }
        EXPECT_EQ(h.ReadFile("plant_s.cfg"), cfg);
        EXPECT_EQ(h.ReadFile("plant_s.dta"), dta);

        // Without the limit the next save replaces the pair, and what the
        // ended one left is gone.
        root->SaveState();
        EXPECT_NE(h.ReadFile("plant_s.cfg").find("Saved again"), std::string::npos);
        EXPECT_GT(h.ReadFile("plant_s.dta").size(), dta.size());
        EXPECT_EQ(Leftovers(h.dir), std::vector<std::string>{});
    }
}

// Where the lock of a temporary file cannot be had, a save still replaces
// the pair whole and leaves no temporary file. A folder that takes no locks
// (ENOLCK, as a network folder without its lock service answers) is
// written without them, said once with the system's words; there what a
// cut-off writer left is known by its process number: an ended process's
// and this process's own from before are removed, a running one's kept. A
// new file another program holds is removed at once and another name made;
// only when every name made is held does the save fail, saying so, with the
// old pair and nothing else left.
TEST(SaveState, ASaveWhereLocksCannotBeHadIsWholeAndLeavesNoTemporaryFile)
{
    const std::string unlocked = "** Files in the working folder cannot be locked (No locks available): files are "
                                 "written whole there without their lock, and what a cut-off writer left there is "
                                 "known by its process number **\n";
    const std::string failed =
        "** Cannot open save file: plant_s.cfg: open: every temporary file made for it was held by another program **\n";
    struct Case {
        const char* name;
        FileLocker locker;
        int held;
        bool saved;
        std::string log; // of two saves
    } const cases[] = {
        {"a folder without locks", &NoLocks, 0, true, unlocked},
        {"the first two files held by another", &HeldByAnother, 2, true, ""},
        {"every file held by another", &HeldByAnother, 1000, false, failed + failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        const SavedPlant old = StartAndSave(h);
        ASSERT_NE(old.root, nullptr);
        old.root->SetText1("Saved again");
        // Left beside the pair by writers that ran before: judged by their
        // process numbers where nothing can be locked.
        const std::string running = "plant_s.dta." + std::to_string(::getppid()) + "-1.tmp";
        const std::vector<std::string> left = {"plant_s.dta." + std::to_string(EndedProcess()) + "-0.tmp",
                                               "plant_s.dta." + std::to_string(::getpid()) + "-5.tmp", running};
        for (const std::string& name : left)
            h.WriteFile(name, "left\n");
        h.Log(); // what was logged so far, out
        h.WriteFile("test.out", "");
        {
            FolderLocks locks(c.locker);
            HeldTimes = c.held;
            old.root->SaveState();
            old.root->SaveState();
        }
        std::string log = h.Log();
        if (log.rfind('\n', 0) == 0)
            log.erase(0, 1); // the end of the line of a message posted before
        EXPECT_EQ(log, c.log);
        const std::string cfg = h.ReadFile("plant_s.cfg");
        const std::string dta = h.ReadFile("plant_s.dta");
        if (c.saved) {
            EXPECT_NE(cfg.find("Saved again"), std::string::npos);
            EXPECT_EQ(cfg.substr(cfg.size() - 25), "\n// End of configuration\n");
            EXPECT_EQ(std::count(dta.begin(), dta.end(), '\n'), std::count(old.dta.begin(), old.dta.end(), '\n'));
        } else {
            EXPECT_EQ(cfg, old.cfg);
            EXPECT_EQ(dta, old.dta);
        }
        // Its own are gone; so are those of ended writers (where locks
        // tell, all three: none is held).
        const std::vector<std::string> kept =
            c.locker == &NoLocks ? std::vector<std::string>{running} : std::vector<std::string>{};
        EXPECT_EQ(Leftovers(h.dir), kept);
    }
}

// At its start a system removes what saves of its pair that were cut off
// left (files of exactly the temporary names that no writer holds), keeps
// a running writer's (it holds its file's lock, whatever its process
// number means here), and completes a pair whose save was cut off between
// its two renames: the table in place, the configuration saved with it
// still beside the older one.
TEST(SaveState, TheStartTidiesWhatCutOffSavesLeft)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    const std::string oldCfg = h.ReadFile("plant_s.cfg");
    ASSERT_EQ(::rename("plant_s.cfg", "older.cfg"), 0); // keeps its time

    // A writer that ran the whole save and then ended: its configuration
    // is put back under the name of a temporary file of its own.
    root->SetText1("Saved again");
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        root->SaveState();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string newCfg = h.ReadFile("plant_s.cfg");
    const std::string newDta = h.ReadFile("plant_s.dta");
    ASSERT_NE(newCfg.find("Saved again"), std::string::npos);
    const std::string tmp = ".cfg." + std::to_string(ended) + "-";
    ASSERT_EQ(::rename("plant_s.cfg", ("plant_s" + tmp + "7.tmp").c_str()), 0);
    ASSERT_EQ(::rename("older.cfg", "plant_s.cfg"), 0);

    // A writer that runs still, in a process whose number means nothing
    // here (another container sharing the folder): it holds its file. And a
    // file named after a running process that nobody holds: left behind.
    const std::string live = "plant_s.dta." + std::to_string(ended) + "-0.tmp";
    h.WriteFile(live, "kept\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        const int fd = ::open(live.c_str(), O_RDONLY);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        const char said = held ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char holds = 0;
    ASSERT_EQ(::read(ready[0], &holds, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(holds, 'y');
    h.WriteFile("plant_s.dta." + std::to_string(running) + "-1.tmp", "its writer ended\n");
    // Files of names the program does not write are not its own, of
    // whatever form: they stay.
    const std::string foreign = "report.txt." + std::to_string(ended) + "-3.tmp";
    const std::vector<std::string> kept = {"plant_s" + tmp + "1.tmp.bak",
                                           "plant_s" + tmp + "x.tmp",
                                           "plant_s.cfg.-1.tmp",
                                           "plant_s.cfg.0" + std::to_string(ended) + "-1.tmp",
                                           "plant_s.cfg." + std::to_string(ended) + "_-1.tmp",
                                           "plant_s.cfg." + std::to_string(ended) + "_07-1.tmp",
                                           "other_s" + tmp + "1.tmp",
                                           "notes.2024-12.tmp",
                                           foreign,
                                           "plant_s" + tmp + "2.tmp"};
    for (const std::string& name : kept)
        if (name != kept.back())
            h.WriteFile(name, "kept\n");
    ASSERT_EQ(::mkdir(kept.back().c_str(), 0700), 0);
    h.WriteFile("plant_s" + tmp + "3.tmp", newCfg.substr(0, newCfg.size() / 2)); // cut short: removed
    h.WriteFile("plant_s.dta." + std::to_string(::getpid()) + "-9.tmp", "this program, started before\n");

    h.Log(); // what was logged so far, out
    h.WriteFile("test.out", "");
    ASSERT_EQ(h.Init(), root);
    EXPECT_EQ(h.ReadFile("plant_s.cfg"), newCfg);
    EXPECT_EQ(h.ReadFile("plant_s.dta"), newDta);
    std::vector<std::string> expected = {live,
                                         "plant_s" + tmp + "x.tmp",
                                         "plant_s.cfg.-1.tmp",
                                         "plant_s.cfg.0" + std::to_string(ended) + "-1.tmp",
                                         "plant_s.cfg." + std::to_string(ended) + "_-1.tmp",
                                         "plant_s.cfg." + std::to_string(ended) + "_07-1.tmp",
                                         "other_s" + tmp + "1.tmp",
                                         "notes.2024-12.tmp",
                                         foreign};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Leftovers(h.dir), expected) << h.Log();
    EXPECT_TRUE(QFile::exists(QString::fromStdString("plant_s" + tmp + "1.tmp.bak")));
    EXPECT_TRUE(QDir(QString::fromStdString("plant_s" + tmp + "2.tmp")).exists());
    const std::string said = "The last save was cut off between plant_s.dta and plant_s.cfg: plant_s" + tmp +
                             "7.tmp, the configuration saved with plant_s.dta, now takes the place of the older "
                             "plant_s.cfg";
    const std::string removed = "Removed 3 temporary files of saves of plant_s.cfg and plant_s.dta that were cut off";
    EXPECT_NE(h.Log().find("\n** " + said + " **\n** " + removed + " **\n"), std::string::npos) << h.Log();
    EXPECT_EQ(EngineHarness::Texts(h.Box("alarms")),
              (std::vector<std::string>{"*** " + said + " ***", "*** " + removed + " ***"}));

    // Said once: the next start finds nothing to do.
    h.WriteFile("test.out", "");
    h.Init();
    EXPECT_EQ(h.Log(), "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(live)));
    EXPECT_NE(oldCfg, newCfg);
    ::kill(running, SIGKILL);
    ::waitpid(running, &status, 0);
}

// Where nothing can be locked, a writer is known by its process number and
// that process's start, which its temporary file's name gives: a save cut
// off between its two renames whose number a live process of another start
// has now (after a reboot, or given again) is completed at the start, and
// the other temporary files of that number and start are removed; a live
// writer's file is kept, though it is whole and newer than the pair's
// configuration, and so is a file of the earlier form, known by its number
// alone.
TEST(SaveState, WhereNothingLocksAWriterIsKnownByItsNumberAndItsStart)
{
    EngineHarness h;
    RegisterEngineFakes();
    FolderLocks locks(&NoLocks);
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    ASSERT_EQ(::rename("plant_s.cfg", "older.cfg"), 0);
    root->SetText1("Saved again");
    root->SaveState();
    const std::string newCfg = h.ReadFile("plant_s.cfg");
    const std::string newDta = h.ReadFile("plant_s.dta");
    ASSERT_NE(newCfg.find("Saved again"), std::string::npos);
    ASSERT_EQ(::rename("plant_s.cfg", "cut.cfg"), 0);
    ASSERT_EQ(::rename("older.cfg", "plant_s.cfg"), 0);

    // A live writer of the configuration, in the middle of its save: it has
    // written the whole text and not yet put it in place.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        WholeFile out;
        bool open = out.Open("plant_s.cfg", false);
        if (open) {
            out << "// the live writer's\n" << newCfg;
            out.flush();
        }
        const char said = open && out.good() ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char wrote = 0;
    ASSERT_EQ(::read(ready[0], &wrote, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(wrote, 'y');
    std::string liveName;
    for (const std::string& name : Leftovers(h.dir))
        if (name.rfind("plant_s.cfg." + std::to_string(running) + "_", 0) == 0)
            liveName = name;
    ASSERT_FALSE(liveName.empty()) << "the live writer's file carries its number and start";
    const size_t startAt = liveName.find('_', std::string("plant_s.cfg.").size()) + 1;
    const unsigned long long liveStart = std::stoull(liveName.substr(startAt, liveName.find('-', startAt) - startAt));
    const std::string runningText = std::to_string(running);
    const std::string before = runningText + "_" + std::to_string(liveStart + 8640000); // its life before a boot
    const std::string cut = "plant_s.cfg." + before + "-7.tmp";
    ASSERT_EQ(::rename("cut.cfg", cut.c_str()), 0);
    const std::string oldForm = "plant_s.dta." + runningText + "-2.tmp";
    const std::vector<std::string> removed = {"plant_s.dta." + before + "-8.tmp",
                                              "plant_s.dta." + std::to_string(EndedProcess()) + "_5-0.tmp"};
    for (const std::string& name : removed)
        h.WriteFile(name, "left\n");
    h.WriteFile(oldForm, "kept\n");
    // The pair's configuration, the cut save's, the live writer's, the
    // table: each newer than the one before.
    const timespec now{::time(nullptr), 0};
    const std::pair<std::string, long> times[] = {{"plant_s.cfg", -40}, {cut, -30}, {liveName, -20},
                                                  {"plant_s.dta", -10}};
    for (const auto& [name, ago] : times) {
        const timespec both[2] = {{now.tv_sec + ago, 0}, {now.tv_sec + ago, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), both, 0), 0) << name;
    }

    h.Log(); // what was logged so far, out
    h.WriteFile("test.out", "");
    ASSERT_EQ(h.Init(), root);
    EXPECT_EQ(h.ReadFile("plant_s.cfg"), newCfg) << h.Log();
    EXPECT_EQ(h.ReadFile("plant_s.dta"), newDta);
    std::vector<std::string> kept = {liveName, oldForm};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Leftovers(h.dir), kept) << h.Log();
    EXPECT_EQ(h.ReadFile(liveName), "// the live writer's\n" + newCfg);
    EXPECT_NE(h.Log().find("\n** The last save was cut off between plant_s.dta and plant_s.cfg: " + cut +
                           ", the configuration saved with plant_s.dta, now takes the place of the older plant_s.cfg "
                           "**\n** Removed 2 temporary files of saves of plant_s.cfg and plant_s.dta that were cut "
                           "off **\n"),
              std::string::npos)
        << h.Log();
    int status = 0;
    ::kill(running, SIGKILL);
    ::waitpid(running, &status, 0);
}

// A start from the saved configuration of a pair whose save was cut off
// between its two renames completes the pair before it reads: it runs the
// configuration saved with the table, not the older one, and a save after
// it keeps that.
TEST(SaveState, AStartFromACutSaveRunsTheNewerConfiguration)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    ASSERT_EQ(::rename("plant_s.cfg", "older.cfg"), 0); // keeps its time
    root->SetText1("Saved again");
    root->SaveState();
    const std::string cut = "plant_s.cfg." + std::to_string(::getpid() + 1) + "-3.tmp";
    ASSERT_EQ(::rename("plant_s.cfg", cut.c_str()), 0);
    ASSERT_EQ(::rename("older.cfg", "plant_s.cfg"), 0);
    h.Delete();

    h.WriteFile("test.out", "");
    h.SetConfiguration(0, "plant_s.cfg");
    Appl* again = h.Init();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetText1(), "Saved again");
    EXPECT_NE(h.Log().find("The last save was cut off between plant_s.dta and plant_s.cfg: " + cut), std::string::npos)
        << h.Log();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cut)));
    again->SaveState();
    EXPECT_NE(h.ReadFile("plant_s.cfg").find("Saved again"), std::string::npos);
}

// A saved file takes the place of the old one as it was: its permissions,
// and a link is written through to where it points.
TEST(SaveState, ASavedFileKeepsThePermissionsAndLinkOfTheOldOne)
{
    EngineHarness h;
    ASSERT_TRUE(QDir().mkpath("keep"));
    h.WriteFile("keep/plant_s.dta", "old\n");
    ASSERT_EQ(::chmod("keep/plant_s.dta", 0640), 0);
    ASSERT_EQ(::symlink("keep/plant_s.dta", "plant_s.dta"), 0);
    Appl* root = h.Start("System: plant\n");
    ASSERT_NE(root, nullptr);
    root->SaveState();
    struct stat link {};
    ASSERT_EQ(::lstat("plant_s.dta", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(h.ReadFile("keep/plant_s.dta").rfind("// ", 0), 0u);
    struct stat kept {};
    ASSERT_EQ(::stat("keep/plant_s.dta", &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0640u);
}

// A saved configuration or change log cut anywhere before its closing line
// is read as far as it goes and reported with its last line; whole, without
// the opening line (written before there was one), or with lines added by
// hand after its closing line, it is read without a word.
TEST(SavedFiles, ACopyCutShortIsReportedWithItsLastLine)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start(PlantText);
    ASSERT_NE(root, nullptr);
    root->SaveState();
    const std::string saved = h.ReadFile("plant_s.cfg");
    root->N = 10;
    MmbrUpdt("Nsecs= 7", root, MmbrFlag::Apply);
    const std::string changes = h.ReadFile("plant.chg");
    const size_t event = changes.find("Event: plant N= 10 ");
    ASSERT_NE(event, std::string::npos) << changes;
    h.Delete();

    const std::string opening = std::string(Cnfg::OpeningLine) + "\n";
    ASSERT_EQ(saved.rfind(opening, 0), 0u);
    struct Cut {
        std::string text;
        bool reported;
    };
    std::vector<Cut> cuts = {
        {saved, false},
        {saved.substr(0, saved.size() - 1), false}, // only the last line end lost
        {saved.substr(opening.size()), false},      // no opening line
        {saved.substr(opening.size(), saved.find('\n', saved.size() / 2) - opening.size()), false},
        {changes, false},
        {changes + "System: plant EventOn= ON\n", false}, // added by hand to replay it
        {saved + "Nsecs= 5\n", false},
        {changes.substr(0, event + std::string("Event: plant N= 1").size()), true}, // "N= 10" cut to "N= 1"
        {opening, true},
    };
    for (size_t n = opening.size() + 1; n + 2 < saved.size(); n += 97)
        cuts.push_back({saved.substr(0, n), true});
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.text);
        h.WriteFile("cut.cfg", c.text);
        h.SetConfiguration(0, "cut.cfg");
        // A copy cut before its "System:" line starts no system: the log
        // alone says so.
        Appl* read = h.Init();
        if (!read) {
            EXPECT_TRUE(c.reported);
        }
        const std::string report =
            "Configuration cut.cfg ends before its closing line: read up to line " + std::to_string(LastLine(c.text));
        const std::string log = h.Log();
        std::vector<std::string> texts; // of every box: the system's own or "alarms" takes it
        for (node* box = read ? read->mssgs->First() : nullptr; box; box = box->Next())
            for (const std::string& t : EngineHarness::Texts(dynamic_cast<Mssg*>(box)))
                texts.push_back(t);
        if (!c.reported) {
            EXPECT_EQ(log.find("closing line"), std::string::npos) << log;
            EXPECT_EQ(log.find("read only up to"), std::string::npos) << log;
        } else if (log.find("read only up to line") == std::string::npos) {
            // (A cut inside a quoted text stops the reading there instead;
            // that is reported with its own line.)
            EXPECT_NE(log.find("** " + report + " **\n"), std::string::npos) << log;
            if (read) {
                EXPECT_NE(std::find(texts.begin(), texts.end(), "*** " + report + " ***"), texts.end());
            }
        }
        h.Delete();
        h.WriteFile("test.out", "");
    }
}

// A reader that checks a file and then opens a stream on it opens the file
// it checked: a FIFO put in its place between the two neither blocks the
// stream's open nor is read.
TEST(InputFiles, AStreamOpensTheCheckedFileWhateverItsNameMeansBy)
{
    ScratchDir dir;
    const std::string name = dir.Path("rows.dta");
    ASSERT_TRUE(WriteTextFile(name, "checked rows\n"));
    std::FILE* file = nullptr;
    std::string problem;
    ASSERT_EQ(OpenInputFile(name, &file, problem), InputFile::Read) << problem;
    ASSERT_EQ(::rename(name.c_str(), dir.Path("moved.dta").c_str()), 0);
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    std::ifstream stream(OpenedFileName(file, name));
    std::fclose(file);
    std::string line;
    ASSERT_TRUE(std::getline(stream, line));
    EXPECT_EQ(line, "checked rows");
}

// Every file the program opens for writing is a regular file or a new one:
// a FIFO (whose open or writes would wait for a reader), a device and a
// folder are refused with the reason and left as they are; a regular file
// is emptied or appended to, a new one made.
TEST(OutputFiles, OnlyARegularFileOrANewOneIsWritten)
{
    ScratchDir dir;
    for (const NotAFile& c : NotAFileCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string("out_") + (c.name[0] == '/' ? "zero" : c.name));
        ASSERT_TRUE(c.make(path));
        std::string why;
        EXPECT_EQ(OpenOutputDescriptor(path, false, false, &why), -1);
        EXPECT_EQ(why, c.what);
        why.clear();
        EXPECT_EQ(OpenOutputStream(path, "a", &why), nullptr);
        EXPECT_EQ(why, c.what);
        std::ofstream stream;
        EXPECT_FALSE(OpenOutputFile(stream, path, false));
        WholeFile whole;
        EXPECT_FALSE(whole.Open(path, false));
    }
    const std::string log = dir.Path("plant.log");
    ASSERT_TRUE(WriteTextFile(log, "old\n"));
    struct Write {
        const char* mode;
        const char* after;
    };
    for (const Write w :
         {Write{"a", "old\nnew\n"}, Write{"w", "new\n"}, Write{"a+", "new\nnew\n"}, Write{"w+", "new\n"}}) {
        std::FILE* f = OpenOutputStream(log, w.mode);
        ASSERT_NE(f, nullptr) << w.mode;
        std::fputs("new\n", f);
        std::fclose(f);
        EXPECT_EQ(ReadTextFile(log), w.after) << w.mode;
    }
    std::FILE* fresh = OpenOutputStream(dir.Path("fresh.log"), "a");
    ASSERT_NE(fresh, nullptr);
    std::fclose(fresh);
    EXPECT_EQ(ReadTextFile(dir.Path("fresh.log")), "");
}

// What writers of whole files that were cut off left (model files, pages,
// state files) is removed the first time the program writes files of that
// kind into that folder (reads, for the model files), as the saved pair's
// is at the start: the temporary files of names of that kind that no
// writer holds, but a saved configuration's, which its system's start may
// yet put in its place. Files of other names are not the program's, of
// whatever form, and stay. A writer under way holds its own.
TEST(WholeFiles, AFolderIsTidiedOfWhatCutOffWritersOfItsKindLeftOnce)
{
    ScratchDir dir;
    ASSERT_TRUE(QDir().mkpath("pages"));
    const std::vector<std::string> left = {"pages/a.html.123-0.tmp", "pages/b.html.9-7.tmp"};
    const std::vector<std::string> kept = {"pages/plant_s.cfg.5-0.tmp", "pages/notes.tmp",
                                           "pages/c.html.1-2.tmp.bak", "pages/b.mdf.9-7.tmp",
                                           "pages/notes.2024-12.tmp",  "pages/report.txt.4711-3.tmp"};
    for (const std::string& name : left)
        ASSERT_TRUE(WriteTextFile(name, "cut off\n"));
    for (const std::string& name : kept)
        ASSERT_TRUE(WriteTextFile(name, "kept\n"));
    WholeFile page;
    ASSERT_TRUE(page.Open("pages/b.html", false, "*.html"));
    page << "under way\n";
    for (const std::string& name : left)
        EXPECT_FALSE(QFile::exists(QString::fromStdString(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(name))) << name;
    EXPECT_EQ(dir.LogText(), "** Removed 2 temporary files that writers cut off left in pages **\n");
    // Looked at again, the folder holds the page under way, held by it.
    EXPECT_EQ(WholeFile::TidyFolder("pages", "*.html"), 0);
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(ReadTextFile("pages/b.html"), "under way\n");
}

TEST(WholeFiles, ANameWithoutRoomForTheWritersStartIsWrittenAll)
{
    // Names that leave room for a temporary of the earlier, shorter form
    // but not for the writer's start beside its number: written whole.
    ScratchDir dir;
    const long nameMax = ::pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(nameMax, 32);
    const std::string shortForm = "." + std::to_string(long(::getpid())) + "-999999.tmp";
    for (const long length : {nameMax - long(shortForm.size()), nameMax - long(shortForm.size()) - 8}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(size_t(length - 4), 's') + ".cfg";
        WholeFile file;
        ASSERT_TRUE(file.Open(name, false)) << file.Error();
        file << "whole\n";
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadTextFile(name), "whole\n");
    }
    EXPECT_EQ(QDir(".").entryList({QStringLiteral("*.tmp")}, QDir::Files).size(), 0);
}
