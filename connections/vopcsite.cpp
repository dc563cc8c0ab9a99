/*
 * Ties the site codes to what differs by site in plain data: a name, a text for the log and a
 * default set of item suffixes. Both lookups take the bare code and have an answer for unknown
 * codes too, so callers get no failure to test for.
 */
#include "vopcsite.h"

const VopcSiteName VopcSiteNames[12] = {
    {"FJELLHAV", FJELLHAV}, {"HALVUM", HALVUM},         {"BREKKVIK", BREKKVIK},
    {"BREKKVIK_IP21", BREKKVIK_IP21}, {"VELMAR", VELMAR}, {"VELMAR_CP", VELMAR_CP},
    {"GRAVLEK", GRAVLEK},   {"VINTERBERG", VINTERBERG}, {"VINTERBERG_IP21", VINTERBERG_IP21},
    {"VUR", VUR},           {"OPCSIMUL", OPCSIMUL},     {"SITENONE", SITENONE},
};

const char* VopcSiteText(int site)
{
    switch (site) {
    case 0: return "";
    case BREKKVIK: return "BREKKVIK, also used at Fjellhav. SingleWrite ON";
    case OPCSIMUL: return "OPCSIMUL - Simulation";
    case SITENONE: return "SITENONE - Simulation";
    default:
        // Sites without a wording of their own are shown by their table name: VELMAR gives
        // "VELMAR", while a code in neither the cases nor the table falls through to the error
        // text.
        for (const VopcSiteName& s : VopcSiteNames)
            if (s.value == site)
                return s.name;
        return "ERROR - Undefined";
    }
}

const char* const VopcNotUsed = ".NotUsed";

const VopcSuffixes& VopcDefaultSuffixes(int site)
{
    static const VopcSuffixes fjellhav{"ALLOW.OUT/SIG", "ACTIVE.OUT/SIG", "PULS.OUT/SIG", VopcNotUsed, VopcNotUsed,
                                       VopcNotUsed};
    static const VopcSuffixes brekkvik{".AllowActive", ".FinalStatus", ".Puls", ".ServiceFactor", VopcNotUsed,
                                       VopcNotUsed};
    static const VopcSuffixes vinterberg{".PV", ".MPCFS", ".MPCPULS", VopcNotUsed, ".CPUTIME", ".KORVANID"};
    static const VopcSuffixes bare{"", "", "", VopcNotUsed, VopcNotUsed, VopcNotUsed};
    static const VopcSuffixes others{".AllowActive", ".Status", ".Puls", VopcNotUsed, VopcNotUsed, VopcNotUsed};
    switch (site) {
    case FJELLHAV: return fjellhav;
    case BREKKVIK: return brekkvik;
    case VINTERBERG: return vinterberg;
    case HALVUM: case VELMAR: case VELMAR_CP: case GRAVLEK: case VUR: return bare;
    // Also reached by BREKKVIK_IP21 and VINTERBERG_IP21, which do not inherit from their
    // namesakes: VINTERBERG_IP21 gets ".Status" where VINTERBERG has ".MPCFS".
    default: return others;
    }
}
