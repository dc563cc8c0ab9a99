// Help texts of the page "Gui.html": keywords of the operator interface.
// The entries come with the forms that show them.
#include "formhelp_p.h"

namespace FormKit {

HelpPageTable guiHelpTable()
{
    return {"Gui", nullptr, 0};
}

}  // namespace FormKit
