// Help texts of the page "Gui.html": keywords of the operator interface.
// The entries come with the forms that show them.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

const HelpEntry kEntries[] = {
    // The quality of a calculated value; the calculation language has its
    // own page.
    {"Quality", "BAD = algoritmefeil, eller feil i variabel", nullptr, true,
     R"help(<p>Kvaliteten på verdien. Brukes for OPC og for beregninger
(<a href="Calc.html#" >Calc</a>). BAD betyr algoritmefeil, eller feil i en variabel
som algoritmen bruker.</p>)help"},
};

}  // namespace

HelpPageTable guiHelpTable()
{
    return {"Gui", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
