// The image form: the picture with its value labels (Nfix decimals taken
// when built), plots by variable kind, information labels with the
// report as tool tip, the default rectangle, and the tool-tip font while
// image forms live.
#include "cvrplotform.h"
#include "formfit.h"
#include "imageform.h"
#include "xvrplotform.h"
#include "layoutplot.h"
#include "paramset.h"
#include "tableplant.h"
#include "xvrkindplots.h"

#include <QLabel>
#include <QToolTip>

namespace {

// A model block with texts of its own and one sub-block "drum".
class InfoModel : public node, public ParamSet {
public:
    InfoModel() : node("blend")
    {
        kind = 0x500400; // a model with the generic bit
        drum.info = QStringLiteral("drum level");
    }
    QString InfoText() const override { return info; }
    QString ReportText() const override { return QStringLiteral("report of ") + info; }
    // Any name but "drum" gives null, which the form shows as an empty label.
    ParamSet* FindBlock(const QString& name) override { return name == QLatin1String("drum") ? &drum : nullptr; }

    struct Block : ParamSet {
        QString InfoText() const override { return info; }
        QString ReportText() const override { return QStringLiteral("drum report"); }
        QString info;
    } drum;
    QString info = QStringLiteral("blend ok");
};

class ImageFormTest : public TableForms {
protected:
    // The plant with an "Image:" item of the elements given.
    const Image& LoadImage(const std::string& elements)
    {
        std::string picture = TestDataPath("../../examples/pictures/column.png");
        std::replace(picture.begin(), picture.end(), '/', '\\'); // as a Windows path
        // The elements follow the Image line and so belong to that picture. The reference returned
        // is to an item of the loaded plant and is good as long as the plant is.
        LoadPlant("Svr: SV1\nDisplayGroup: g  GroupNo= 1\nImage: pic  FileName= \"" + picture + "\"\n" + elements);
        return *FirstItem<Image>();
    }
};

TEST_F(ImageFormTest, ValuesWithTheirDecimalsAndPlotsByKind)
{
    const Image& image = LoadImage(R"(ImageXvr: FC1  X1= 10  Y1= 20  X2= 59  Y2= 29
ImageXvr: NONE  X1= 0  Y1= 0  X2= 9  Y2= 9
ImageXvr: TI3
ImageXvrPlot: FC1  X1= 100  Y1= 100  X2= 399  Y2= 249
ImageXvrPlot: TC1
ImageXvrPlot: FI2
ImageXvrPlot: LAB
ImageXvrPlot: EST
ImageXvrPlot: SV1
ImageXvrPlot: NONE
)");
    ImageForm form(host, image);
    // One entry for each element, also for those that name no variable, so an index here is the
    // element's place in the text.
    ASSERT_EQ(form.overlays().size(), 10u);
    ASSERT_FALSE(form.pictureLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the Windows path is mapped";
    EXPECT_GE(form.width(), form.pictureLabel()->pixmap(Qt::ReturnByValue).width());

    auto* value = static_cast<QLabel*>(form.overlays()[0]->widget());
    EXPECT_EQ(value->text(), QStringLiteral("4.00")) << "there before the first step";
    // Both corners count as part of the rectangle: 59 - 10 + 1 = 50 wide and 29 - 20 + 1 = 10
    // high.
    EXPECT_EQ(value->geometry(), QRect(10, 20, 50, 10));
    Put(X("FC1")->Meas, 12.3456);
    X("FC1")->SetNfix(0);
    form.slotUpdate(1);
    // With the new Nfix of 0 the text would be "12"; the two decimals taken at the start round
    // 12.3456 to 12.35.
    EXPECT_EQ(value->text(), QStringLiteral("12.35")) << "Nfix as it was when the form was built";
    EXPECT_TRUE(static_cast<QLabel*>(form.overlays()[1]->widget())->text().isEmpty());
    // What equal corners give by the same rule: -1 - (-1) + 1 = 1 each way.
    EXPECT_EQ(form.overlays()[2]->widget()->geometry(), QRect(-1, -1, 1, 1)) << "the default rectangle";

    // In the order of the ImageXvrPlot lines. The last two, SV1 and NONE, get no plot, and their
    // overlays hold a null widget.
    const char* plots[] = {"MvrPlotForm", "CvrPlotForm", "DvrPlotForm", "TvrPlotForm",
                           "TvrPlotForm", nullptr, nullptr};
    for (int i = 0; i < 7; ++i) {
        // The three value labels come first, so the plots start at index 3.
        QWidget* plot = form.overlays()[size_t(3 + i)]->widget();
        EXPECT_EQ(plot ? plot->metaObject()->className() : "none", std::string(plots[i] ? plots[i] : "none")) << i;
    }
    EXPECT_EQ(form.overlays()[3]->widget()->geometry(), QRect(100, 100, 300, 150));

    // A plot follows the window's user level and asks it for its detail
    // view.
    auto* flow = qobject_cast<XvrPlotForm*>(form.overlays()[3]->widget());
    // The button starts disabled and follows the level set on the host, with no step in between.
    EXPECT_FALSE(flow->changeButton->isEnabled());
    host.setUserLevel(KorvanGui::Operator);
    EXPECT_TRUE(flow->changeButton->isEnabled());
    flow->slotExpandXvr();
    EXPECT_EQ(host.requests, QStringList{"openDetailView FC1 4"});
    // The plot itself is named as the one who asks, not the image form around it.
    EXPECT_EQ(host.lastAsker, flow);
}

TEST_F(ImageFormTest, APlotInAPlaceTooSmallGrowsUntilItCanBeRead)
{
    // The example's feed-flow plot: 111 x 61 pixels cut its name and state
    // and crowded its numbers. The plot grows from its corner.
    const Image& small = LoadImage("ImageXvrPlot: FC1  X1= 20  Y1= 195  X2= 130  Y2= 255\n");
    // The corners give 130 - 20 + 1 = 111 by 255 - 195 + 1 = 61 pixels, too few for the texts.
    ImageForm tight(host, small);
    ASSERT_EQ(tight.overlays().size(), 1u);
    auto* plot = qobject_cast<XvrPlotForm*>(tight.overlays()[0]->widget());
    ASSERT_NE(plot, nullptr);
    tight.show();
    EXPECT_EQ(plot->pos(), QPoint(20, 195));
    // A lower bound and not an exact size, as the room the texts need depends on the font.
    EXPECT_GE(plot->width(), 111);
    EXPECT_GE(plot->height(), 61);
    EXPECT_EQ(FormKit::unfitTexts(plot).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(ImageFormTest, InfoLabelsShowTheBlockTextAndReport)
{
    const Image& image = LoadImage(R"(GenericImageItem: unit/blend  X1= 5  Y1= 5  X2= 84  Y2= 24
GenericImageItem: unit/blend/drum
GenericImageItem: unit/blend/nothing
GenericImageItem: other/blend
)");
    auto* model = new InfoModel;
    // Added after the load, which makes the application, and before the form, which must have its
    // texts without waiting for a step.
    Application<BaseAppl>("unit")->Modls->Append(model); // the tree owns it
    ImageForm form(host, image);
    ASSERT_EQ(form.overlays().size(), 4u);
    const auto label = [&form](int i) { return static_cast<QLabel*>(form.overlays()[size_t(i)]->widget()); };
    EXPECT_EQ(label(0)->text(), QStringLiteral("blend ok"));
    EXPECT_EQ(label(0)->toolTip(), QStringLiteral("report of blend ok"));
    EXPECT_EQ(label(0)->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(label(0)->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(label(1)->text(), QStringLiteral("drum level"));
    EXPECT_EQ(label(1)->toolTip(), QStringLiteral("drum report"));
    EXPECT_TRUE(label(2)->text().isEmpty()) << "no such sub-block";
    EXPECT_TRUE(label(3)->text().isEmpty()) << "no such application";
    // Read anew at every step.
    model->info = QStringLiteral("blend done");
    // The label keeps its old text until this update; changing info alone does not reach the form.
    form.slotUpdate(2);
    EXPECT_EQ(label(0)->text(), QStringLiteral("blend done"));
    EXPECT_EQ(label(0)->toolTip(), QStringLiteral("report of blend done"));
}

TEST_F(ImageFormTest, AnImageFileThatIsNoFileIsRefusedWithOneLine)
{
    std::string images;
    std::vector<std::string> lines;
    for (const NotAFile& c : NotAFileCases()) {
        // The number of lines so far makes each name unique: odd0.png, odd1.png and so on. That
        // lets each log line be matched to its own file.
        const std::string picture = dir.Path("odd" + std::to_string(lines.size()) + ".png");
        ASSERT_TRUE(c.make(picture)) << c.name;
        images += "Image: pic  FileName= \"" + picture + "\"\n";
        lines.push_back("** Image file " + picture + " not shown: it " + c.what + " **");
    }
    LoadPlant("DisplayGroup: g  GroupNo= 1\n" + images);
    const auto& items = (*Systems[0].root->DisplayGroups().begin())->GetItems();
    // A picture that cannot be shown still counts as an item of the group, so items and lines run
    // in step.
    ASSERT_EQ(items.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        auto* image = dynamic_cast<Image*>(items[i]);
        ASSERT_NE(image, nullptr);
        // Building the form is what reads the file, so the log is searched after this.
        ImageForm form(host, *image);
        EXPECT_TRUE(form.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_NE(dir.LogText().find(lines[i]), std::string::npos) << dir.LogText();
    }
}

TEST_F(ImageFormTest, TheToolTipFontComesBackAfterTheLastForm)
{
    // No group shown: the test's forms are the only ones.
    const Image& image = LoadImage("System: plant  InitialGroup= 0\n");
    ASSERT_EQ(ImageForm::liveForms(), 0);
    QFont before = QToolTip::font();
    // A size set by the test, so that the last check shows that this very font came back and not
    // some default.
    before.setPointSize(13);
    QToolTip::setFont(before);
    // Both orders of deletion, since the font must wait for the last form to go, whichever of the
    // two was built first.
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst);
        auto* a = new ImageForm(host, image);
        auto* b = new ImageForm(host, image);
        EXPECT_EQ(QToolTip::font().family(), QStringLiteral("Courier"));
        delete (firstGoesFirst ? a : b);
        EXPECT_EQ(QToolTip::font().family(), QStringLiteral("Courier")) << "one form still lives";
        delete (firstGoesFirst ? b : a);
        EXPECT_EQ(QToolTip::font(), before);
        // Back at zero, so the second pass starts from the same state as the first.
        EXPECT_EQ(ImageForm::liveForms(), 0);
    }
}

} // namespace
