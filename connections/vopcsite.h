// The plant sites of an OPC connection ("Site=" of VopcProc). The site
// decides item names, group rates, the write mode, which failures end the
// program and a few hand-shakes.
#pragma once

enum VopcSite : int {
    FJELLHAV = 1,
    HALVUM = 2,
    BREKKVIK = 3,        // items written one at a time
    BREKKVIK_IP21 = 4,   // item IDs decorated for an IP21 server
    VELMAR = 5,
    VELMAR_CP = 6,       // group write in batches; bad reads bridged
    GRAVLEK = 7,
    VINTERBERG = 8,      // failed mandatory items end the program; identity check
    VINTERBERG_IP21 = 9, // quoted item IDs; failed mandatory items end the program
    VUR = 10,
    OPCSIMUL = 11,       // simulation
    SITENONE = 99,       // simulation
};

// The "Site=" names with their values, in the order of the site table.
struct VopcSiteName {
    const char* name;
    int value;
};
extern const VopcSiteName VopcSiteNames[12];

// The text the connection listing shows for a site: "FJELLHAV", ...,
// "BREKKVIK, also used at Fjellhav. SingleWrite ON", "OPCSIMUL -
// Simulation", "SITENONE - Simulation", and "ERROR - Undefined" for any
// other non-zero value ("" for 0, not configured).
const char* VopcSiteText(int site);

// The item-name suffixes a site gives the process-level items of a
// connection whose item keywords are not configured (the name is then the
// prefix followed by the suffix). NotUsed marks an item the site does not
// have.
struct VopcSuffixes {
    const char* allowActive;
    const char* status;
    const char* puls;
    const char* servFactor;
    const char* cpuTime;
    const char* id;
};
extern const char* const VopcNotUsed; // ".NotUsed"
const VopcSuffixes& VopcDefaultSuffixes(int site);
