// The form kit: the resize rule, the group-box rule and button numbering of
// completeDesign(), and the shared table of tips and help.
#include "formfit.h"
#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"
#include "formtestkit.h"
#include "statedialogbase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class HintedWidget : public QWidget {
public:
    explicit HintedWidget(const QSize& hint) : hint_(hint) {}
    QSize minimumSizeHint() const override { return hint_; }

private:
    QSize hint_;
};

struct ResizeCase {
    const char* name;
    QSize hint;
    QSize expected;
};

class ResizeToDesignTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeToDesignTest, TakesTheLargerOfDesignAndHintPerDimension)
{
    HintedWidget w(GetParam().hint);
    FormKit::resizeToDesign(&w, QSize(257, 316));
    EXPECT_EQ(w.size(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, ResizeToDesignTest,
    ::testing::Values(ResizeCase{"HintSmaller", QSize(100, 50), QSize(257, 316)},
                      ResizeCase{"HintWider", QSize(300, 50), QSize(300, 316)},
                      ResizeCase{"HintTaller", QSize(100, 400), QSize(257, 400)},
                      ResizeCase{"HintLargerBoth", QSize(300, 400), QSize(300, 400)},
                      ResizeCase{"NoHint", QSize(-1, -1), QSize(257, 316)}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// A group box without layout holds its fixed-geometry children below its
// title with margins, however tall the style draws the title, and is at
// least 100 x 50, inside a layout too.
TEST(FitPlacedChildren, ABoxWithoutLayoutHoldsItsPlacedChildrenBelowTheTitle)
{
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* box = new QGroupBox(QStringLiteral("PRBS"), &form);
    auto* wide = new QWidget(box);
    wide->setGeometry(QRect(47, 45, 90, 20));
    auto* low = new QWidget(box);
    low->setGeometry(QRect(11, 71, 30, 40));
    auto* first = new QWidget(box);
    first->setGeometry(QRect(11, 2, 30, 20));  // drawn over the title
    FormKit::fitPlacedChildren(box);
    const QMargins frame = box->contentsMargins();
    const int down = frame.top() + 6 - 2;  // the first row 6 px below the title
    ASSERT_GT(down, 0);
    EXPECT_EQ(first->geometry(), QRect(11, 2 + down, 30, 20));
    EXPECT_EQ(wide->geometry(), QRect(47, 45 + down, 90, 20));
    EXPECT_EQ(low->geometry(), QRect(11, 71 + down, 30, 40));
    // As much room right of the children as left of them, 6 px below.
    EXPECT_EQ(box->minimumSize(),
              QSize(137 + (11 - frame.left()) + frame.right(), 111 + down + 6 + frame.bottom()));
    const QSize fitted = box->minimumSize();
    FormKit::fitPlacedChildren(box);  // nothing left to do
    EXPECT_EQ(box->minimumSize(), fitted);
    EXPECT_EQ(wide->geometry(), QRect(47, 45 + down, 90, 20));

    layout->addWidget(box);
    layout->addStretch();
    form.resize(600, 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (QWidget* child : {wide, low, first})
        EXPECT_TRUE(box->contentsRect().contains(child->geometry()));

    QGroupBox empty;
    FormKit::fitPlacedChildren(&empty);
    EXPECT_EQ(empty.minimumSize(), QSize(100, 50));
}

// A label whose text is cut grows to its size hint, and what lies right of
// it or below it moves along by as much: columns and rows stay aligned,
// the designed gaps stay.
TEST(FitPlacedChildren, ACutTextGrowsAndPushesWhatFollows)
{
    QGroupBox box(QStringLiteral("Model data"));
    auto* label = new QLabel(QStringLiteral("Lead1 and more"), &box);
    label->setGeometry(QRect(11, 40, 20, 20));
    auto* field = new QLineEdit(&box);
    field->setGeometry(QRect(40, 40, 50, 20));
    auto* nextRow = new QLineEdit(&box);
    nextRow->setGeometry(QRect(40, 66, 50, 20));
    auto* above = new QLabel(QStringLiteral("x"), &box);
    above->setGeometry(QRect(11, 14, 20, 20));
    FormKit::fitPlacedChildren(&box);
    const QSize hint = label->sizeHint();
    const int grewW = hint.width() - 20, grewH = std::max(0, hint.height() - 20);
    const int down = above->y() - 14;
    EXPECT_EQ(label->geometry(), QRect(11, 40 + down, hint.width(), 20 + grewH));
    EXPECT_EQ(field->geometry(), QRect(40 + grewW, 40 + down, 50, 20));
    EXPECT_EQ(nextRow->geometry(), QRect(40 + grewW, 66 + down + grewH, 50, 20));
    EXPECT_EQ(above->size(), QSize(20, 20));
}

// A tree as uic builds it: completeDesign() applies the group-box rule
// (the inner layout aligned to the top, both layouts without name) and
// numbers the buttons of a button group in creation order.
TEST(CompleteDesign, AlignsGroupLayoutsTakesTheirNamesAndNumbersButtons)
{
    QWidget form;
    auto* top = new QVBoxLayout(&form);
    top->setObjectName(QStringLiteral("formLayout"));
    auto* box = new QGroupBox(&form);
    auto* column = new QVBoxLayout(box);
    column->setObjectName(QStringLiteral("boxColumn"));
    auto* inner = new QGridLayout;
    inner->setObjectName(QStringLiteral("boxLayout"));
    column->addLayout(inner);
    inner->addWidget(new QLabel(box), 0, 0);
    top->addWidget(box);
    auto* placed = new QGroupBox(&form);  // children at fixed places
    new QLabel(placed);
    top->addWidget(placed);
    auto* group = new FormKit::ButtonGroup(&form);
    group->setProperty("exclusive", true);
    auto* groupColumn = new QVBoxLayout(group);
    auto* buttons = new QVBoxLayout;
    groupColumn->addLayout(buttons);
    QRadioButton* radios[3];
    for (QRadioButton*& r : radios) {
        r = new QRadioButton(group);
        buttons->addWidget(r);
    }
    buttons->addWidget(new QLineEdit(group));
    top->addWidget(group);

    FormKit::completeDesign(&form);

    EXPECT_EQ(inner->alignment(), Qt::AlignTop);
    EXPECT_TRUE(inner->objectName().isEmpty());
    EXPECT_TRUE(column->objectName().isEmpty());
    EXPECT_EQ(buttons->alignment(), Qt::AlignTop);
    EXPECT_EQ(top->objectName(), QStringLiteral("formLayout"));
    EXPECT_EQ(top->alignment(), Qt::Alignment());
    EXPECT_EQ(placed->layout(), nullptr);
    ASSERT_EQ(group->group()->buttons().size(), 3);
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(group->group()->button(id), radios[id]);
    EXPECT_TRUE(group->isExclusive());

    // Once more changes nothing: the buttons keep their ids.
    FormKit::completeDesign(&form);
    EXPECT_EQ(group->group()->buttons().size(), 3);
    EXPECT_EQ(group->group()->id(radios[2]), 2);
}

TEST(FormHelp, HeadingsLinkTheKeywordAnchor)
{
    EXPECT_EQ(FormKit::helpHeading("cell", "Text1"),
              QStringLiteral("<h4><a href=\"cell.html#Text1\" >Text1</a></h4>"));
    EXPECT_EQ(FormKit::helpHeading("system", "N", "Samplingsteller, "),
              QStringLiteral("<h4>Samplingsteller, <a href=\"system.html#N\" >N</a></h4>"));
    EXPECT_EQ(FormKit::helpHeading("Mvr", "IvFilt", nullptr, false), QStringLiteral("<h4>IvFilt</h4>"));
    EXPECT_EQ(FormKit::helpLink("Cvr", "", "Cvr"), QStringLiteral("<a href=\"Cvr.html#\" >Cvr</a>"));
}

// Every entry of the table: unique, on a known page, headed by its own
// keyword, with a body (but the one heading-only entry), and linking only
// to anchors of the help set.
TEST(FormHelp, EveryEntryIsWellFormed)
{
    const QSet<QString> pages{"Xvr", "Cvr", "Mvr", "Application", "system", "cell", "Gui", "Calc"};
    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    const QRegularExpression anchor(QStringLiteral("^(Xvr|Cvr|Mvr|Application|system|cell|Gui|Calc)\\.html#\\w*$"));
    QSet<QString> seen;
    const auto keys = FormKit::helpKeys();
    ASSERT_FALSE(keys.empty());
    for (const FormKit::HelpKey& k : keys) {
        const QString id = QStringLiteral("%1.html#%2").arg(QLatin1String(k.page), QLatin1String(k.key));
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(pages.contains(QLatin1String(k.page)));
        EXPECT_FALSE(seen.contains(id)) << "duplicate entry";
        seen.insert(id);

        const QString source = FormKit::helpSource(k.page, k.key);
        ASSERT_FALSE(source.isNull());
        EXPECT_TRUE(source.startsWith(QStringLiteral("<h4>")));
        EXPECT_FALSE(source.contains(QChar::ReplacementCharacter));
        EXPECT_FALSE(source.contains(QStringLiteral("Ã")));  // UTF-8 read as Latin-1
        auto it = href.globalMatch(source);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(anchor.match(target).hasMatch()) << target.toStdString();
        }

        QTextDocument doc;
        doc.setHtml(source);
        const QString heading = doc.firstBlock().text();
        EXPECT_TRUE(heading.endsWith(QLatin1String(k.key))) << heading.toStdString();
        // One designed entry is its heading alone.
        if (id == QLatin1String("Mvr.html#PrbsActive"))
            EXPECT_EQ(doc.toPlainText().trimmed(), heading);
        else
            EXPECT_GT(doc.toPlainText().size(), heading.size() + 10) << "no body";
    }
}

TEST(FormHelp, TextsAreTranslatedInTheFormsContextAndReadAsUtf8)
{
    const QString source = FormKit::helpSource("Xvr", "Meas");
    EXPECT_TRUE(source.contains(QStringLiteral("<a href=\"Xvr.html#Meas\" >Meas</a>")));
    EXPECT_TRUE(source.contains(QString::fromUtf8("måleverdi")));
    // No translator installed: the text as written.
    EXPECT_EQ(FormKit::helpText(stateDialogBase::staticMetaObject, "Xvr", "Meas"), source);

    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QString translated = FormKit::helpText(stateDialogBase::staticMetaObject, "Xvr", "Meas");
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(translated, QStringLiteral("stateDialogBase|") + source);
}

TEST(FormHelp, AMissingKeyGivesTheHeadingAndAWarning)
{
    MessageCapture capture;
    const QString text = FormKit::helpText(stateDialogBase::staticMetaObject, "Xvr", "NoSuchKey");
    EXPECT_EQ(text, FormKit::helpHeading("Xvr", "NoSuchKey"));
    EXPECT_EQ(capture.warnings(),
              QStringList{QStringLiteral("stateDialogBase: no help text for Xvr.html#NoSuchKey")});
    EXPECT_TRUE(FormKit::helpSource("Xvr", "NoSuchKey").isNull());
    EXPECT_TRUE(FormKit::helpSource("NoSuchPage", "High").isNull());
}

// A field names its keyword in the property "help"; applyHelp() gives it
// the table's tip and help in the form's context, and a name the table
// does not hold the heading alone, no tip and a warning.
TEST(FormHelp, FieldsNamingAKeywordGetItsTipAndHelp)
{
    QWidget form;
    auto* high = new QLineEdit(&form);
    high->setProperty("help", QStringLiteral("Xvr#High"));
    auto* lowPnlty = new QLineEdit(&form);
    lowPnlty->setProperty("help", QStringLiteral("Cvr#LowPnlty"));
    auto* unknown = new QLabel(&form);
    unknown->setProperty("help", QStringLiteral("Xvr#NoSuchKey"));
    unknown->setToolTip(QStringLiteral("derived"));
    auto* plain = new QLabel(&form);
    plain->setToolTip(QStringLiteral("derived"));

    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    MessageCapture capture;
    FormKit::applyHelp(&form, stateDialogBase::staticMetaObject);
    QCoreApplication::removeTranslator(&translator);

    const QString context = QStringLiteral("stateDialogBase|");
    EXPECT_EQ(high->toolTip(), context + QString::fromUtf8("Høygrense"));
    EXPECT_EQ(high->whatsThis(), context + FormKit::helpSource("Xvr", "High"));
    // A keyword whose fields show help without a tip.
    EXPECT_TRUE(lowPnlty->toolTip().isEmpty());
    EXPECT_EQ(lowPnlty->whatsThis(), context + FormKit::helpSource("Cvr", "LowPnlty"));
    EXPECT_TRUE(unknown->toolTip().isEmpty());
    EXPECT_EQ(unknown->whatsThis(), context + FormKit::helpHeading("Xvr", "NoSuchKey"));
    EXPECT_EQ(capture.warnings(),
              QStringList{QStringLiteral("stateDialogBase: no help text for Xvr.html#NoSuchKey")});
    EXPECT_EQ(plain->toolTip(), QStringLiteral("derived"));
    EXPECT_TRUE(plain->whatsThis().isEmpty());
}

// What the help texts must say beyond their heading: the stated values and
// the links to related keywords.
TEST(FormHelp, HelpTextsStateTheDesignedValuesAndLinks)
{
    struct Fact {
        const char* page;
        const char* key;
        std::vector<const char*> says;
    };
    const std::vector<Fact> facts = {
        {"Xvr", "High", {"høygrense"}},
        {"Xvr", "Low", {"lavgrense"}},
        {"Cvr", "HighPrio", {"(1/2)", "default 1", "99", "\"Application.html#DoStdSolve\""}},
        {"Cvr", "LowPrio", {"(1/2)", "default 1", "99", "\"Application.html#DoStdSolve\""}},
        {"Cvr", "SetPntPrio", {"99", "\"Application.html#DoStdSolve\""}},
        {"Mvr", "Fulf", {"\"Xvr.html#Span\"", "\"Mvr.html#MovePnlty\"", "\"Mvr.html#Fulf\"",
                         "\"Cvr.html#\"", "\"Mvr.html#\"", "<br><br>"}},
        {"Cvr", "HighPnlty", {"Default 100.", "\"Xvr.html#High\"", "VmpcAppl", "BtchAppl"}},
        {"Cvr", "LowPnlty", {"Default 100.", "\"Xvr.html#Low\""}},
        {"Xvr", "Span", {"\"Mvr.html#Fulf\"", "\"Mvr.html#MovePnlty\"", "RelxPnlty"}},
        {"Cvr", "SetpTref", {"minutter", "\"Mvr.html#Fulf\""}},
        {"Xvr", "Unit", {"8 tegn"}},
        {"Xvr", "Auto", {"\"Mvr.html#\"", "\"Cvr.html#\""}},
        {"Xvr", "PlotMax", {"Default = 100.", "\"Xvr.html#Auto\""}},
        // PlotMin repeats the PlotMax default.
        {"Xvr", "PlotMin", {"Default = 100.", "\"Xvr.html#Auto\""}},
        {"Xvr", "PlotSpan", {"PlotSpan = 1000", "+/- 500"}},
        {"Xvr", "Nfix", {"Default = 1."}},
        {"Cvr", "EvalDT", {"EvalDT = 10", "\"Xvr.html#High\"", "\"Xvr.html#Low\""}},
        {"Cvr", "Neval", {"default 5."}},
        {"Cvr", "DesHorz", {"0 regnes som ikke satt"}},
        {"Cvr", "LowLimit", {"Default 1000.", "\"Xvr.html#Low\" >Low</a> + <a href=\"Cvr.html#LowLimit\""}},
        {"Cvr", "HighLimit", {"Default 1000.", "VmpcAppl",
                              "\"Xvr.html#High\" >High</a> + <a href=\"Cvr.html#HighLimit\""}},
        {"Cvr", "BadCntLim", {"BAD", "STOPPED", "\"Xvr.html#Mode\""}},
        {"Cvr", "Integ", {"0/1", "default 0"}},
        {"Cvr", "HighFilt", {"\"Cvr.html#ConsTfilt\""}},
        {"Cvr", "LowFilt", {"\"Cvr.html#ConsTfilt\""}},
        {"Cvr", "Nhorz", {"default 80.", "\"rr__\"", "VmpcAppl", "BtchAppl", "<br>"}},
        {"Cvr", "NomVal", {"beregnet verdi"}},
        {"Cvr", "SetPntFilt", {"settpunkt"}},
        {"Mvr", "Iv", {"\"Mvr.html#Price\"", "\"Mvr.html#IvPrio\""}},
        {"Mvr", "MaxUp", {"rødt"}},
        {"Mvr", "MaxDn", {"rødt", "\"Mvr.html#MaxUp\""}},
        {"Mvr", "MovePnlty", {"endring"}},
        {"Mvr", "IvPrio", {"idealverdi"}},
        {"Mvr", "IvRoc", {"per sampling"}},
        {"Mvr", "WUpHi", {"1 betyr"}},
        {"Mvr", "WUpLo", {"\"Mvr.html#WUpHi\""}},
        {"Mvr", "PrbsTavg", {"samplinger mellom"}},
        {"Mvr", "PrbsNsw", {"pådragshorisont*2"}},
        {"Mvr", "IvFilt", {"lineær rampe"}},
        {"Mvr", "Deas", {"simuleringer", "plottet"}},
        {"Mvr", "LimitStat", {"<i>Verdi</i>", "<i>Årsak</i>", "+/-1", "+/-2", "+/-3"}},
        {"Mvr", "Price", {"Lineær kostnad"}},
        {"Mvr", "FulfReScale", {"FulfReScale*Fulf", "\"Mvr.html#Iv\"", "\"Mvr.html#Fulf\""}},
    };
    for (const Fact& f : facts) {
        const QString text = FormKit::helpSource(f.page, f.key);
        SCOPED_TRACE(std::string(f.page) + "#" + f.key);
        ASSERT_FALSE(text.isNull());
        if (QLatin1String(f.key) != QLatin1String("IvFilt")) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("<h4><a href=\"%1.html#%2\" >%2</a></h4>")
                                            .arg(QLatin1String(f.page), QLatin1String(f.key))));
        }
        for (const char* needle : f.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle;
    }
    // The ramping help's heading is the plain keyword; the PRBS switch has
    // its heading alone.
    EXPECT_TRUE(FormKit::helpSource("Mvr", "IvFilt").startsWith(QStringLiteral("<h4>IvFilt</h4>")));
    EXPECT_EQ(FormKit::helpSource("Mvr", "PrbsActive"),
              QStringLiteral("<h4><a href=\"Mvr.html#PrbsActive\" >PrbsActive</a></h4>"));
}

}  // namespace
