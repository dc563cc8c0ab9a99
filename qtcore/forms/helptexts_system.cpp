// Help texts of the page "system.html": the keywords of a system.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// The N row brings its own comma and trailing space in the third column, so the keyword can follow
// it directly. Nxupd counts the samplings between two screen updates: with 80, a run of 400
// samplings gives 5 updates, and with 200 only 2, which is why a higher value lets simulated cases
// run faster.
const HelpEntry kEntries[] = {
    {"DebugNR", "Antall samplinger pr loggefil", nullptr, true,
     R"help(<p>Antall samplinger som lagres pr fil. Lagring til fil må slås på med
<a href="system.html#DebugOn" >DebugON</a>.</p>)help"},
    {"LogOn", "Påloggingsnivå", nullptr, true,
     R"help(<p>Hvem som er logget på KORVAN ved oppstart. Brukeren kan byttes fra menyen "Log on".</p>)help"},
    {"MaxLogon", "Maksium tillatte påloggingsnivå", nullptr, true,
     R"help(<p>Høyeste tillatte påloggingsnivå. Ved oppstart settes påloggingsnivået til det høyeste
tillatte nivået som ikke har passord angitt.</p>)help"},
    // The heading names the sample counter before the keyword.
    {"N", "Samplingsteller", "Samplingsteller, ", true,
     R"help(<p>N er et gitt antall samplinger.</p>)help"},
    {"Nmodl", "Antall samplinger i modellplott", nullptr, true,
     R"help(<p>Antall samplinger i modellplott. 80 er standardverdi.</p>)help"},
    {"Nxupd", "Frekvens for oppdatering av brukergrensesnitt ( n = pr sample )", nullptr, true,
     R"help(<p>Hvor ofte brukergrensesnittet oppdateres: antall samplinger mellom to oppdateringer.
Normalt = 80. En høyere verdi får simulerte tilfeller til å gå raskere.</p>)help"},
};

}  // namespace

HelpPageTable systemHelpTable()
{
    // The page name is in lower case to agree with the links, which say system.html.
    return {"system", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
