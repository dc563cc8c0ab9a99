// The remote side against a raw master written here: the log-on of a
// display and of a peer engine, the master absent and then present, the
// link state reported on changes only, and a link that lost too many
// messages closed and opened again.
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "remotetcip.h"
#include "tcipmsgs.h"
#include "tciptestkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string DisplayConfig(int port, const std::string& more = "")
{
    return "System: disp\nChngLogOn= OFF\nRemoteTcip: link\nMasterAddr= 127.0.0.1\nMasterPort= " +
           std::to_string(port) + "\n" + more;
}

RemoteTcip* Link(Appl* root)
{
    return root ? dynamic_cast<RemoteTcip*>(root->remoteLink) : nullptr;
}

int Count(const std::vector<std::string>& v, const std::string& what)
{
    return int(std::count(v.begin(), v.end(), what));
}

// The "CALC" payload of a system like the display's own at step n.
std::string CalcPayload(Appl* root, int n)
{
    CurSystemScope current(root);
    const int was = root->N;
    root->N = n;
    std::ostringstream out;
    TcipPutCalc(out);
    root->N = was;
    std::string payload = out.str();
    payload.pop_back(); // Frame adds the NUL
    return payload;
}

// Passes until a connection in progress is made (a local one mostly is at
// once).
void StepUntilConnected(EngineHarness& h, RemoteTcip* link)
{
    for (int i = 0; i < 100 && link->Sock == NoSocket; ++i)
        h.Step();
}

} // namespace

TEST(TcipRemote, TheLogOnNamesTheRoleAndTheHistoryWanted)
{
    const struct {
        bool engine;
        int histSize;
        const char* logOn;
    } cases[] = {{false, -1, "LGON 256 -1"}, {false, 200, "LGON 256 200"}, {true, -1, "LGON 1024 -1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logOn);
        RawListener master;
        BareSystem sys("disp");
        auto* link = new RemoteTcip;
        sys.root->xmsgs->Append(link);
        std::strcpy(link->MasterAddr, "127.0.0.1");
        link->MasterPort = master.port;
        link->HistSize = c.histSize;
        if (c.engine)
            link->kind |= TcipRole::RemoteEngine;
        link->Calc(CalcFlag::Init);
        for (int i = 0; i < 100 && link->Sock == NoSocket; ++i)
            link->Calc(CalcFlag::MessagePass);
        ASSERT_NE(link->Sock, NoSocket);
        EXPECT_EQ(link->Role(), c.engine ? TcipRole::RemoteEngine : TcipRole::RemoteDisplay);
        const NetSocket conn = master.Accept();
        ASSERT_NE(conn, NoSocket);
        EXPECT_EQ(RawReadMessage(conn), c.logOn);
        const std::string connected =
            "Remote socket status:  " + std::to_string(link->Sock) + " connected to  " + std::to_string(master.port);
        EXPECT_EQ(Count(sys.Messages(), connected), 1);
        NetClose(conn);
    }
}

TEST(TcipRemote, WithoutAMasterEachPassIsRefusedAndTheBrokenStateReportedOnce)
{
    EngineHarness h;
    RawListener master(false); // bound, not listening: connections are refused
    Appl* root = h.Start(DisplayConfig(master.port, "HistSize= 200\n"));
    RemoteTcip* link = Link(root);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetHistSize(), 200);
    const std::string refused = "Remote socket error: Failed to open Unavailable port  " + std::to_string(master.port);
    Mssg* box = h.Box("disp");
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        if (pass > 0) {
            std::memset(box->lines, 0, sizeof box->lines);
            h.Step();
        }
        const std::vector<std::string> texts = EngineHarness::Texts(box);
        EXPECT_EQ(Count(texts, refused), 1);
        EXPECT_EQ(Count(texts, "Remote socket status: Closed"), 1);
        EXPECT_EQ(link->Sock, NoSocket);
    }
    EXPECT_EQ(Count(h.mainForm.calls, "setConnectStatus 2"), 1);

    // The master starts: the next pass connects and logs on, the first
    // "CALC" brings the data.
    master.Listen();
    StepUntilConnected(h, link);
    const NetSocket conn = master.Accept();
    ASSERT_NE(conn, NoSocket);
    EXPECT_EQ(RawReadMessage(conn), "LGON 256 200");
    EXPECT_EQ(Last(h.mainForm.calls), "setConnectStatus 1");
    EXPECT_EQ(link->LastDataStep, 0);
    h.Step();
    EXPECT_EQ(Count(h.mainForm.calls, "setConnectStatus 1"), 1);

    ASSERT_TRUE(RawSend(conn, Frame("CALC", CalcPayload(root, 300))));
    h.Step();
    EXPECT_EQ(root->N, 300);
    EXPECT_EQ(link->LastDataStep, 300);
    EXPECT_EQ(RawReadMessage(conn), "CalC 300");
    EXPECT_EQ(Last(h.mainForm.calls), "setConnectStatus 0");
    ASSERT_TRUE(RawSend(conn, Frame("CALC", CalcPayload(root, 301))));
    h.Step();
    EXPECT_EQ(RawReadMessage(conn), "CalC 301");
    EXPECT_EQ(Count(h.mainForm.calls, "setConnectStatus 0"), 1);
    NetClose(conn);
}

