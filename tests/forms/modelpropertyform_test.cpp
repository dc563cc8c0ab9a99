// The model property form base: which slot Return reaches in each field,
// the disabled fields, the widths that stop growing, the fixed model-data
// fields, and the free-text and plot-length help.
#include "formhelp.h"
#include "formtestkit.h"
#include "modelpropertyformbase.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One line edit by object name, and the slot that Return must call, with its parentheses.
struct FieldCase {
    const char* field;
    const char* slot;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.field;
}

class ModelPropertyReturnTest : public ::testing::TestWithParam<FieldCase> {};

// Return makes a line edit emit returnPressed(), and the base slot behind it prints a warning. The
// captured text therefore tells which slot is connected to the field.
TEST_P(ModelPropertyReturnTest, ReturnCallsTheFieldsSlotOnce)
{
    const FieldCase& fc = GetParam();
    modelPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    ShowActive(&form);
    auto* field = form.findChild<QLineEdit*>(QLatin1String(fc.field));
    // A wrong object name in the table gives null here and ends the case before the pointer is
    // used.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    MessageCapture capture;
    QTest::keyClick(field, Qt::Key_Return);
    // Comparing the whole list also catches a field connected twice, which would print the same
    // warning two times.
    EXPECT_EQ(capture.all(), QStringList{QStringLiteral("modelPropertyFormBase::%1: Not implemented yet")
                                             .arg(QLatin1String(fc.slot))});
}

// Six fields have a slot of their own; the other ten share slotValueChanged(). The same sixteen
// fields make up the Tab walk in the next test, so a new enabled field belongs in both places.
const FieldCase kFields[] = {
    {"amplLE", "slotAmpl()"},
    {"lag1LE", "slotLag1()"},
    {"lag2LE", "slotLag2()"},
    {"lead1LE", "slotLead1()"},
    {"delayLE", "slotDelay()"},
    {"nModlLE", "slotNmodl()"},
    {"text1LE", "slotValueChanged()"},
    {"text2LE", "slotValueChanged()"},
    {"aTextLE", "slotValueChanged()"},
    {"bTextLE", "slotValueChanged()"},
    {"cTextLE", "slotValueChanged()"},
    {"filtFactorLE", "slotValueChanged()"},
    {"firsmoothLE", "slotValueChanged()"},
    {"arxNuLE", "slotValueChanged()"},
    {"arxNyLE", "slotValueChanged()"},
    {"arxNdLE", "slotValueChanged()"},
};

INSTANTIATE_TEST_SUITE_P(ModelProperty, ModelPropertyReturnTest, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             return std::string(info.param.field);
                         });

}  // namespace

TEST(ModelPropertyFormBase, DisabledFieldsHaveNoSlotAndTheFocusPassesThemBy)
{
    modelPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    const QList<QLineEdit*> disabled{form.ivrLE, form.cvrLE, form.scaleLE,
                                     form.aSizeLE, form.bSizeLE, form.cSizeLE};
    // The comparison works both ways: a listed field must be disabled, and a field not listed must
    // be enabled.
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        EXPECT_EQ(e->isEnabled(), !disabled.contains(e)) << e->objectName().toStdString();
    MessageCapture capture;
    // A disabled field gets no key presses, so typing Return would prove nothing. Emitting the
    // signal directly shows that no slot is connected to it.
    for (QLineEdit* e : disabled)
        emit e->returnPressed();
    EXPECT_TRUE(capture.all().isEmpty());

    // Tab walks the designed chain over the enabled fields only.
    ShowActive(&form);
    const QList<QLineEdit*> walk{form.text1LE,  form.text2LE,      form.nModlLE,     form.aTextLE,
                                 form.bTextLE,  form.cTextLE,      form.amplLE,      form.lag1LE,
                                 form.lag2LE,   form.lead1LE,      form.delayLE,     form.filtFactorLE,
                                 form.firsmoothLE, form.arxNuLE,   form.arxNyLE,     form.arxNdLE};
    form.text1LE->setFocus();
    // Starts at 1 because field 0 received the focus by hand. Each Tab goes to the widget that has
    // the focus at that moment, so fifteen presses cover the chain, and a wrong stop also upsets
    // the checks after it.
    for (int i = 1; i < walk.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), walk[i]) << "after " << walk[i - 1]->objectName().toStdString();
    }
}

