// The bundled examples as the README starts them, each offscreen in a
// window of a 1280 x 1024 screen: every item of every display group shows a
// form, none names an object the example does not have, and the first group
// fills its grid (no blank cell) with forms that all have room. Their
// pictures, after each example's scenario, are example-<name>.png
// (bash scripts/pictures.sh examples).
#include "formfit.h"
#include "guigroup.h"
#include "mmbrupdt.h"
#include "netsocket.h"
#include "opcsim.h"
#include "pictures.h"
#include "scopedclock.h"
#include "testsupport.h"
#include "windowfixture.h"
#include "xvr.h"
#include "xvrplotform.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QScreen>
#include <QTest>
#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Example {
    const char* file;   // below examples/
    const char* group;  // the group shown first
    int steps;          // the steps the picture shows: its scenario
    bool opc;           // its plant is the simulated OPC server
    const char* master; // started before it in the same program, or null
};

// Every configuration the README starts with its own screens (the remote
// display shows the master's): the peer engine beside its master, as the
// README starts them.
const Example Examples[] = {
    {"mpc_column.cfg", "Column", 330, false, nullptr},
    {"column.cfg", "Column", 200, false, nullptr},
    {"two_tanks.cfg", "Tanks", 200, false, nullptr},
    {"rundown.cfg", "Rundown", 200, false, nullptr},
    {"tank_level.cfg", "Tank", 140, false, nullptr},
    {"column_playback.cfg", "Playback", 60, false, nullptr},
    {"opc_column.cfg", "Column", 330, true, nullptr},
    {"column_master.cfg", "Column", 60, false, nullptr},
    {"peer/column_peer.cfg", "Peer", 60, false, "column_master.cfg"},
};

// A port nobody listens on now, for a master and its peer in one program,
// that no other program's connection takes before the master opens it.
int FreePort()
{
    return TakePortBelowOutgoingRange([](int port) {
        const NetSocket s = NetListen(port, 1);
        NetClose(s);
        return s != NoSocket;
    });
}

std::string ExampleText(const char* file, int port)
{
    std::string text = ReadTextFile(TestDataPath(std::string("../../examples/") + file));
    const std::string to = "MasterPort= " + std::to_string(port);
    for (size_t at; (at = text.find("MasterPort= 5150")) != std::string::npos;)
        text.replace(at, 16, to);
    return text;
}

// The window as a 1280 x 1024 screen shows it maximised under the widest
// common decoration.
QSize ScreenWindow(const QWidget* w)
{
    const FormKit::WindowDecoration frame = FormKit::windowDecoration(w);
    return QSize(1280 - 2 * frame.border, 1024 - frame.titleHeight - frame.border);
}

class ExampleGroups : public LoadedWindow {
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        CopyExampleFiles(dir);
    }
    ScopedClock clock;
    void Unload()
    {
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
};

} // namespace

TEST_F(ExampleGroups, EachExampleShowsItsScenarioOnItsFirstScreen)
{
    // The scenario in the pictures; a few steps in the suite.
    const bool pictures = !Pictures::folder().isEmpty();
    for (const Example& e : Examples) {
        SCOPED_TRACE(e.file);
        // The link examples listen and connect on a port of their own here.
        const int port = e.master ? FreePort() : 0;
        std::unique_ptr<OpcSim::Simulation> server;
        if (e.opc) {
            server = std::make_unique<OpcSim::Simulation>(OpcSim::DefaultProgId);
            std::string error;
            ASSERT_TRUE(server->LoadItemTable(dir.Path("opc_column.opcsim"), &error)) << error;
        }
        {
            MainForm form;
            std::vector<std::string> files;
            for (const char* file : {e.master, e.file})
                if (file) {
                    files.push_back(dir.Path(QFileInfo(QLatin1String(file)).fileName().toStdString()));
                    WriteTextFile(files.back(), ExampleText(file, port));
                }
            std::vector<char*> args;
            for (std::string& f : files)
                args.push_back(&f[0]);
            FillSystems(int(args.size()), args.data());
            form.run();
            Appl* sys = Systems[args.size() - 1].root;
            ASSERT_NE(sys, nullptr);
            form.showSystem(sys);
            ASSERT_FALSE(form.groupList().empty());
            for (const auto& group : form.groupList())
                for (const auto& item : group->itemList()) {
                    QFrame frame;
                    EXPECT_NE(item->createWidget(form, &frame), nullptr)
                        << group->name().toStdString() << ": " << item->name().toStdString();
                }
            const GuiGroup* shown = form.currentGroupObject();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->name(), QLatin1String(e.group));

            for (int i = 0, n = pictures ? e.steps : 3; i < n; ++i) {
                form.setPendingSteps(1);
                form.run();
                if (server) {
                    // The server's column a minute on, as in the program.
                    server->Advance(60.0);
                    server->Pump();
                }
            }
            form.showNormal();
            form.resize(ScreenWindow(&form));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            QTest::qWait(20);

            // No cell of the grid is blank, and every form has room.
            auto* grid = qobject_cast<QGridLayout*>(form.groupFrameObject()->layout());
            ASSERT_NE(grid, nullptr);
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    EXPECT_NE(grid->itemAtPosition(r, c), nullptr) << "blank cell " << r + 1 << "," << c + 1;
            for (int i = 0; i < grid->count(); ++i) {
                const QWidget* w = grid->itemAt(i)->widget();
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
                EXPECT_GE(w->width(), 200) << w->objectName().toStdString();
                EXPECT_GE(w->height(), 120) << w->objectName().toStdString();
            }
            const QString name = QFileInfo(QLatin1String(e.file)).completeBaseName();
            EXPECT_TRUE(Pictures::save(form.grab(), QStringLiteral("example-%1.png").arg(name), 9));
        }
        Unload();
    }
}

TEST_F(ExampleGroups, ATrendWidensItsAxisToAValueBeyondItsLimits)
{
    // Two tanks whose feed stays raised: with the outflows at 10, tank 1's
    // level climbs out of its trend's 3 to 6 m, and the trend follows it.
    MainForm form;
    LoadFile(form, "two_tanks.cfg",
             ReadTextFile(TestDataPath("../../examples/two_tanks.cfg")) + "\nSystem: tanks EventOn= OFF\n");
    Appl* sys = Systems[0].root;
    ASSERT_NE(sys, nullptr);
    {
        CurSystemScope current(sys);
        ASSERT_EQ(MmbrUpdt("/Appls/plant/Mvrs/Fin.DeasOn= 12", nullptr, MmbrFlag::Apply), 0);
    }
    XvrPlotForm* h1 = nullptr;
    for (XvrPlotForm* f : form.groupFrameObject()->findChildren<XvrPlotForm*>())
        if (f->variable() && qstrcmp(f->variable()->RawName(), "h1") == 0)
            h1 = f;
    ASSERT_NE(h1, nullptr);
    for (int i = 0; i < 130; ++i) {
        form.setPendingSteps(1);
        form.run();
    }
    const double level = FormSupport::currentSample(h1->variable()->Meas).value;
    ASSERT_GT(level, 6.2);
    const QwtInterval axis = h1->plot->axisScaleDiv(QwtPlot::yLeft).interval();
    EXPECT_TRUE(axis.contains(level)) << level << " on " << axis.minValue() << " to " << axis.maxValue();
    EXPECT_EQ(axis.minValue(), 3.0) << "the limit the value keeps to stays";
}
