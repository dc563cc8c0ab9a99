// The blend report and the two data files of the gasoline blend model,
// byte for byte in their C formats.
#include "blendfiles.h"
#include "blndmodl.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"

namespace {

using B = BlndModl;

// Qualities below Props use the column names, 14 gives "OI", and whatever else is passed gives
// "VLI", so q must stay within 0 to 15.
const char* QualName(int q)
{
    return q < B::Props ? B::ColName(q) : (q == B::Oi ? "OI" : "VLI");
}

// Without a current system the text is empty, and the report lines simply end after their colon.
const char* TimeNow()
{
    return CurSystem ? CurSystem->TimeText(0) : "";
}

} // namespace

// Writes the opening part of the report: planned volume, recipe and costs, initial component
// properties and the predicted qualities with their limits. When the file cannot be opened,
// reportFile stays null and the later report sections are skipped.
void BlndModl::OpenReport()
{
    // A blend start without a completion of the blend before.
    CloseReport(false);
    // BlendIdText keeps the digits of long identities, so 1234567 and 1234568 get separate files.
    reportName = "BlendReport_" + BlendIdText(D(BOMID)) + ".txt";
    std::FILE* f = OpenBlendFile(reportName, "w+", this);
    if (!f)
        return;
    reportFile = f;
    std::fprintf(f, "Blend ID %g initialisert: %s\n\n", D(BOMID), TimeNow());
    std::fprintf(f, "Planlagt volum: %g m3\n\n", D(BLEND_VOLUME));
    std::fprintf(f, "%12s %12s %12s\n", "KOMPONENT", "RESEPT", "KOSTNAD");
    for (int c = 0; c < Comps; ++c)
        std::fprintf(f, "%12s %12g %12g\n", CompName(c), D(CompElement(c, CompRecipe)), curCost[c]);
    std::fprintf(f, "\nKOMPONENTSUM = %g\n", recipeSum);
    std::fprintf(f, "\nKOMPONENT EGENSKAPER INITIELT:\n\n");
    std::fprintf(f, "%10s", "");
    for (int c = 0; c < Comps; ++c)
        std::fprintf(f, "%8s", CompName(c));
    std::fprintf(f, "\n");
    // One row per property, with a column per component; the widths of 10 and 8 must match those
    // of the heading above.
    for (int p = 0; p < Props; ++p) {
        std::fprintf(f, "%10s", ColName(p));
        for (int c = 0; c < Comps; ++c)
            std::fprintf(f, "%8g", initProps[c][p]);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "\nPRODUKT,PREDIKERT FRA RESEPT:\n\n");
    std::fprintf(f, "%12s %12s %12s %12s\n", "KVALITET", "MIN GRENSE", "PREDIKERT", "MAX GRENSE");
    // Runs over sixteen qualities, so OI and VLI follow the fourteen properties.
    for (int q = 0; q < Quals; ++q)
        std::fprintf(f, "%12s %12g %12g %12g\n", QualName(q), specLow[q], specModel[q], specHigh[q]);
    // The report stays open through the blend: what is written is on disk.
    std::fflush(f);
}

// Writes into the report while the blend is still running, which needs the stream that OpenReport
// left open.
void BlndModl::WriteBiasSection()
{
    std::FILE* f = reportFile;
    if (!f)
        return;
    std::fprintf(f, "Tid for biasoppdatering, 1. kubikkpr\xf8ve: %s\n\n", TimeNow());
    std::fprintf(f, "%12s %12s %12s %12s\n", "KVALITET", "MODELL", "SBIAS", "OPPDATERT");
    // Stops at Props, so OI and VLI get no row. The three values are the product model, its bias
    // and the model with bias, taken at the same offset p in their series.
    for (int p = 0; p < Props; ++p)
        std::fprintf(f, "%12s %12g %12g %12g\n", ColName(p), D(MSR + p), D(SBIAS + p), D(MS + p));
    // The flush puts the section on disk at once, as the file may stay open for the rest of the
    // blend.
    std::fflush(f);
}

// Returns at once when no report is open, so OpenReport can call it without a check.
void BlndModl::CloseReport(bool completedBlend)
{
    if (!reportFile)
        return;
    if (!completedBlend)
        LogPrintf("%d: Blend report %s closed without a completion of its blend\n", CurN(), reportName.c_str());
    // Closing needs the name as well, since a write that failed earlier is reported with it;
    // reportName must therefore still be that of this file.
    CloseBlendFile(reportFile, reportName, this);
    reportFile = nullptr;
}

