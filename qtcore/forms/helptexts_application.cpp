// Help texts of the page "Application.html": the keywords of applications.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// Each row gives the keyword, a short text, an optional text set before the keyword in the
// heading, whether the heading has a link, and the help text as HTML. The raw strings need no
// escapes for the quotes in the links; a line break inside one is part of the string, but HTML
// shows it as a space. Links have the form page.html#keyword, so renaming a keyword also means
// changing the links to it in other tables: DoStdSolve, for one, is linked from three rows of the
// Cvr table.
const HelpEntry kEntries[] = {
    {"DoStdSolve", "Aktiverer stasjonær løsning av optimaliseringsproblemet", nullptr, true,
     R"help(<p>Slår på stasjonær løsning av optimaliseringsproblemet, slik at prioritetshierarkiet
kan brukes.</p>)help"},
    {"EachParam", "Styrer hvorvidt hver Mvr-parameter skal perturberes eller kun den første",
     nullptr, true,
     R"help(<p>Styrer om hver <a href="Mvr.html#" >Mvr</a>-parameter skal perturberes, eller bare den
første. Når bare den første perturberes, lages modellen for de andre ved tidsforskyvning.</p>)help"},
    {"FailMax", "Maksimalt antall påfølgende optimaliseringsfeil før applikasjonen stopper",
     nullptr, true,
     R"help(<p>Finner ikke applikasjonen optimum, er <a href="Application.html#FailMax" >FailMax</a>
antall ganger den prøver på nytt før den gir opp.</p>)help"},
    {"FeasTol", "Toleranse for begrensninger i optimalisering", nullptr, true,
     R"help(<p>Toleranse for begrensningene i optimaliseringen.</p>)help"},
    {"IterOpt", "Iterasjonsmekanisme for applikasjon med ulineær modell", nullptr, true,
     R"help(<p>Iterasjonsmekanisme for applikasjon med ulineær modell.</p>)help"},
    {"Master", "Overordnet bryter som skrur av all aktivitet i KORVAN", nullptr, true,
     R"help(<p>Hovedbryter som slår av all beregning i KORVAN: ingen data mottas, beregnes eller sendes.</p>)help"},
    {"NewModl", "Trigger reberegning av nødvendige matriser tilhørende eksperimentell modell",
     nullptr, true,
     R"help(<p>Forteller applikasjonen at den eksperimentelle modellen er endret, slik at matrisene
må beregnes på nytt.</p>)help"},
    {"Nhist", "Størrelsen på bufferet som lagrer historiske data (angitt i antall samplinger)",
     nullptr, true,
     R"help(<p>Loggede (historiske) data lagres i et buffer. <a href="Application.html#Nhist" >Nhist</a>
er antall samplinger som tas vare på i bufferet.</p>)help"},
    {"Npred", "Størrelsen på den predikerte horisonten (i antall samplinger)", nullptr, true,
     R"help(<p>Antall samplinger i den predikerte horisonten. Hele horisonten i et plott er da
<a href="Application.html#Nhist" >Nhist</a> + <a href="Application.html#Npred" >Npred</a>.</p>)help"},
    {"Nstep", "Beregningsfrekvens angitt i antal beregninger per systemsample", nullptr, true,
     R"help(<p>Beregningsfrekvens angitt som antall beregninger per systemsample.
1 = hvert systemsample.</p>)help"},
    {"RelPert", "Perturbasjonsstørrelse Mvr med ulineær modell", nullptr, true,
     R"help(<p>Størrelsen på perturbasjonen av en <a href="Mvr.html#" >Mvr</a> med ulineær modell.</p>)help"},
    {"UnConstrnd", "Deaktiverer QP-løser (ON = deaktivert)", nullptr, true,
     R"help(<p>Slår på ubegrenset løsning av optimaliseringsproblemet, det vil si at QP-løseren slås av.
ON betyr at QP-løseren er deaktivert.</p>)help"},
    {"UpdFilt", "Filtrerer A-matrisen til fysikalske modeller", nullptr, true,
     R"help(<p>Filtrering av oppdateringen av A-matrisen for fysikalske modeller.
0 betyr ingen filtrering, 1 betyr ingen oppdatering.</p>)help"},
};

}  // namespace

// The array sits in an unnamed namespace, so other files reach it through this function, and the
// other help files can use the name kEntries as well without a clash at link time.
HelpPageTable applicationHelpTable()
{
    // std::size counts the rows at compile time, so a row added above needs no change here. The
    // array has static storage, so it outlives the call and a table that points to it stays valid.
    return {"Application", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
