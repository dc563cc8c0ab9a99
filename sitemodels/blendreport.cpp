// The blend report and the two data files of the blend models, byte for
// byte in their C formats; the layout gives the components, qualities,
// elements and file names.
#include "blendcore.h"
#include "blendfiles.h"

#include "globals.h"
#include "logfile.h"

// Starts the report of the blend named by the bomid element. A non-null reportFile marks an open
// report: it is set once the open succeeds, and the other report methods skip their report text
// while it is null. Mode "w+" empties an existing file, so a second start under the same identity
// replaces the earlier report.
void BlendCore::OpenReport()
{
    const BlendLayout& L = layout;
    // A blend start without a completion of the blend before.
    CloseReport(false);
    // The name changes after CloseReport, which still needs the old one for its log line and for
    // closing. Prefix "BlendReport_" and identity 1234 give "BlendReport_1234.txt".
    reportName = L.reportPrefix + BlendIdText(D(L.bomid)) + ".txt";
    std::FILE* f = OpenBlendFile(reportName, "w+", this);
    if (!f)
        return;
    reportFile = f;
    std::fprintf(f, "Blend ID %g initialisert: %s\n\n", D(L.bomid), TimeNow());
    std::fprintf(f, "Planlagt volum: %g m3\n\n", D(L.blendVolume));
    std::fprintf(f, "%12s %12s %12s\n", "KOMPONENT", "RESEPT", "KOSTNAD");
    // Component items run on after the properties: L.props is the cost and L.props + 1 the recipe
    // share, item 15 in a layout of fourteen properties.
    for (int c = 0; c < Comps; ++c)
        std::fprintf(f, "%12s %12g %12g\n", L.CompName(c), Comp(c, L.props + 1), curCost[c]);
    std::fprintf(f, "\nKOMPONENTSUM = %g\n", recipeSum);
    std::fprintf(f, "\nKOMPONENT EGENSKAPER INITIELT:\n\n");
    // Ten blanks stand over the property names, so that the eight-wide component names line up
    // with the values below.
    std::fprintf(f, "%10s", "");
    for (int c = 0; c < Comps; ++c)
        std::fprintf(f, "%8s", L.CompName(c));
    std::fprintf(f, "\n");
    // A property makes a row here, while initProps is stored with the component as its first
    // index.
    for (int p = 0; p < L.props; ++p) {
        std::fprintf(f, "%10s", L.ColName(p));
        for (int c = 0; c < Comps; ++c)
            std::fprintf(f, "%8g", initProps[c][p]);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "\nPRODUKT,PREDIKERT FRA RESEPT:\n\n");
    std::fprintf(f, "%12s %12s %12s %12s\n", "KVALITET", "MIN GRENSE", "PREDIKERT", "MAX GRENSE");
    for (int q = 0; q < L.quals; ++q)
        std::fprintf(f, "%12s %12g %12g %12g\n", L.QualName(q), specLow[q], specModel[q], specHigh[q]);
    // The report stays open through the blend: what is written is on disk.
    std::fflush(f);
}

// Adds the bias table to the report that OpenReport left open; without one it does nothing.
void BlendCore::WriteBiasSection()
{
    const BlendLayout& L = layout;
    std::FILE* f = reportFile;
    if (!f)
        return;
    // The escape \xf8 is the Latin-1 o with a stroke. It ends at the "v", which is no hex digit; a
    // letter from a to f there would be read as part of the escape.
    std::fprintf(f, "Tid for biasoppdatering, 1. kubikkpr\xf8ve: %s\n\n", TimeNow());
    std::fprintf(f, "%12s %12s %12s %12s\n", "KVALITET", "MODELL", "SBIAS", "OPPDATERT");
    // The qualities the biases apply to: the properties, and the derived
    // qualities where they are carried.
    for (int q = 0; q < Carried(); ++q)
        std::fprintf(f, "%12s %12g %12g %12g\n", L.QualName(q), D(L.msr + q), D(L.sbias + q), D(L.ms + q));
    std::fflush(f);
}

// Ends an open report. OpenReport calls it with false for a report left over, which is logged, and
// CompleteReport with true.
void BlendCore::CloseReport(bool completedBlend)
{
    if (!reportFile)
        return;
    if (!completedBlend)
        LogPrintf("%d: Blend report %s closed without a completion of its blend\n", CurN(), reportName.c_str());
    CloseBlendFile(reportFile, reportName, this);
    // Null makes a repeated close do nothing and keeps the other methods off the closed stream.
    reportFile = nullptr;
}

