// The designed form bases as a whole: exactly the 32 bases of the operator
// interface, each with its caption and own layout, and the 157 default
// slots among them, 10 of them public. Guards the tables of formtables.cpp
// against a missing or doubled row.
#include "formtestkit.h"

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
    // The class of the form's own layout ("<name>Layout"); null: none.
    const char* layout;
};

const std::vector<DesignedForm>& Catalog()
{
    static const std::vector<DesignedForm> forms = {
        {"applPlotFormBase", "Appl group plot", "QVBoxLayout"},
        {"applPriorityTableFormBase", "Application priority table", "QVBoxLayout"},
        {"applPropertyFormBase", "Dmmy eller Prbs applikasjon", "QVBoxLayout"},
        {"calcModelTableFormBase", "CalcModl table", "QVBoxLayout"},
        {"calcpvrPropertyFormBase", "CalcPvr properties", "QVBoxLayout"},
        {"cvrPropertyFormBase", "Cvr Egenskaper", "QVBoxLayout"},
        {"dvrPropertyFormBase", "Dvr egenskaper", "QVBoxLayout"},
        {"evrPropertyFormBase", "Evr egenskaper", "QVBoxLayout"},
        {"freeCellBase", "Free cell", "QVBoxLayout"},
        {"gridGroupDialogBase", "Grid displaygroup", "QGridLayout"},
        {"groupSettingsDialogBase", "Group settings", "QVBoxLayout"},
        {"mainFormBase", "Korvan Qt demoversjon", nullptr},
        {"messageViewBase", "Meldingsvindu", "QVBoxLayout"},
        {"modelMatrixDialogBase", "Model matrix selection", "QVBoxLayout"},
        {"modelPlotFormBase", "modelPlotFormBase", "QVBoxLayout"},
        {"modelPropertyFormBase", "Model properties", "QVBoxLayout"},
        {"mpcApplPropertyFormBase", "MPC Applikasjon", "QVBoxLayout"},
        {"multiXvrCurveDialogBase", "Remove curves", "QVBoxLayout"},
        {"multiXvrPlotFormBase", "MultiXvrPlotFormBase", "QVBoxLayout"},
        {"mvrPropertyFormBase", "Mvr Egenskaper", "QVBoxLayout"},
        {"passwordDialogBase", "Logon as ", nullptr},
        {"pvrPlotFormBase", "PvrPlotFormBase", "QVBoxLayout"},
        {"sampleTvrPropertyFormBase", "SampleTvr egenskaper", "QVBoxLayout"},
        {"stateDialogBase", "Change state", "QVBoxLayout"},
        {"svrPropertyFormBase", "Svr egenskaper", "QVBoxLayout"},
        {"systemPlotFormBase", "Systemplott", "QVBoxLayout"},
        {"systemPropertyFormBase", "Systeminfo", "QVBoxLayout"},
        {"tvrPropertyFormBase", "Tvr egenskaper", "QVBoxLayout"},
        {"vectorDialogBase", "Vektor editor", "QVBoxLayout"},
        {"xvrChangeDialogBase", "Change Xvr controls", "QVBoxLayout"},
        {"xvrPlotFormBase", "XvrPlotFormBase", "QVBoxLayout"},
        {"xyPlotFormBase", "xyPlott", "QVBoxLayout"},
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

TEST(FormCatalog, EveryBaseHasItsCaptionAndOwnLayout)
{
    for (const DesignedForm& d : Catalog()) {
        SCOPED_TRACE(d.name);
        const FormClass* fc = FindFormClass(d.name);
        ASSERT_NE(fc, nullptr);
        std::unique_ptr<QWidget> form(fc->create(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(d.caption));

        const QString own = QLatin1String(d.name) + QLatin1String("Layout");
        if (!d.layout) {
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
        EXPECT_STREQ(layout->metaObject()->className(), d.layout);
    }
}
