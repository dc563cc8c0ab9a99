// Help texts of the page "Xvr.html": the keywords every variable has.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// Auto takes precedence over PlotMax and PlotMin, so their texts hold only while it is off.
// PlotSpan is the full width of the axis, half of it on each side of the current value: with
// PlotSpan = 1000 and a value of 200 the axis runs from -300 to 700.
const HelpEntry kEntries[] = {
    {"Auto", "Autoskalering på/av", nullptr, true,
     R"help(<p>Autoskalering av plottene for <a href="Mvr.html#" >Mvr</a> og <a href="Cvr.html#" >Cvr</a>.</p>)help"},
    {"High", "Høygrense", nullptr, true,
     R"help(<p>Definerer variabelens høygrense, det vil si den største verdien variabelen kan ha.</p>)help"},
    {"Low", "Lavgrense", nullptr, true,
     R"help(<p>Definerer variabelens lavgrense, det vil si den minste verdien variabelen kan ha.</p>)help"},
    {"MaxChg", "Maks tillatt inntastet endring av parameter", nullptr, true,
     R"help(<p>Største tillatte endring ved én inntasting av de sentrale reguleringsparametrene.
Dette er en sikkerhetsmekanisme når systemet brukes som operatørgrensesnitt: den begrenser
virkningen av en feilinntasting, for eksempel når settpunktet endres.</p>)help"},
    {"Meas", "Måleverdi", nullptr, true,
     R"help(<p>Variabelens måleverdi. Trengs for initialisering når en eksperimentell modell
simuleres som prosess.</p>)help"},
    {"Nfix", "Nøyaktighet", nullptr, true,
     R"help(<p>Nøyaktighet: antall desimaler som vises for tall. Default = 1.</p>)help"},
    {"PlotMax", "Vertikalaksens maksimumsverdi.", nullptr, true,
     R"help(<p>Vertikalaksens maksimumsverdi. Overstyres når <a href="Xvr.html#Auto" >Auto</a> er ON.
Default = 100.</p>)help"},
    {"PlotMin", "Vertikalaksens minimumsverdi", nullptr, true,
     R"help(<p>Vertikalaksens minimumsverdi. Overstyres når <a href="Xvr.html#Auto" >Auto</a> er ON.
Default = 100.</p>)help"},
    {"PlotSpan", "Område rundt gjeldende plotteverdi som skal vises", nullptr, true,
     R"help(<p>Område rundt gjeldende plotteverdi som skal vises. Med PlotSpan = 1000 skaleres
aksene slik at de viser +/- 500 rundt gjeldende verdi.</p>)help"},
    {"Span", "Skalering", nullptr, true,
     R"help(<p>Skalering av variabelen. Inngår i tuningen sammen med <a href="Mvr.html#Fulf" >Fulf</a>,
<a href="Mvr.html#MovePnlty" >MovePnlty</a> og RelxPnlty, og bør ikke endres etter at den
innledende tuningen er gjort.</p>)help"},
    {"Unit", "Enhet (maks 8 tegn)", nullptr, true,
     R"help(<p>Variabelens enhet. Maksimum 8 tegn.</p>)help"},
};

}  // namespace

// The property form template takes the help of its unit, measurement, precision and vertical axis
// fields from this table. Renaming Unit, Meas, Nfix, PlotMax, PlotMin or PlotSpan means changing
// its calls too.
HelpPageTable xvrHelpTable()
{
    // Links from the other tables point to Xvr.html, so the name given here has to keep that
    // spelling.
    return {"Xvr", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
