// A picture of the example's first display group as the operator sees it
// after two hours of steps (the set-point step at step 30 behind):
// display-group.png, written by the picture program (scripts/pictures.sh).
#include "pictures.h"
#include "scopedclock.h"
#include "windowfixture.h"

#include <QTest>

namespace {

class GroupShots : public LoadedWindow {
protected:
    ScopedClock clock;
};

TEST_F(GroupShots, ExampleColumnGroup)
{
    CopyExampleFiles(dir);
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
    ASSERT_TRUE(Pictures::save(form.grab(), QStringLiteral("display-group.png")));
}

} // namespace
