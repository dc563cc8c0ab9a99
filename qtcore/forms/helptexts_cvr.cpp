// Help texts of the page "Cvr.html": the keywords of controlled variables.
// The entries come with the forms that show them.
#include "formhelp_p.h"

namespace FormKit {

HelpPageTable cvrHelpTable()
{
    return {"Cvr", nullptr, 0};
}

}  // namespace FormKit
