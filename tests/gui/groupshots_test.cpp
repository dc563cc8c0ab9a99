// A picture of the example's first display group as the operator sees it
// after two hours of steps (the set-point step at step 30 behind). Runs only when KORVAN_PLOT_SHOTS names the folder to write into
// (under Xvfb: xvfb-run -a env QT_QPA_PLATFORM=xcb
// KORVAN_PLOT_SHOTS=docs/screenshots test_gui --gtest_filter='GroupShots.*');
// writes display-group.png.
#include "guifixture.h"
#include "plotscales.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

class GroupShots : public LoadedWindow {
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        folder = qEnvironmentVariable("KORVAN_PLOT_SHOTS");
        if (folder.isEmpty())
            GTEST_SKIP() << "set KORVAN_PLOT_SHOTS to the folder to write";
        TimeScaleDraw::setClock([] { return QTime(10, 37, 0); });
    }
    void TearDown() override
    {
        TimeScaleDraw::setClock(nullptr);
        LoadedWindow::TearDown();
    }
    // The example's model files and picture beside the configuration.
    void CopyExampleFolders()
    {
        const QDir examples(QString::fromStdString(TestDataPath("../../examples")));
        for (const char* sub : {"models", "pictures"}) {
            QDir(QString::fromStdString(dir.Path(""))).mkpath(QLatin1String(sub));
            const QDir from(examples.filePath(QLatin1String(sub)));
            for (const QString& file : from.entryList(QDir::Files))
                QFile::copy(from.filePath(file),
                            QString::fromStdString(dir.Path(std::string(sub) + "/" + file.toStdString())));
        }
    }

    QString folder;
};

TEST_F(GroupShots, ExampleColumnGroup)
{
    CopyExampleFolders();
    MainForm form;
    LoadFile(form, "mpc_column.cfg", ReadTextFile(TestDataPath("../../examples/mpc_column.cfg")));
    form.resize(1400, 900);
    for (int i = 0; i < 120; ++i) {
        form.setPendingSteps(1);
        form.run();
    }
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(50);
    ASSERT_TRUE(form.grab().save(QDir(folder).filePath(QStringLiteral("display-group.png"))));
}

} // namespace
