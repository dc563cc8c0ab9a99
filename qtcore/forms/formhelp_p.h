// The help-text table behind formhelp.h: one array of entries per help page.
#pragma once

#include <cstddef>

namespace FormKit {

struct HelpEntry {
    const char* key;
    // The tool tip of a field that shows this help (UTF-8), or null for
    // none.
    const char* tip;
    // Text before the link in the heading, or null.
    const char* prefix;
    // False for the one heading that is the plain keyword without a link.
    bool linked;
    // Rich-text body (UTF-8), may hold links to other keywords.
    const char* body;
};

struct HelpPageTable {
    const char* page;  // file name without ".html"
    const HelpEntry* entries;
    std::size_t count;
};

// One function per page of the help set, each in helptexts_<page>.cpp.
HelpPageTable xvrHelpTable();
HelpPageTable cvrHelpTable();
HelpPageTable mvrHelpTable();
HelpPageTable applicationHelpTable();
HelpPageTable systemHelpTable();
HelpPageTable cellHelpTable();
HelpPageTable guiHelpTable();

}  // namespace FormKit
