// Help texts of the page "Mvr.html": the keywords of manipulated variables.
// The entry without a link in its heading ("IvFilt") also belongs here, and
// the one entry that is a heading alone ("PrbsActive").
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// Several texts define one value through another, so they have to change together. FulfReScale
// multiplies Fulf: Fulf = 2 with FulfReScale = 0.5 weighs as 1. IvRoc is a change per sampling, so
// with 0.5 a move of 10 in the ideal value takes 20 samplings. PrbsNsw covers two horizons, so a
// horizon of 30 samplings gives a window of 60. In LimitStat the size of the number tells the
// cause, 1 for the rate of change, 2 for the underlying system and 3 for the controller's own
// limit.
const HelpEntry kEntries[] = {
    {"Deas", "Manuelt pådrag", nullptr, true,
     R"help(<p>Manuelt pådrag for den manipulerte variabelen. I simuleringer kan brukeren endre det,
enten ved å endre denne verdien eller ved å dra det predikerte pådraget i plottet med pekeren.</p>)help"},
    {"Fulf", "Straff på avvik fra ønsket verdi", nullptr, true,
     R"help(<p>Straff på avvik fra ønsket verdi ("Fulfilment penalty"): vekten på avviket fra settpunktet
til en <a href="Cvr.html#" >Cvr</a> og fra idealverdien til en <a href="Mvr.html#" >Mvr</a>.
Avviket vektes kvadratisk. Med en fornuftig balansert <a href="Xvr.html#Span" >Span</a> er 1 en
brukbar startverdi.<br><br>
Øk <a href="Mvr.html#Fulf" >Fulf</a> når en Cvr skal følge settpunktet tettere uten at en bestemt
Mvr skal bevege seg mer. Skal en bestemt Mvr brukes mer for bedre regulering av en Cvr, økes Fulf
noe samtidig som <a href="Mvr.html#MovePnlty" >MovePnlty</a> for denne Mvr senkes noe.</p>)help"},
    {"FulfReScale", "Vekting av avviksstraff", nullptr, true,
     R"help(<p>Vekting av avviksstraff. Når beregnet <a href="Mvr.html#Iv" >Iv</a> ligger lenger fra
ønsket Iv, skaleres <a href="Mvr.html#Fulf" >Fulf</a> om til FulfReScale*Fulf, for ikke å gi
drivkraft i feil retning.</p>)help"},
    {"Iv", "Ønsket pådrag (idealverdi)", nullptr, true,
     R"help(<p>Idealverdi: ønsket verdi for pådraget. Den vektes ved å gi en prioritet, med
<a href="Mvr.html#Price" >Price</a> eller med <a href="Mvr.html#IvPrio" >IvPrio</a>.</p>)help"},
    // The one heading without a link.
    {"IvFilt", "Lineær tilnærming mot idelaverdi", nullptr, false,
     R"help(<p>Lineær tilnærming: det beregnes en lineær rampe mot ønsket idealverdi.</p>)help"},
    {"IvPrio", "Hvor mye det å oppnå idealverdien skal prioriters", nullptr, true,
     R"help(<p>Prioritet for idealverdien: hvor sterkt regulatoren skal prioritere å nå ønsket
idealverdi.</p>)help"},
    {"IvRoc", "Rampehastighet mot idealverdi", nullptr, true,
     R"help(<p>Rampehastighet mot idealverdien: idealverdien nås lineært med denne hastigheten,
gitt som endring per sampling.</p>)help"},
    {"LimitStat", "Årsak til begrenset bruk av Mvr", nullptr, true,
     R"help(<p>Begrensning av pådraget: årsaken til at bruken av den manipulerte variabelen er
begrenset.</p>
<table>
<tr><td><i>Verdi</i></td><td><i>Årsak</i></td></tr>
<tr><td>+/-1</td><td>Største endring per sampling er nådd</td></tr>
<tr><td>+/-2</td><td>Øvre eller nedre metning i underliggende reguleringssystem</td></tr>
<tr><td>+/-3</td><td>Høy- eller lavgrensen i regulatoren er nådd</td></tr>
</table>)help"},
    {"MaxDn", "Maksimal reduksjon i pådrag per sampling", nullptr, true,
     R"help(<p>Maksimal reduksjon i pådraget per sampling. Ellers som
<a href="Mvr.html#MaxUp" >MaxUp</a>: når grensen nås, tegnes trenden for pådraget rødt.</p>)help"},
    {"MaxUp", "Maksimal røkning i pådrag per sampling", nullptr, true,
     R"help(<p>Maksimal økning i pådraget: begrenser hvor mye pådraget kan endres i hver sampling.
Når grensen nås, tegnes trenden for pådraget rødt.</p>)help"},
    {"MovePnlty", "Straff på endring i pådrag", nullptr, true,
     R"help(<p>Straff på endring i pådraget. Holder igjen aktiv bruk av variabelen.</p>)help"},
    // Heading only.
    {"PrbsActive", "??", nullptr, true, ""},
    {"PrbsNsw", "Antall beregnede sprangendringer", nullptr, true,
     R"help(<p>Antall beregnede sprangendringer som skal utføres over de neste to
pådragshorisontene (pådragshorisont*2).</p>)help"},
    {"PrbsTavg", "Gjennomsnittlig antall samplinger mellom hvert sprang", nullptr, true,
     R"help(<p>Sprangfrekvens: gjennomsnittlig antall samplinger mellom hvert sprang i pådraget.</p>)help"},
    {"Price", "Lineær kostnad på pådragsbruk", nullptr, true,
     R"help(<p>Lineær kostnad på bruk av pådraget.</p>)help"},
    {"WUpHi", "Øvre metning i underliggende systemer", nullptr, true,
     R"help(<p>Øvre metning (windup): 1 betyr at det finnes en metning i de underliggende
systemene. Regulatoren fortsetter da som før.</p>)help"},
    {"WUpLo", "Nedre metning i underliggende systemer", nullptr, true,
     R"help(<p>Nedre metning: som <a href="Mvr.html#WUpHi" >WUpHi</a>, for nedre side.</p>)help"},
};

}  // namespace

// Fulf is on this page although it also weighs the setpoint deviation of a Cvr, which is why
// SetpTref in the Cvr table and Span in the Xvr table link here. Ask for it under Mvr for either
// kind of variable.
HelpPageTable mvrHelpTable()
{
    // The count takes in each row alike, including the one without a link and the one that is a
    // heading alone, so code that walks the table has to expect both kinds.
    return {"Mvr", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
