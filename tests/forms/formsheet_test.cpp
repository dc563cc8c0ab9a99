// The picture sheets of the form bases: each sheet draws its bases side by
// side, every tab page of a form in turn, under a title line. The picture
// program (scripts/pictures.sh) writes sheet N as forms-sheet-N.png.
#include "formtestkit.h"
#include "pictures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The form bases of each sheet, in the order they are drawn, side by side
// in `columns`; a form on tab pages is drawn once per page.
struct Sheet {
    int number;
    std::vector<const char*> forms;
    int columns = 3;
};

void PrintTo(const Sheet& sheet, std::ostream* os)
{
    *os << "sheet " << sheet.number;
}

const std::vector<Sheet>& Sheets()
{
    static const std::vector<Sheet> sheets = {
        {1,
         {"mainFormBase", "messageViewBase", "passwordDialogBase", "freeCellBase", "stateDialogBase",
          "vectorDialogBase"}},
        // Plot forms, curve removal, display-group, change and model forms.
        {2,
         {"xvrPlotFormBase", "multiXvrPlotFormBase", "modelPlotFormBase", "pvrPlotFormBase",
          "xyPlotFormBase", "systemPlotFormBase", "multiXvrCurveDialogBase", "groupSettingsDialogBase",
          "gridGroupDialogBase", "xvrChangeDialogBase", "modelMatrixDialogBase", "modelPropertyFormBase"}},
        {5,
         {"systemPropertyFormBase", "mpcApplPropertyFormBase", "applPropertyFormBase",
          "applPlotFormBase", "applPriorityTableFormBase", "calcModelTableFormBase"}},
        // Controlled- and manipulated-variable property forms, each with
        // its two pages side by side.
        {3, {"cvrPropertyFormBase", "mvrPropertyFormBase"}, 2},
        // Disturbance, estimated, lab-sample, two-way, trend and
        // calculated-variable property forms, each page of each.
        {4,
         {"dvrPropertyFormBase", "evrPropertyFormBase", "sampleTvrPropertyFormBase",
          "svrPropertyFormBase", "tvrPropertyFormBase", "calcpvrPropertyFormBase"},
         2},
    };
    return sheets;
}

}  // namespace

TEST(FormSheets, EverySheetNamesKnownFormBases)
{
    for (const Sheet& sheet : Sheets())
        for (const char* name : sheet.forms)
            EXPECT_NE(FindFormClass(name), nullptr) << "sheet " << sheet.number << ": " << name;
}

class FormSheet : public ::testing::TestWithParam<Sheet> {};

TEST_P(FormSheet, DrawsEveryFormBaseOfTheSheet)
{
    const Sheet* chosen = &GetParam();
    struct Shot {
        QString title;
        QImage image;
    };
    std::vector<Shot> shots;
    for (const char* name : chosen->forms) {
        const FormClass* found = FindFormClass(name);
        ASSERT_NE(found, nullptr) << name;
        const FormClass& fc = *found;
        std::unique_ptr<QWidget> form(fc.create(nullptr));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        const QString title = QStringLiteral("%1\n\"%2\"  %3\u00d7%4")
                                  .arg(QLatin1String(fc.name), form->windowTitle())
                                  .arg(form->width())
                                  .arg(form->height());
        auto* tabs = form->findChild<QTabWidget*>();
        if (!tabs) {
            shots.push_back({title, form->grab().toImage()});
            continue;
        }
        for (int page = 0; page < tabs->count(); ++page) {
            MessageCapture quiet;  // a tab slot may warn
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            shots.push_back({title + QStringLiteral(", page \"%1\"").arg(tabs->tabText(page)),
                             form->grab().toImage()});
        }
    }

    // Each cell is the form under its title line.
    const int columns = chosen->columns, gap = 16, titleHeight = 40;
    std::vector<int> colWidth(columns, 0);
    std::vector<int> rowHeight((shots.size() + columns - 1) / columns, 0);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        colWidth[i % columns] = std::max(colWidth[i % columns], shots[i].image.width());
        rowHeight[i / columns] = std::max(rowHeight[i / columns], shots[i].image.height() + titleHeight);
    }
    int width = gap, height = gap;
    for (int w : colWidth)
        width += w + gap;
    for (int h : rowHeight)
        height += h + gap;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(120, 128, 136));
    QPainter p(&sheet);
    QFont f = QApplication::font();
    f.setBold(true);
    p.setFont(f);
    int y = gap;
    for (std::size_t r = 0; r < rowHeight.size(); ++r) {
        int x = gap;
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = r * columns + c;
            if (i < shots.size()) {
                p.setPen(Qt::white);
                p.drawText(QRect(x, y, colWidth[c] + gap, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                           shots[i].title);
                p.drawImage(x, y + titleHeight, shots[i].image);
            }
            x += colWidth[c] + gap;
        }
        y += rowHeight[r] + gap;
    }
    p.end();
    ASSERT_TRUE(Pictures::save(sheet, QStringLiteral("forms-sheet-%1.png").arg(chosen->number), 9));
}

INSTANTIATE_TEST_SUITE_P(Sheets, FormSheet, ::testing::ValuesIn(Sheets()),
                         [](const ::testing::TestParamInfo<Sheet>& info) {
                             return "Sheet" + std::to_string(info.param.number);
                         });
