// Help texts of the page "system.html": the keywords of a system.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

const HelpEntry kEntries[] = {
    {"Nmodl", nullptr, true,
     R"help(<p>Antall samplinger i modellplott. 80 er standardverdi.</p>)help"},
};

}  // namespace

HelpPageTable systemHelpTable()
{
    return {"system", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
