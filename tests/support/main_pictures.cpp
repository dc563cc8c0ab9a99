// The picture program: writes the pictures of docs/screenshots by running
// the picture tests of test_forms and test_gui (linked in from their
// objects) with Pictures::folder() set. Run it under an X server so that
// the pictures show the fonts and style of a desktop:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb korvan_pictures <folder> [gtest options]
// scripts/pictures.sh does that for docs/screenshots. testprogram.h is its
// set-up (SetUpTestProgram), written by korvan_test_setup in
// tests/CMakeLists.txt.
#include "pictures.h"
#include "testguard.h"
#include "testprogram.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

// The tests that draw the pictures; a new picture test adds its name here.
const char* const kPictureTests =
    "*FormSheet.*:"
    "PlotShots.*:GroupShots.*:ModelShots.*:DetailShots.*:ModelMatrixShot.*:"
    "ModelDetail.Picture:SystemForms.DetailViewShot:PropertyForm.RendersTheMvrAndCvrForms:"
    "MainWindow.RendersTheRunMenu:RunControl.RendersTheSystemMenu:Look.RendersTheMenusAndDialogs:"
    "BlendGui.RendersAViewAndADialog:GenericUnitForm.TextsShowWhole:"
    "GenericObjectForm.BlendModelBlocksEditedThroughTheModel:TableLook.TextsShowWholeAndThePagePicture:"
    "ChangeDialogs.EveryTextShowsWhole:StatusStrip.EveryTextShowsWhole:"
    "ExampleRun.StartLogOnOpenChangeStepSaveExit:ExampleGroups.EachExampleShowsItsScenarioOnItsFirstScreen";

class DeferredDeletes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Each picture test starts with the style and font the program started
// with, as when it runs alone: the main window sets the program's own look
// for the rest of the process.
class StartingLook : public ::testing::EmptyTestEventListener {
public:
    StartingLook() : style_(QApplication::style()->objectName()), font_(QApplication::font()) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (QApplication::style()->objectName() != style_)
            QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setFont(font_);
    }
    QString style_;
    QFont font_;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::GTEST_FLAG(filter) = kPictureTests;
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <folder> [gtest options]\n", argv[0]);
        return 2;
    }
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: cannot make the folder %s\n", argv[0], argv[1]);
        return 1;
    }
    Pictures::setFolder(QString::fromLocal8Bit(argv[1]));
    InstallTestGuard();
    SetUpTestProgram();
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartingLook);
    return RUN_ALL_TESTS();
}
