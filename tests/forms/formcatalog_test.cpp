// The designed form bases as a whole: every base of the operator interface
// (every form design of qtcore/forms, and the two-way form that shows the
// trend form's design) in the tables of formtables.cpp once, with its
// caption and a layout of its own; every default slot listed once, of a
// listed base.
#include "formtestkit.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct DesignedForm {
    const char* name;
    const char* caption;
    // The class of the form's own layout; null: none.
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

// The form bases designed in the .ui files of the forms' folder: the class
// of every design whose top widget is no group box (a group box is a group
// that forms share, formgroup.h).
QSet<QString> DesignedBases()
{
    QSet<QString> bases;
    const QDir forms(QString::fromStdString(TestDataPath("../../qtcore/forms")));
    const QRegularExpression top(QStringLiteral("<class>(\\w+)</class>\\s*<widget class=\"(\\w+)\""));
    for (const QString& file : forms.entryList({QStringLiteral("*.ui")}, QDir::Files)) {
        QFile ui(forms.filePath(file));
        if (!ui.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.toStdString();
            continue;
        }
        const QRegularExpressionMatch m = top.match(QString::fromUtf8(ui.readAll()));
        EXPECT_TRUE(m.hasMatch()) << file.toStdString();
        if (m.hasMatch() && m.captured(2) != QLatin1String("QGroupBox"))
            bases.insert(m.captured(1));
    }
    return bases;
}

TEST(FormCatalog, TheTablesHoldEveryDesignedBaseAndEachDefaultSlotOnce)
{
    QSet<QString> catalogued;
    for (const DesignedForm& d : Catalog()) {
        EXPECT_FALSE(catalogued.contains(QLatin1String(d.name))) << "twice: " << d.name;
        catalogued.insert(QLatin1String(d.name));
    }
    // Every design of the folder is a base of the catalogue.
    const QSet<QString> designs = DesignedBases();
    ASSERT_FALSE(designs.isEmpty());
    for (const QString& name : designs)
        EXPECT_TRUE(catalogued.contains(name)) << "not catalogued: " << name.toStdString();

    QSet<QString> listed;
    for (const FormClass& c : FormClasses()) {
        EXPECT_FALSE(listed.contains(QLatin1String(c.name))) << "twice: " << c.name;
        listed.insert(QLatin1String(c.name));
    }
    EXPECT_EQ(listed, catalogued);

    // Every default slot once, of a listed class; the public ones among
    // them. (Each base's own slots against its rows: formscheme_test.cpp.)
    QSet<QString> seen;
    for (const DefaultSlot& s : DefaultSlots()) {
        const QString id = QLatin1String(s.cls) + QLatin1String("::") + QLatin1String(s.signature);
        EXPECT_FALSE(seen.contains(id)) << "twice: " << id.toStdString();
        seen.insert(id);
        EXPECT_TRUE(catalogued.contains(QLatin1String(s.cls))) << s.cls;
    }
    for (const DefaultSlot& s : PublicSlots())
        EXPECT_TRUE(seen.contains(QLatin1String(s.cls) + QLatin1String("::") + QLatin1String(s.signature)))
            << s.cls << "::" << s.signature;
}

TEST(FormCatalog, EveryBaseHasItsCaptionAndALayoutOfItsOwn)
{
    for (const DesignedForm& d : Catalog()) {
        SCOPED_TRACE(d.name);
        const FormClass* fc = FindFormClass(d.name);
        ASSERT_NE(fc, nullptr);
        std::unique_ptr<QWidget> form(fc->create(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(d.caption));

        QLayout* layout = form->layout();
        if (!d.layout) {
            // A main window lays out by Qt's own layout; the log-on dialog
            // places its widgets itself.
            if (qobject_cast<QMainWindow*>(form.get()))
                EXPECT_STREQ(layout ? layout->metaObject()->className() : "none", "QMainWindowLayout");
            else
                EXPECT_EQ(layout, nullptr);
            continue;
        }
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->metaObject()->className(), d.layout);
    }
}