// Writes the closing part and ends the report, then decides on the data rows. That decision stands
// outside the report block, so it does not depend on the report file.
void BlndModl::CompleteReport()
{
    if (std::FILE* f = reportFile) {
        std::fprintf(f, "\n\nBlend ferdig: %s\n\n", TimeNow());
        std::fprintf(f, "Planlagt volum: %g m3\n", D(BLEND_VOLUME));
        std::fprintf(f, "Levert volum:   %g m3     Prosent levert: %g\n", D(VOLUME), D(VOLUME_PROS));
        std::fprintf(f, "Planlagt kostnad:   %g    Levert kostnad: %g  Prosent kostnad: %g  Profit [USD/m3]: %g\n\n",
                     plannedCost, D(M3COSTUSD), D(M3COST), D(M3PROFIT));
        std::fprintf(f, "KOMPONENTBRUK\n");
        std::fprintf(f, "%10s %10s %10s %10s\n", "KOMP", "RESEPT", "BRUKT", "BRUKT PV");
        // Sets the recipe kept in startRecipe beside the average share (CompSnitt) and the value
        // from pvShare.
        for (int c = 0; c < Comps; ++c)
            std::fprintf(f, "%10s %10g %10g %10g\n", CompName(c), startRecipe[c], D(CompElement(c, CompSnitt)),
                         pvShare[c]);
        std::fprintf(f, "\nPRODUKTKVALITET:\n\n");
        std::fprintf(f, "%12s %12s %12s %12s %12s %12s %12s\n", "KVALITET", "MIN_GRENSE", "MAX_GRENSE", "MODELL",
                     "MODELL_PV", "KALK_KORVAN", "INT_ANALYSE");
        // Both limits come before the model value here, while the opening table has the prediction
        // between them.
        for (int q = 0; q < Quals; ++q)
            std::fprintf(f, "%12s %12g %12g %12g %12g %12g %12g\n", QualName(q), endLow[q], endHigh[q], endModel[q],
                         finalModPv[q], endQuality[q], D(AS + q));
        std::fprintf(f, "\nMPC Service Factor = %g\n", serviceFactor);
        // The value true keeps the log line about a missing completion from being written.
        CloseReport(true);
    }
    // Only a blend of more than half its planned volume is a data row.
    if (D(VOLUME_PROS) > 50.0)
        AppendDataFiles();
}

// Adds one row to each of the two files. A header and its row are separate functions, so a new
// column has to go into both at the same place.
void BlndModl::AppendDataFiles()
{
    AppendBlendData(
        "BlendData.txt",
        [](std::FILE* f) {
            std::fprintf(f, "%s;%s;%s;%s;%s;", "BOMID", "PLANVOL", "LEVVOL", "PLANKOST", "LEVKOST");
            for (int c = 0; c < Comps; ++c) {
                const char* C = CompName(c);
                std::fprintf(f, "%s_RESEPT;%s_COST;%s_SP;%s_PV;", C, C, C, C);
            }
            // Eight columns per quality and four per component: with the five leading fields and
            // the service factor that makes 5 + 36 + 128 + 1 = 170 fields.
            for (int q = 0; q < Quals; ++q) {
                const char* Q = QualName(q);
                std::fprintf(f, "%s_SPECMIN;%s_SPECMAX;%s_ENDMIN;%s_ENDMAX;%s_MODSP;%s_MODPV;%s_MODUPDT;%s_ANSNITT;", Q,
                             Q, Q, Q, Q, Q, Q, Q);
            }
            std::fprintf(f, "MpcServiceFactor;");
            std::fprintf(f, "\n");
        },
        [this](std::FILE* f) {
            std::fprintf(f, "%g;%g;%g;%g;%g;", D(BOMID), D(BLEND_VOLUME), D(VOLUME), plannedCost, D(M3COSTUSD));
            for (int c = 0; c < Comps; ++c)
                std::fprintf(f, "%g;%g;%g;%g;", startRecipe[c], curCost[c], D(CompElement(c, CompSnitt)), pvShare[c]);
            // The order follows the header: SPECMIN, SPECMAX, ENDMIN, ENDMAX, MODSP, MODPV,
            // MODUPDT, ANSNITT.
            for (int q = 0; q < Quals; ++q)
                std::fprintf(f, "%g;%g;%g;%g;%g;%g;%g;%g;", specLow[q], specHigh[q], endLow[q], endHigh[q],
                             endModel[q], finalModPv[q], endQuality[q], D(AS + q));
            std::fprintf(f, "%g;", serviceFactor);
            std::fprintf(f, "\n");
        },
        this);
    AppendBlendData(
        "CompData.txt",
        [](std::FILE* f) {
            std::fprintf(f, "%s;", "BOMID");
            for (int c = 0; c < Comps; ++c)
                for (int p = 0; p < Props; ++p)
                    std::fprintf(f, "%s_%s;", CompName(c), ColName(p));
            std::fprintf(f, "\n");
        },
        [this](std::FILE* f) {
            std::fprintf(f, "%g;", D(BOMID));
            // Same nesting as the header, component before property. The values are those of
            // curProps, whereas the report shows initProps.
            for (int c = 0; c < Comps; ++c)
                for (int p = 0; p < Props; ++p)
                    std::fprintf(f, "%g;", curProps[c][p]);
            std::fprintf(f, "\n");
        },
        this);
}