TEST(TcipRemote, MoreThanFiveLostMessagesCloseTheLinkAndTheNextPassOpensItAgain)
{
    EngineHarness h;
    RawListener master;
    Appl* root = h.Start(DisplayConfig(master.port));
    RemoteTcip* link = Link(root);
    ASSERT_NE(link, nullptr);
    StepUntilConnected(h, link);
    const NetSocket first = master.Accept();
    ASSERT_NE(first, NoSocket);
    EXPECT_EQ(RawReadMessage(first), "LGON 256 -1");

    // The master stops reading: the first large command stays pending, the
    // next six are lost.
    SmallBuffers(link->Sock, 4096);
    SmallBuffers(first, 4096);
    LogOpen();
    {
        CountedSleeps pauses;
        CurSystemScope current(root);
        for (int i = 0; i < 7; ++i) {
            TcipBeginMsg() << std::string(150000, 'c') << '\0';
            TcipSendMsg(link, "CMND");
        }
    }
    EXPECT_EQ(link->LostCount, 6);
    EXPECT_NE(h.Log().find("Send message lost ERROR no: 6"), std::string::npos);

    const std::string closed =
        "Remote socket error:  " + std::to_string(link->Sock) + " closed due to lost messages";
    h.Step();
    EXPECT_EQ(link->Sock, NoSocket);
    const std::vector<std::string> texts = EngineHarness::Texts(h.Box("disp"));
    EXPECT_EQ(Count(texts, closed), 1);
    EXPECT_EQ(Last(h.mainForm.calls), "setConnectStatus 2");

    StepUntilConnected(h, link);
    const NetSocket second = master.Accept();
    ASSERT_NE(second, NoSocket);
    EXPECT_EQ(RawReadMessage(second), "LGON 256 -1");
    EXPECT_EQ(Last(h.mainForm.calls), "setConnectStatus 1");
    NetClose(first);
    NetClose(second);
}

TEST(TcipRemote, ASecondRemoteObjectIsPostedAndTakesThePlaceOfTheFirst)
{
    EngineHarness h;
    RawListener master(false);
    Appl* root = h.Start(DisplayConfig(master.port, "RemoteTcip: second\nMasterAddr= 127.0.0.1\n"));
    ASSERT_NE(Link(root), nullptr);
    EXPECT_STREQ(Link(root)->Name(), "second");
    // Posted while the configuration is read, before any box exists.
    EXPECT_NE(h.Log().find("** ERROR multiple Remote objects **"), std::string::npos) << h.Log();
}

TEST(TcipRemote, AConnectionThatTakesTimeIsFinishedOnLaterPassesWithoutWaiting)
{
    // A master whose queue of waiting connections is full takes no new one
    // at once: the attempt stays under way.
    RawListener master(false);
    ::listen(master.sock, 0);
    std::vector<NetSocket> fillers;
    for (int i = 0; i < 4; ++i) {
        const NetSocket s = NetOpenTcp();
        NetSetNonBlocking(s);
        NetConnect(s, "127.0.0.1", master.port);
        fillers.push_back(s);
    }
    BareSystem sys("disp");
    RecordingMainForm window;
    auto* link = new RemoteTcip;
    sys.root->xmsgs->Append(link);
    std::strcpy(link->MasterAddr, "127.0.0.1");
    link->MasterPort = master.port;
    link->Calc(CalcFlag::Init);
    ASSERT_TRUE(link->Connecting());
    for (int pass = 0; pass < 3; ++pass) {
        link->Calc(CalcFlag::MessagePass);
        EXPECT_TRUE(link->Connecting());
        EXPECT_EQ(link->Sock, NoSocket);
    }
    EXPECT_EQ(window.calls, std::vector<std::string>{"setConnectStatus 2"});
    for (const std::string& m : sys.Messages())
        EXPECT_EQ(m.find("Remote socket error"), std::string::npos) << m;
    for (NetSocket s : fillers)
        NetClose(s);
}

TEST(RemoteNames, NamesFromTheMasterNameTheDisplaysFilesOnlyAsText)
{
    const struct {
        const char* raw;
        const char* file;
    } names[] = {{"plain", "plain"}, {"tab\there", "tab%09here"}, {"bell\x07", "bell%07"},
                 {"latin\xe6", "latin%E6"}, {"cut\xc3", "cut%C3"}, {"utf8\xc3\xa6", "utf8\xc3\xa6"}};
    for (const auto& n : names)
        EXPECT_EQ(TcipFileSafeName(n.raw), n.file) << n.raw;

    // A display that loads a master's configuration whose system and
    // variable names hold such bytes keeps its files in its folder under
    // names that are text.
    EngineHarness h;
    Appl* master = h.Start("System: co\x01l\xff\nChngLogOn= OFF\nDmmyAppl: a\nMvr: U\x02\nMode= TRACKING\n", 0);
    ASSERT_NE(master, nullptr);
    ASSERT_STREQ(master->Name(), "co\x01l\xff");
    std::string init;
    {
        CurSystemScope current(master);
        std::ostringstream out;
        TcipPutInit(out, false);
        init = out.str();
    }
    Appl* display = h.Start(DisplayConfig(1), 1);
    ASSERT_NE(display, nullptr);
    {
        CurSystemScope current(display);
        std::istringstream in(init.substr(0, init.size() - 1));
        TcipLoadInit(in);
    }
    {
        // A change of the display is logged in its change log.
        CurSystemScope current(display);
        ASSERT_NE(display->OpenChngLog(false), nullptr);
        display->CloseChngLog();
    }
    EXPECT_STREQ(display->Name(), "co%01l%FF");
    EXPECT_NE(display->FindXvr("U%02"), nullptr);
    EXPECT_NE(h.Log().find("The system name from the master holds bytes that are no text: taken as co%01l%FF"),
              std::string::npos);
    const QStringList files = QDir(".").entryList(QDir::Files);
    for (const QString& f : files) {
        const QByteArray raw = QFile::encodeName(f);
        EXPECT_EQ(raw.toStdString(), TcipFileSafeName(raw.toStdString())) << "file " << raw.toStdString();
    }
    EXPECT_TRUE(files.contains("co%01l%FF.chg")) << files.join(' ').toStdString();
}
