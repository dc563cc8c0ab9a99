// Help texts of the page "cell.html": the free texts of every object.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

// The property form template asks for both rows by page and keyword, as cell with Text1 and cell
// with Text2, so a new spelling here has to be carried over to its calls.
const HelpEntry kEntries[] = {
    {"Text1", "Fritekst nivå 1 for dokumentasjon", nullptr, true,
     R"help(<p>Fritekst nivå 1 for dokumentasjon. Nivå 1 brukes i "tooltip" for objektet, nivå 2 kan være mindre spesifikk.
Her legges det inn en beskrivende tekst for objektet i kompakt form.</p>)help"},
    {"Text2", "Fritekst niva 2 for dokumentasjon", nullptr, true,
     R"help(<p>Fritekst nivå 2 for dokumentasjon. Nivå 1 brukes i "tooltip" for objektet, nivå 2 kan være mindre spesifikk.
Her legges det inn en beskrivende tekst for objektet i kompakt form.</p>)help"},
};

}  // namespace

HelpPageTable cellHelpTable()
{
    // The page name is in lower case, as the callers write it.
    return {"cell", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
