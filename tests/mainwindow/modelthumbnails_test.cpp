// The 120 x 70 thumbnails of the models' responses that "HtmlDoc" writes
// beside the documentation pages.
#include "exprmodl.h"
#include "windowfixture.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

class Thumbnails : public LoadedWindow {};

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST_F(Thumbnails, HtmlDocWritesOnePictureOfEachModelWithAResponse)
{
    MainForm form;
    Load(form, std::string(ControllerHead) + "Cvr: C1\nCvr: x..y\nMvr: M1\nDvr: D1\nExprModl: model\n");
    node* model = Systems[0].root->Find("/Appls/ctrl/Modls/model");
    ASSERT_NE(model, nullptr);
    SetStepResponse(dynamic_cast<ExprIvr*>(model->Find("C1/C1_M1")), {0.5f, 1.0f, 1.5f});
    SetStepResponse(dynamic_cast<ExprIvr*>(model->Find("x..y/x..y_M1")), {1.0f});

    form.slotWriteHtml();
    const QImage picture(QString::fromStdString(dir.Path("adoc/C1_M1.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(120, 70));
    EXPECT_GT(CountColour(picture, qRgb(255, 0, 255)), 20) << "the magenta response";
    EXPECT_GT(CountColour(picture, qRgb(240, 240, 240)), 1000) << "the light grey canvas";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.Path("adoc/C1_D1.png")))) << "no response";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("adoc/plant.html"))))
        << "the pages are written too";
    // A name that could lead out of the folder is refused and reported.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.Path("adoc/x..y_M1.png"))));
    EXPECT_NE(dir.LogText().find("** Model thumbnail not written, name refused: x..y_M1 **"), std::string::npos)
        << dir.LogText();

    // Pictures are written whole by the program's writer of files: a FIFO
    // in a picture's place is refused without waiting for a reader, and
    // said; the others are written.
    const std::string fifo = dir.Path("adoc/C1_M1.png");
    ASSERT_EQ(std::remove(fifo.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    form.slotWriteHtml();
    EXPECT_NE(dir.LogText().find("** Model thumbnail not written: " + fifo + ": open: is a FIFO, not a regular file **"),
              std::string::npos)
        << dir.LogText();
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
