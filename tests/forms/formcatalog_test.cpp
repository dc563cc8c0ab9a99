// The designed form bases as a whole: exactly the 32 bases of the operator
// interface, each with its caption, designed size and own layout, and the
// 157 default slots among them, 10 of them public. Guards the tables of
// formtables.cpp against a missing or doubled row.
#include "formtestkit.h"

#include <QGridLayout>
#include <QLayout>
#include <QMainWindow>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct DesignedForm {
    const char* name;
    const char* caption;
    QSize size;
    // Margin and spacing of the form's own layout; margin -1: none.
    int margin;
    int spacing;
};

const std::vector<DesignedForm>& Catalog()
{
    static const std::vector<DesignedForm> forms = {
        {"applPlotFormBase", "Appl group plot", {560, 206}, 3, 0},
        {"applPriorityTableFormBase", "Application priority table", {536, 383}, 3, 0},
        {"applPropertyFormBase", "Dmmy eller Prbs applikasjon", {772, 348}, 3, 0},
        {"calcModelTableFormBase", "CalcModl table", {424, 309}, 5, 0},
        {"calcpvrPropertyFormBase", "CalcPvr properties", {797, 403}, 11, 6},
        {"cvrPropertyFormBase", "Cvr Egenskaper", {859, 891}, 11, 6},
        {"dvrPropertyFormBase", "Dvr egenskaper", {797, 457}, 11, 6},
        {"evrPropertyFormBase", "Evr egenskaper", {797, 418}, 11, 6},
        {"freeCellBase", "Free cell", {600, 483}, 3, 0},
        {"gridGroupDialogBase", "Grid displaygroup", {194, 133}, 11, 6},  // a grid
        {"groupSettingsDialogBase", "Group settings", {194, 299}, 11, 6},
        {"mainFormBase", "Korvan Qt demoversjon", {600, 457}, -1, 0},
        {"messageViewBase", "Meldingsvindu", {424, 306}, 5, 0},
        {"modelMatrixDialogBase", "Model matrix selection", {732, 823}, 11, 6},
        {"modelPlotFormBase", "modelPlotFormBase", {717, 543}, 3, 0},
        {"modelPropertyFormBase", "Model properties", {676, 567}, 11, 6},
        {"mpcApplPropertyFormBase", "MPC Applikasjon", {756, 290}, 3, 0},
        {"multiXvrCurveDialogBase", "Remove curves", {385, 239}, 11, 6},
        {"multiXvrPlotFormBase", "MultiXvrPlotFormBase", {751, 596}, 3, 0},
        {"mvrPropertyFormBase", "Mvr Egenskaper", {859, 888}, 11, 6},
        {"passwordDialogBase", "Logon as ", {201, 75}, -1, 0},
        {"pvrPlotFormBase", "PvrPlotFormBase", {751, 612}, 3, 0},
        {"sampleTvrPropertyFormBase", "SampleTvr egenskaper", {797, 424}, 11, 6},
        {"stateDialogBase", "Change state", {196, 182}, 11, 6},
        {"svrPropertyFormBase", "Svr egenskaper", {797, 412}, 11, 6},
        {"systemPlotFormBase", "Systemplott", {664, 460}, 3, 0},
        {"systemPropertyFormBase", "Systeminfo", {855, 601}, 3, 0},
        {"tvrPropertyFormBase", "Tvr egenskaper", {797, 409}, 11, 6},
        {"vectorDialogBase", "Vektor editor", {257, 316}, 11, 6},
        {"xvrChangeDialogBase", "Change Xvr controls", {240, 187}, 11, 6},
        {"xvrPlotFormBase", "XvrPlotFormBase", {751, 593}, 3, 0},
        {"xyPlotFormBase", "xyPlott", {664, 463}, 3, 0},
    };
    return forms;
}

}  // namespace

TEST(FormCatalog, TheTablesHoldTheThirtyTwoBasesAndTheirHundredFiftySevenDefaultSlots)
{
    ASSERT_EQ(Catalog().size(), 32u);
    QSet<QString> designed;
    for (const DesignedForm& d : Catalog())
        designed.insert(QLatin1String(d.name));
    ASSERT_EQ(designed.size(), 32);

    QSet<QString> listed;
    for (const FormClass& c : FormClasses()) {
        EXPECT_FALSE(listed.contains(QLatin1String(c.name))) << "twice: " << c.name;
        listed.insert(QLatin1String(c.name));
    }
    EXPECT_EQ(listed, designed);

    // Every default slot once, of a listed class; the public ones among them.
    QSet<QString> seen;
    for (const DefaultSlot& s : DefaultSlots()) {
        const QString id = QLatin1String(s.cls) + QLatin1String("::") + QLatin1String(s.signature);
        EXPECT_FALSE(seen.contains(id)) << "twice: " << id.toStdString();
        seen.insert(id);
        EXPECT_TRUE(designed.contains(QLatin1String(s.cls))) << s.cls;
    }
    EXPECT_EQ(DefaultSlots().size(), 157u);
    EXPECT_EQ(PublicSlots().size(), 10u);
    for (const DefaultSlot& s : PublicSlots())
        EXPECT_TRUE(seen.contains(QLatin1String(s.cls) + QLatin1String("::") + QLatin1String(s.signature)))
            << s.cls << "::" << s.signature;
}

TEST(FormCatalog, EveryBaseHasItsCaptionSizeAndOwnLayout)
{
    for (const DesignedForm& d : Catalog()) {
        SCOPED_TRACE(d.name);
        const FormClass* fc = FindFormClass(d.name);
        ASSERT_NE(fc, nullptr);
        EXPECT_EQ(fc->designed, d.size);
        std::unique_ptr<QWidget> form(fc->create(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(d.caption));
        // A dialog is at least as wide as its caption needs (its minimum).
        EXPECT_EQ(form->size(), d.size.expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize()));

        const QString own = QLatin1String(d.name) + QLatin1String("Layout");
        if (d.margin < 0) {
            // A main window's layout is Qt's own; the log-on dialog has none.
            EXPECT_EQ(form->findChild<QLayout*>(own), nullptr);
            if (!qobject_cast<QMainWindow*>(form.get())) {
                EXPECT_EQ(form->layout(), nullptr);
            }
            continue;
        }
        QLayout* layout = form->layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->objectName(), own);
        const bool grid = QLatin1String(d.name) == QLatin1String("gridGroupDialogBase");
        EXPECT_EQ(qobject_cast<QGridLayout*>(layout) != nullptr, grid);
        if (!grid) {
            EXPECT_NE(qobject_cast<QVBoxLayout*>(layout), nullptr);
        }
        EXPECT_EQ(layout->contentsMargins(), QMargins(d.margin, d.margin, d.margin, d.margin));
        EXPECT_EQ(layout->spacing(), d.spacing);
    }
}
