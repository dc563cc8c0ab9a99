// Help texts of the page "system.html": the keywords of a system.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

const HelpEntry kEntries[] = {
    {"DebugNR", nullptr, true,
     R"help(<p>Antall samplinger som lagres pr fil. Lagring til fil må slås på med
<a href="system.html#DebugOn" >DebugON</a>.</p>)help"},
    {"LogOn", nullptr, true,
     R"help(<p>Hvem som er logget på KORVAN ved oppstart. Brukeren kan byttes fra menyen "Log on".</p>)help"},
    {"MaxLogon", nullptr, true,
     R"help(<p>Høyeste tillatte påloggingsnivå. Ved oppstart settes påloggingsnivået til det høyeste
tillatte nivået som ikke har passord angitt.</p>)help"},
    // The heading names the sample counter before the keyword.
    {"N", "Samplingsteller, ", true,
     R"help(<p>N er et gitt antall samplinger.</p>)help"},
    {"Nmodl", nullptr, true,
     R"help(<p>Antall samplinger i modellplott. 80 er standardverdi.</p>)help"},
    {"Nxupd", nullptr, true,
     R"help(<p>Hvor ofte brukergrensesnittet oppdateres: antall samplinger mellom to oppdateringer.
Normalt = 80. En høyere verdi får simulerte tilfeller til å gå raskere.</p>)help"},
};

}  // namespace

HelpPageTable systemHelpTable()
{
    return {"system", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