TEST(ModelPropertyFormBase, BoxesStopGrowingAtTheirMaximumWidths)
{
    modelPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.infoGB->maximumWidth(), 600);
    EXPECT_EQ(form.groupBox7->maximumWidth(), 600);
    // The limit is 180 or what the contents need, whichever is more. If a large font made the box
    // need 210, its maximum would be 210, so that no text is cut off.
    EXPECT_EQ(form.generationParamsGB->maximumWidth(),
              std::max(180, form.generationParamsGB->minimumSizeHint().width()));
    EXPECT_EQ(form.infoGB->sizePolicy().verticalStretch(), 1);
    EXPECT_EQ(form.groupBox7->sizePolicy().verticalStretch(), 1);
    for (QLineEdit* e : {form.nModlLE, form.scaleLE, form.aSizeLE, form.bSizeLE, form.cSizeLE}) {
        EXPECT_EQ(e->maximumWidth(), 50) << e->objectName().toStdString();
        // The alignment value also holds the vertical bits; the mask leaves only the horizontal
        // part to compare.
        EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << e->objectName().toStdString();
    }
    for (QLineEdit* e : {form.filtFactorLE, form.firsmoothLE, form.arxNuLE, form.arxNyLE, form.arxNdLE,
                         form.amplLE, form.lag1LE, form.lag2LE, form.lead1LE, form.delayLE})
        EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << e->objectName().toStdString();
    for (QLineEdit* e : {form.text1LE, form.text2LE, form.cvrLE, form.ivrLE, form.aTextLE})
        EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << e->objectName().toStdString();

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first width is the form's own, read before any resize. The two wide ones offer more room
    // than the boxes may take, so the limits have to hold them back.
    for (int width : {form.width(), 1400, 2200}) {
        form.resize(width, 700);
        // Makes the layout place the widgets now, so that the widths below belong to the new size.
        form.layout()->activate();
        EXPECT_LE(form.infoGB->width(), 600);
        EXPECT_LE(form.groupBox7->width(), 600);
        EXPECT_LE(form.generationParamsGB->width(), form.generationParamsGB->maximumWidth());
        EXPECT_LE(form.nModlLE->width(), 50);
    }
}