// The two halves are independent: the closing sections need an open report, the data rows just the
// delivered percentage. A blend whose report could not be opened can therefore still leave its
// rows, and one at exactly 50 percent leaves none.
void BlendCore::CompleteReport()
{
    const BlendLayout& L = layout;
    if (std::FILE* f = reportFile) {
        std::fprintf(f, "\n\nBlend ferdig: %s\n\n", TimeNow());
        std::fprintf(f, "Planlagt volum: %g m3\n", D(L.blendVolume));
        std::fprintf(f, "Levert volum:   %g m3     Prosent levert: %g\n", D(L.volume), D(L.volumePros));
        std::fprintf(f, "Planlagt kostnad:   %g    Levert kostnad: %g  Prosent kostnad: %g  Profit [USD/m3]: %g\n\n",
                     plannedCost, D(L.m3costusd), D(L.m3cost), D(L.m3profit));
        std::fprintf(f, "KOMPONENTBRUK\n");
        std::fprintf(f, "%10s %10s %10s %10s\n", "KOMP", "RESEPT", "BRUKT", "BRUKT PV");
        // BRUKT is the average share, item L.props + 4, which is 18 with fourteen properties.
        for (int c = 0; c < Comps; ++c)
            std::fprintf(f, "%10s %10g %10g %10g\n", L.CompName(c), startRecipe[c], Comp(c, L.props + 4), pvShare[c]);
        std::fprintf(f, "\nPRODUKTKVALITET:\n\n");
        std::fprintf(f, "%12s %12s %12s %12s %12s %12s %12s\n", "KVALITET", "MIN_GRENSE", "MAX_GRENSE", "MODELL",
                     "MODELL_PV", "KALK_KORVAN", "INT_ANALYSE");
        for (int q = 0; q < L.quals; ++q)
            std::fprintf(f, "%12s %12g %12g %12g %12g %12g %12g\n", L.QualName(q), endLow[q], endHigh[q], endModel[q],
                         finalModPv[q], endQuality[q], D(L.as + q));
        std::fprintf(f, "\nMPC Service Factor = %g\n", serviceFactor);
        CloseReport(true);
    }
    // Only a blend of more than half its planned volume is a data row.
    if (D(L.volumePros) > 50.0)
        AppendDataFiles();
}

// Each data file gets a header writer and a row writer. The two must list the same fields in the
// same order, since the header is written just for a new file: after a change of columns, an
// existing file keeps its old header above the new rows. The last field also ends with a
// semicolon.
void BlendCore::AppendDataFiles()
{
    const BlendLayout& L = layout;
    AppendBlendData(
        L.blendData,
        [this, &L](std::FILE* f) {
            std::fprintf(f, "%s;%s;%s;%s;%s;", "BOMID", "PLANVOL", "LEVVOL", "PLANKOST", "LEVKOST");
            for (int c = 0; c < Comps; ++c) {
                const char* C = L.CompName(c);
                std::fprintf(f, "%s_RESEPT;%s_COST;%s_SP;%s_PV;", C, C, C, C);
            }
            for (int q = 0; q < L.quals; ++q) {
                const char* Q = L.QualName(q);
                // The quality name fills eight fields; the row writer has to give eight values per
                // quality in this order.
                std::fprintf(f, "%s_SPECMIN;%s_SPECMAX;%s_ENDMIN;%s_ENDMAX;%s_MODSP;%s_MODPV;%s_MODUPDT;%s_ANSNITT;", Q,
                             Q, Q, Q, Q, Q, Q, Q);
            }
            // With a dataExtraCount of 0 the loop does not run, so dataExtras may then be null.
            for (int k = 0; k < L.dataExtraCount; ++k)
                std::fprintf(f, "%s;", Names[L.dataExtras[k]]);
            std::fprintf(f, "MpcServiceFactor;");
            std::fprintf(f, "\n");
        },
        [this, &L](std::FILE* f) {
            std::fprintf(f, "%g;%g;%g;%g;%g;", D(L.bomid), D(L.blendVolume), D(L.volume), plannedCost, D(L.m3costusd));
            for (int c = 0; c < Comps; ++c)
                std::fprintf(f, "%g;%g;%g;%g;", startRecipe[c], curCost[c], Comp(c, L.props + 4), pvShare[c]);
            for (int q = 0; q < L.quals; ++q)
                std::fprintf(f, "%g;%g;%g;%g;%g;%g;%g;%g;", specLow[q], specHigh[q], endLow[q], endHigh[q],
                             endModel[q], finalModPv[q], endQuality[q], D(L.as + q));
            for (int k = 0; k < L.dataExtraCount; ++k)
                std::fprintf(f, "%g;", D(L.dataExtras[k]));
            std::fprintf(f, "%g;", serviceFactor);
            std::fprintf(f, "\n");
        },
        this);
    AppendBlendData(
        L.compData,
        [&L](std::FILE* f) {
            std::fprintf(f, "%s;", "BOMID");
            // Component outside, property inside, as in the row below: nine components with
            // fourteen properties give 126 fields after BOMID.
            for (int c = 0; c < Comps; ++c)
                for (int p = 0; p < L.props; ++p)
                    std::fprintf(f, "%s_%s;", L.CompName(c), L.ColName(p));
            std::fprintf(f, "\n");
        },
        [this, &L](std::FILE* f) {
            std::fprintf(f, "%g;", D(L.bomid));
            for (int c = 0; c < Comps; ++c)
                for (int p = 0; p < L.props; ++p)
                    std::fprintf(f, "%g;", curProps[c][p]);
            std::fprintf(f, "\n");
        },
        this);
}
