// Help texts of the page "Mvr.html": the keywords of manipulated variables.
// The entry without a link in its heading ("IvFilt") also belongs here.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

const HelpEntry kEntries[] = {
    {"Deas", nullptr, true,
     R"help(<p>Manuelt pådrag for den manipulerte variabelen. I simuleringer kan brukeren endre det,
enten ved å endre denne verdien eller ved å dra det predikerte pådraget i plottet med pekeren.</p>)help"},
    {"Fulf", nullptr, true,
     R"help(<p>Straff på avvik fra ønsket verdi ("Fulfilment penalty"): vekten på avviket fra settpunktet
til en <a href="Cvr.html#" >Cvr</a> og fra idealverdien til en <a href="Mvr.html#" >Mvr</a>.
Avviket vektes kvadratisk. Med en fornuftig balansert <a href="Xvr.html#Span" >Span</a> er 1 en
brukbar startverdi.<br><br>
Øk <a href="Mvr.html#Fulf" >Fulf</a> når en Cvr skal følge settpunktet tettere uten at en bestemt
Mvr skal bevege seg mer. Skal en bestemt Mvr brukes mer for bedre regulering av en Cvr, økes Fulf
noe samtidig som <a href="Mvr.html#MovePnlty" >MovePnlty</a> for denne Mvr senkes noe.</p>)help"},
    {"PrbsTavg", nullptr, true,
     R"help(<p>Sprangfrekvens: gjennomsnittlig antall samplinger mellom hvert sprang i pådraget.</p>)help"},
};

}  // namespace

HelpPageTable mvrHelpTable()
{
    return {"Mvr", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
