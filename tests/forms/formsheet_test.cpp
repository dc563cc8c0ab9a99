// Renders the form bases of one picture sheet. Runs only when
// KORVAN_FORM_SHEET names the PNG to write (scripts/form-sheet.sh runs it
// under Xvfb); otherwise it is skipped. KORVAN_FORM_SHEET_NUMBER picks the
// sheet (1 when not set).
#include "formtestkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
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

TEST(FormSheet, EverySheetNamesKnownFormBases)
{
    for (const Sheet& sheet : Sheets())
        for (const char* name : sheet.forms)
            EXPECT_NE(FindFormClass(name), nullptr) << "sheet " << sheet.number << ": " << name;
}

TEST(FormSheet, RendersEveryFormBase)
{
    const QString path = qEnvironmentVariable("KORVAN_FORM_SHEET");
    if (path.isEmpty())
        GTEST_SKIP() << "set KORVAN_FORM_SHEET to the PNG file to write";
    bool numbered = false;
    const int number = qEnvironmentVariableIsSet("KORVAN_FORM_SHEET_NUMBER")
                           ? qEnvironmentVariableIntValue("KORVAN_FORM_SHEET_NUMBER", &numbered)
                           : (numbered = true, 1);
    ASSERT_TRUE(numbered) << "KORVAN_FORM_SHEET_NUMBER is not a number";
    const Sheet* chosen = nullptr;
    for (const Sheet& s : Sheets())
        if (s.number == number)
            chosen = &s;
    ASSERT_NE(chosen, nullptr) << "no sheet " << number;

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
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(sheet.save(path, "PNG", 9));
}
