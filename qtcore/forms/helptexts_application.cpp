// Help texts of the page "Application.html": the keywords of applications.
#include "formhelp_p.h"

#include <iterator>

namespace FormKit {

namespace {

const HelpEntry kEntries[] = {
    {"Master", nullptr, true,
     R"help(<p>Hovedbryter som slår av all beregning i KORVAN: ingen data mottas, beregnes eller sendes.</p>)help"},
};

}  // namespace

HelpPageTable applicationHelpTable()
{
    return {"Application", kEntries, std::size(kEntries)};
}

}  // namespace FormKit