TEST(ModelPropertyFormBase, ModelDataFieldsKeepTheirFixedGeometries)
{
    modelPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    const auto designed = DesignedPlaces(&form, QStringList{"amplLE", "lag1LE", "lag2LE", "lead1LE", "delayLE",
                                                            "amplTL", "lag1TL", "lag2TL", "lead1TL", "delayTL"});
    // A name that is not found would shorten the list and let its field go unchecked. The ASSERT
    // stops that.
    ASSERT_EQ(designed.size(), 10u);
    EXPECT_EQ(form.modelDataGB->layout(), nullptr);
    EXPECT_EQ(PlacementDrift(designed), QStringList());
    // The places are recorded before the form is shown, so the loop below also notices a shift
    // caused by showing it.
    std::vector<QRect> fitted;
    for (const auto& p : designed)
        fitted.push_back(p.first->geometry());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The three sizes are worked out before the first resize, so the doubled one is twice the
    // original. The smallest comes last, where the box has the least room for its fixed fields.
    for (const QSize size : {form.size(), form.size() * 2, form.minimumSizeHint()}) {
        form.resize(size);
        form.layout()->activate();
        for (std::size_t i = 0; i < designed.size(); ++i) {
            QWidget* w = designed[i].first;
            EXPECT_EQ(w->parentWidget(), form.modelDataGB);
            // Geometry is relative to the parent, so the box itself may move with the form while
            // its fields must stay at the same spot inside it.
            EXPECT_EQ(w->geometry(), fitted[i]) << w->objectName().toStdString();
            // The box always shows all of its fields: below the title,
            // inside the frame.
            EXPECT_TRUE(form.modelDataGB->contentsRect().contains(fitted[i])) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(form.amplTL->text(), QStringLiteral("Ampl"));
    EXPECT_EQ(form.delayTL->text(), QStringLiteral("Delay"));
    EXPECT_EQ(form.modelDataGB->title(), QStringLiteral("Model data"));
}

TEST(ModelPropertyFormBase, FreeTextAndPlotLengthHelpWithTheDesignedSpelling)
{
    modelPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Model properties"));
    const QString text1 = FormKit::helpText(modelPropertyFormBase::staticMetaObject, "cell", "Text1");
    const QString text2 = FormKit::helpText(modelPropertyFormBase::staticMetaObject, "cell", "Text2");
    const QString nmodl = FormKit::helpText(modelPropertyFormBase::staticMetaObject, "system", "Nmodl");
    // The table below compares the widgets with these same strings, so wrong help text would pass
    // there. These two lines look at the content itself.
    EXPECT_TRUE(text2.contains(QStringLiteral("<a href=\"cell.html#Text2\" >Text2</a>")));
    EXPECT_TRUE(nmodl.contains(QStringLiteral("80 er standardverdi.")));
    // "niva" without the ring on the Text2 fields is the designed text.
    const std::tuple<QWidget*, QString, QString> helped[] = {
        {form.text1TL, QStringLiteral("Fritekst nivå 1 for dokumentasjon"), text1},
        {form.text1LE, QStringLiteral("Fritekst nivå 1 for dokumentasjon"), text1},
        {form.text2TL, QStringLiteral("Fritekst niva 2 for dokumentasjon"), text2},
        {form.text2LE, QStringLiteral("Fritekst niva 2 for dokumentasjon"), text2},
        {form.nmodlTL, QStringLiteral("Antall samplinger i modellplott"), nmodl},
    };
    // Remembers the widgets that were checked for help, so that the next loop can demand empty
    // tips and help from all the others. Help added to a further widget needs a row above.
    QSet<QWidget*> withHelp;
    for (const auto& h : helped) {
        QWidget* w = std::get<0>(h);
        EXPECT_EQ(w->toolTip(), std::get<1>(h)) << w->objectName().toStdString();
        EXPECT_EQ(w->whatsThis(), std::get<2>(h)) << w->objectName().toStdString();
        withHelp.insert(w);
    }
    for (QWidget* w : form.findChildren<QWidget*>())
        if (!withHelp.contains(w)) {
            EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
            EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
        }

    const std::pair<QLabel*, const char*> labels[] = {
        {form.cvrTL, "Cvr"},       {form.ivrTL, "Ivr"},         {form.text2TL, "Text2"},
        {form.text1TL, "Text1"},   {form.scaleTL, "Scale"},     {form.nmodlTL, "Nmodl"},
        {form.amodlTL, "Amodl"},   {form.bmodlTL, "Bmodl"},     {form.cmodlTL, "Cmodl"},
        {form.atextTL, "AText"},   {form.btextTL, "BText"},     {form.ctextTL, "CText"},
        {form.filtFactorTL, "FiltFactor"}, {form.firSmoothTL, "FIRSmooth"},
        {form.arxNuTL, "ArxNu"},   {form.arxNyTL, "ArxNy"},     {form.arxNdTL, "ArxNd"},
    };
    // The label texts follow the keywords, not the member names: firSmoothTL shows "FIRSmooth",
    // and nmodlTL shows "Nmodl".
    for (const auto& l : labels)
        EXPECT_EQ(l.first->text(), QString::fromLatin1(l.second));
    EXPECT_EQ(form.infoGB->title(), QStringLiteral("Info"));
    EXPECT_TRUE(form.groupBox7->title().isEmpty());
    EXPECT_EQ(form.generationParamsGB->title(), QStringLiteral("Generation params"));
}
