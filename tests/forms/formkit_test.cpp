// The form kit: the resize rule and the shared help-text table.
#include "formhelp.h"
#include "formkit.h"
#include "formtestkit.h"
#include "statedialogbase.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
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

// A group box without layout reaches its fixed-geometry children, and is at
// least 100 x 50, inside a layout too.
TEST(FitToChildren, ABoxWithoutLayoutHoldsItsPlacedChildren)
{
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* box = new QGroupBox(QStringLiteral("PRBS"), &form);
    auto* wide = new QWidget(box);
    wide->setGeometry(QRect(47, 45, 90, 20));
    auto* low = new QWidget(box);
    low->setGeometry(QRect(11, 71, 30, 40));
    FormKit::fitToChildren(box);
    EXPECT_EQ(box->minimumSize(), QSize(137, 111));
    layout->addWidget(box);
    layout->addStretch();
    form.resize(600, 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(box->rect().contains(wide->geometry()));
    EXPECT_TRUE(box->rect().contains(low->geometry()));

    QGroupBox empty;
    FormKit::fitToChildren(&empty);
    EXPECT_EQ(empty.minimumSize(), QSize(100, 50));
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

}  // namespace
