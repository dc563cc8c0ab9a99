// Help texts of the page "Cvr.html": the keywords of controlled variables.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// LowLimit and LowPnlty have nullptr where the other rows have their short text, so code that
// reads this column must allow for null. The rows stand in byte order of the keyword, upper case
// before lower: SetPntPrio comes before SetpTref because P sorts before p. Some texts state rules
// with numbers that have to follow the calculation: for HighLimit the hard upper limit is High +
// HighLimit, so High = 50 with the default 1000 gives 1050, and for DesHorz 0 counts as not set,
// which leaves the automatic horizon in use.
const HelpEntry kEntries[] = {
    {"BadCntLim", "Antall tillatte BAD-verdier før variabelen stoppes.", nullptr, true,
     R"help(<p>Antall samplinger på rad med BAD måleverdi før variabelens
<a href="Xvr.html#Mode" >Mode</a> settes til STOPPED.</p>)help"},
    {"DesHorz", "Ønsket reguleringshorisont", nullptr, true,
     R"help(<p>Ønsket reguleringshorisont. Overstyrer den automatiske beregningen for en eksperimentell
modell, og kan gi en individuell horisont for en fysikalsk modell (en reduksjon i forhold til den
felles lengden).</p>
<p>0 regnes som ikke satt, det vil si at den automatiske beregningen brukes.</p>)help"},
    {"EvalDT", "Antall samplinger som ikke brukes", nullptr, true,
     R"help(<p>Antall samplinger som ikke brukes: samplinger i starten av horisonten som ikke evalueres.
Nyttig ved lange dødtider i alle modellene til denne <a href="Cvr.html#" >Cvr</a>.</p>
<p>Anbefales når Cvr-en reguleres mot en grense (<a href="Xvr.html#High" >High</a>/<a href="Xvr.html#Low" >Low</a>),
for å unngå for kraftige tiltak for å få verdien innenfor; typisk EvalDT = 10 i det tilfellet.
Også nyttig ved store inverse responser.</p>)help"},
    {"HighFilt", "Filtrering av høygrense", nullptr, true,
     R"help(<p>Filtrert høygrense: den beregnede høygrensen, som filtreres når
<a href="Xvr.html#High" >High</a> for en <a href="Cvr.html#" >Cvr</a> reduseres.
Tidskonstanten settes med <a href="Cvr.html#ConsTfilt" >ConsTfilt</a>.</p>)help"},
    {"HighLimit", "Relaksjon av grenser", nullptr, true,
     R"help(<p>Relaksjon av grenser: største tillatte overskridelse av høygrensen for en
<a href="Cvr.html#" >Cvr</a>. <a href="Xvr.html#High" >High</a> + <a href="Cvr.html#HighLimit" >HighLimit</a>
er den harde øvre grensen.</p>
<p>Aktiv bruk gir risiko for at regulatoren ikke finner noen gyldig løsning og slår seg av. Med det
fleksible prioritetshierarkiet trengs harde grenser for Cvr svært sjelden.</p>
<p>Relevant for VmpcAppl. Default 1000.</p>)help"},
    {"HighPnlty", "Straff på overskridelse av høygrense", nullptr, true,
     R"help(<p>Straff på overskridelse av høygrensen (<a href="Xvr.html#High" >High</a>) for en
<a href="Cvr.html#" >Cvr</a>. Relevant for VmpcAppl og BtchAppl.</p>
<p>Default 100.</p>)help"},
    {"HighPrio", "Høygrenseprioritet", nullptr, true,
     R"help(<p>Høygrenseprioritet. 1 er høyeste og 99 laveste prioritet.</p>
<p>For at prioritetshierarkiet skal gjelde, må <a href="Application.html#DoStdSolve" >DoStdSolve</a>
være ON. Se prioritetshierarkiet for detaljer.</p>
<p>Heltall (1/2), default 1.</p>)help"},
    {"Integ", "Integrerende variabel", nullptr, true,
     R"help(<p>Integrerende variabel. Eksempel: et nivå uten underliggende nivåregulering er en
integrator.</p>
<p>Heltall 0/1, default 0.</p>)help"},
    {"LowFilt", "Filtrert lavgrense", nullptr, true,
     R"help(<p>Filtrert lavgrense: den beregnede lavgrensen, som filtreres når
<a href="Xvr.html#Low" >Low</a> for en <a href="Cvr.html#" >Cvr</a> reduseres.
Tidskonstanten settes med <a href="Cvr.html#ConsTfilt" >ConsTfilt</a>.</p>)help"},
    {"LowLimit", nullptr, nullptr, true,
     R"help(<p>Største tillatte overskridelse av lavgrensen for en <a href="Cvr.html#" >Cvr</a>.
<a href="Xvr.html#Low" >Low</a> + <a href="Cvr.html#LowLimit" >LowLimit</a> er den harde nedre
grensen.</p>
<p>Aktiv bruk gir risiko for at regulatoren ikke finner noen gyldig løsning og slår seg av. Med det
fleksible prioritetshierarkiet trengs harde grenser for Cvr svært sjelden.</p>
<p>Default 1000.</p>)help"},
    {"LowPnlty", nullptr, nullptr, true,
     R"help(<p>Straff på overskridelse av lavgrensen (<a href="Xvr.html#Low" >Low</a>) for en
<a href="Cvr.html#" >Cvr</a>.</p>
<p>Default 100.</p>)help"},
    {"LowPrio", "Lavgrenseprioritet", nullptr, true,
     R"help(<p>Lavgrenseprioritet. 1 er høyeste og 99 laveste prioritet.</p>
<p>For at prioritetshierarkiet skal gjelde, må <a href="Application.html#DoStdSolve" >DoStdSolve</a>
være ON. Se prioritetshierarkiet for detaljer.</p>
<p>Heltall (1/2), default 1.</p>)help"},
    {"Neval", "Antall predefinerte evalueringspunkt", nullptr, true,
     R"help(<p>Antall predefinerte evalueringspunkt, fordelt jevnt over reguleringshorisonten, i
tillegg til dem som legges automatisk i slutten av hver flytteblokk.</p>
<p>Uten problemer med beregningstiden fungerer standardverdien 5 godt; gå ned mot 1 når
beregningstiden blir et problem.</p>
<p>Heltall, default 5.</p>)help"},
    {"Nhorz", "Historisk horisont", nullptr, true,
     R"help(<p>Historisk horisont: gjeldende horisont i antall samplinger.<br>
VmpcAppl: reguleringshorisonten, som kan være individuell for en <a href="Cvr.html#" >Cvr</a> med
eksperimentelle modeller.<br>
BtchAppl: tilpasningshorisonten.</p>
<p>For Cvr en beregnet verdi, grafikktilgang "rr__"; for applikasjoner et heltall, default 80.</p>)help"},
    {"NomVal", "Nominell modellverdi", nullptr, true,
     R"help(<p>Nominell modellverdi: modellen uten oppdatering fra målinger. En beregnet verdi.</p>)help"},
    {"SetPntFilt", "Filtrert endring av settpunkt", nullptr, true,
     R"help(<p>Filtrert endring av settpunkt: den filtrerte endringen av variabelens settpunkt.</p>)help"},
    {"SetPntPrio", "Settpunktsprioritet", nullptr, true,
     R"help(<p>Settpunktsprioritet. 1 er høyeste og 99 laveste prioritet.</p>
<p>For at prioritetshierarkiet skal gjelde, må <a href="Application.html#DoStdSolve" >DoStdSolve</a>
være ON.</p>)help"},
    {"SetpTref", "Settpunktsendringsfilter", nullptr, true,
     R"help(<p>Settpunktsendringsfilter: tidskonstanten, i minutter, for tilnærmingen til et nytt
settpunkt.</p>
<p>En verdi over 0 gir frihet i tuningen mellom forstyrrelsesundertrykking (tunes med
<a href="Mvr.html#Fulf" >Fulf</a>) og responsen på settpunktsendringer. Filteret virker også når
<a href="Cvr.html#" >Cvr</a>-en eller hele regulatoren slås på, slik at et settpunktsavvik ved
oppstart blir mindre kritisk.</p>)help"},
};

}  // namespace

// This table alone does not cover what a controlled variable needs. High and Low, the limits that
// the penalty and priority rows refer to, are on the Xvr page; DoStdSolve, which must be ON for
// the priorities to count, is on the Application page; and Fulf, which SetpTref is tuned together
// with, is on the Mvr page. A lookup therefore has to name the page as well as the keyword.
HelpPageTable cvrHelpTable()
{
    // The page name has to agree with the links, which say Cvr.html, and with the page that
    // callers ask for; changing it here alone would leave both behind. The count, 18 at present,
    // can be taken here because kEntries is still a whole array at this point. As a plain pointer
    // it would no longer carry its length, which is why the length goes out beside it.
    return {"Cvr", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
