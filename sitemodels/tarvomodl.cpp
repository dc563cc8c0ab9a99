/*
 * Computes the flows and qualities of a network of oil streams, from distillation products through
 * tanks and three process sections to two rundowns, with the results held in one array of named
 * elements. The constructor makes the blocks from a table; at initialisation the state is read
 * from a file or set to defaults, and the wiring ties block cells to elements by name. Every phase
 * call then walks the network downstream and finishes with the work of its phase, such as saving,
 * histories and filtering. Blocks hand data on through the bound cells, so the order in which they
 * run is part of the model.
 */
#include "tarvomodl.h"

#include "globals.h"
#include "infile.h"
#include "outfile.h"
#include "logfile.h"
#include "parm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// The position of a name is its element number, and a state file is read back by that position.
// The wiring builds names such as "KERO" + "_FLOW" and looks them up here, so a renamed entry
// leaves a cell without its element and gives no error. The endings also decide which range
// StateValueRange applies.
const char* const NetworkDataNames[] = {
    "Nsecs", "LetKERO_FLOW", "CFFC065", "CF065BL1_LUP", "CF065BL1_FLOW", "CF065BL2_LUP", "CF065BL2_FLOW",
    "CF065BL3_LUP", "CF065BL3_FLOW", "CFFC066", "CF066BL1_LUP", "CF066BL1_FLOW", "ULGO_FLOW", "CFFC020",
    "CF020BL1_LUP", "CF020BL1_FLOW", "CF020BL2_LUP", "CF020BL2_FLOW", "CFFC035", "CFFC035_LUP", "LAGO_FLOW",
    "CF018BL1_LUP", "CF018BL1_FLOW", "CF018BL2_LUP", "CF018BL2_FLOW", "KERO_FLOW", "PSC202F", "PS202BL1_LUP",
    "PS202BL1_FLOW", "PS202BL2_LUP", "PS202BL2_FLOW", "PS202BL3_LUP", "PS202BL3_FLOW", "PMFC551", "LGO_FLOW",
    "GOF001", "GO001BL1_LUP", "GO001BL1_FLOW", "PSFC014", "PS014BL1_LUP", "PS014BL1_FLOW", "PS014BL2_LUP",
    "PS014BL2_FLOW", "GHFC010", "GH010BL1_LUP", "GH010BL1_FLOW", "GH010BL2_LUP", "GH010BL2_FLOW",
    "PS227BL1_LUP", "PS227BL1_FLOW", "LVGO_FLOW", "VPF016C", "VP016BL1_LUP", "VP016BL1_FLOW", "VP016BL2_LUP",
    "VP016BL2_FLOW", "VP016BL3_LUP", "VP016BL3_FLOW", "VBGO_FLOW", "VB638BL1_LUP", "VB638BL1_FLOW", "GOFC050",
    "GO050BL1_LUP", "GO050BL1_FLOW", "GO050BL2_LUP", "GO050BL2_FLOW", "GBFC831", "GB831BL1_LUP",
    "GB831BL1_FLOW", "GB831BL2_LUP", "GB831BL2_FLOW", "GB831BL3_LUP", "GB831BL3_FLOW", "GBFC818",
    "GB818BL1_LUP", "GB818BL1_FLOW", "GB818BL2_LUP", "GB818BL2_FLOW", "GB818BL3_LUP", "GB818BL3_FLOW",
    "GB818BL4_LUP", "GB818BL4_FLOW", "GB818BL5_LUP", "GB818BL5_FLOW", "GBFC810", "GB810BL1_LUP",
    "GB810BL1_FLOW", "GB810BL2_LUP", "GB810BL2_FLOW", "GHFC002", "GH002BL1_LUP", "GH002BL1_FLOW",
    "GH002BL1_CASC", "GHFC041", "GH041BL1_LUP", "GH041BL1_FLOW", "GH041BL1_CASC", "GHFC001", "GH001BL1_LUP",
    "GH001BL1_FLOW", "GH001BL1_CASC", "C852_LCOUT", "GBFC825", "GB825BL1_LUP", "GB825BL1_FLOW",
    "TK1312_FLOWOUT", "TK1337_FLOWOUT", "HVN95MV", "ULGOIBPMV", "ULGO95MV", "LAGO95MV", "FRN95MV", "KERO90MV",
    "LGO95MV", "LVGO95MV", "VBGO95MV", "DIFF_LVGO95VBGO95", "LetKERO_REC95", "LetKERO_REC90", "LetKERO_REC85",
    "LetKERO_REC80", "LetKERO_REC50", "LetKERO_CLOUD", "LetKERO_DENS", "LetKERO_FLASH", "LetKERO_SULPH",
    "LetKERO_KV40", "ULGO_REC95", "ULGO_REC90", "ULGO_REC85", "ULGO_REC80", "ULGO_REC50", "ULGO_CLOUD",
    "ULGO_DENS", "ULGO_FLASH", "ULGO_SULPH", "ULGO_KV40", "ULGO_IBP", "LAGO_REC95", "LAGO_REC90", "LAGO_REC85",
    "LAGO_REC80", "LAGO_REC50", "LAGO_CLOUD", "LAGO_DENS", "LAGO_FLASH", "LAGO_SULPH", "LAGO_KV40",
    "KERO_REC95", "KERO_REC90", "KERO_REC85", "KERO_REC80", "KERO_REC50", "KERO_CLOUD", "KERO_DENS",
    "KERO_FLASH", "KERO_SULPH", "KERO_KV40", "LGO_REC95", "LGO_REC90", "LGO_REC85", "LGO_REC80", "LGO_REC50",
    "LGO_CLOUD", "LGO_DENS", "LGO_FLASH", "LGO_SULPH", "LGO_KV40", "LVGO_REC95", "LVGO_REC90", "LVGO_REC85",
    "LVGO_REC80", "LVGO_REC50", "LVGO_CLOUD", "LVGO_DENS", "LVGO_FLASH", "LVGO_SULPH", "LVGO_KV40",
    "VBGO_REC95", "VBGO_REC90", "VBGO_REC85", "VBGO_REC80", "VBGO_REC50", "VBGO_CLOUD", "VBGO_DENS",
    "VBGO_FLASH", "VBGO_SULPH", "VBGO_KV40", "TK1370_REC95", "TK1370_REC90", "TK1370_REC85", "TK1370_REC80",
    "TK1370_REC50", "TK1370_CLOUD", "TK1370_DENS", "TK1370_FLASH", "TK1370_SULPH", "TK1370_KV40",
    "TK1312_REC95", "TK1312_REC90", "TK1312_REC85", "TK1312_REC80", "TK1312_REC50", "TK1312_CLOUD",
    "TK1312_DENS", "TK1312_FLASH", "TK1312_SULPH", "TK1312_KV40", "TK1376_REC95", "TK1376_REC90",
    "TK1376_REC85", "TK1376_REC80", "TK1376_REC50", "TK1376_CLOUD", "TK1376_DENS", "TK1376_FLASH",
    "TK1376_SULPH", "TK1376_KV40", "TK1376_IBP", "TK1317_REC95", "TK1317_REC90", "TK1317_REC85",
    "TK1317_REC80", "TK1317_REC50", "TK1317_CLOUD", "TK1317_DENS", "TK1317_FLASH", "TK1317_SULPH",
    "TK1317_KV40", "TK1337_REC95", "TK1337_REC90", "TK1337_REC85", "TK1337_REC80", "TK1337_REC50",
    "TK1337_CLOUD", "TK1337_DENS", "TK1337_FLASH", "TK1337_SULPH", "TK1337_KV40", "GOFC006", "Feed4800_FLOW",
    "Feed4800_REC95", "Feed4800_REC90", "Feed4800_REC85", "Feed4800_REC80", "Feed4800_REC50", "Feed4800_CLOUD",
    "Feed4800_DENS", "Feed4800_FLASH", "Feed4800_SULPH", "Feed4800_KV40", "Feed4800_AROM", "Feed4800_IBP",
    "GHQ864", "GHTI046", "GHQ023", "ProdR4851_FLOW", "ProdR4851_REC95", "ProdR4851_REC90", "ProdR4851_REC85",
    "ProdR4851_REC80", "ProdR4851_REC50", "ProdR4851_CLOUD", "ProdR4851_DENS", "ProdR4851_FLASH",
    "ProdR4851_SULPH", "ProdR4851_AROM", "ProdR4851_IBP", "FeedR4852_FLOW", "BypassR4852_FLOW", "MK1PROD",
    "ProdR4852_FLOW", "ProdR4852_REC95", "ProdR4852_REC90", "ProdR4852_REC85", "ProdR4852_REC80",
    "ProdR4852_REC50", "ProdR4852_CLOUD", "ProdR4852_DENS", "ProdR4852_FLASH", "ProdR4852_SULPH",
    "ProdR4852_AROM", "ProdR4852_IBP", "Prod4800_FLOW", "Prod4800_REC95", "Prod4800_REC90", "Prod4800_REC85",
    "Prod4800_REC80", "Prod4800_REC50", "Prod4800_CLOUD", "Prod4800_DENS", "Prod4800_FLASH", "Prod4800_SULPH",
    "Prod4800_KV40", "Prod4800_AROM", "Prod4800_IBP", "Feed850_FLOW", "Feed850_REC95", "Feed850_REC90",
    "Feed850_REC85", "Feed850_REC80", "Feed850_REC50", "Feed850_CLOUD", "Feed850_DENS", "Feed850_FLASH",
    "Feed850_SULPH", "Feed850_KV40", "Prod850_FLOW", "Prod850_REC95", "Prod850_REC90", "Prod850_REC85",
    "Prod850_REC80", "Prod850_REC50", "Prod850_CLOUD", "Prod850_DENS", "Prod850_FLASH", "Prod850_SULPH",
    "Prod850_KV40", "Feed800_FLOW", "Feed800_REC95", "Feed800_REC90", "Feed800_REC85", "Feed800_REC80",
    "Feed800_REC50", "Feed800_CLOUD", "Feed800_DENS", "Feed800_FLASH", "Feed800_SULPH", "Feed800_KV40",
    "Prod800_FLOW", "Prod800_REC95", "Prod800_REC90", "Prod800_REC85", "Prod800_REC80", "Prod800_REC50",
    "Prod800_CLOUD", "Prod800_DENS", "Prod800_FLASH", "Prod800_SULPH", "Prod800_KV40", "RunDown1_FLOW",
    "RunDown1_REC95", "RunDown1_REC90", "RunDown1_REC85", "RunDown1_REC80", "RunDown1_REC50", "RunDown1_CLOUD",
    "RunDown1_DENS", "RunDown1_FLASH", "RunDown1_SULPH", "RunDown1_KV40", "RunDown1_KV20", "RunDown1_GORAT",
    "RunDown2A_FLOW", "RunDown2_FLOW", "RunDown2_REC95", "RunDown2_REC90", "RunDown2_REC85", "RunDown2_REC80",
    "RunDown2_REC50", "RunDown2_CLOUD", "RunDown2_DENS", "RunDown2_FLASH", "RunDown2_SULPH", "RunDown2_AROM",
    "RunDown2_KV40", "RunDown2_IBP", "RunDown2_GORAT", "GB825BL1_REC95", "GB825BL1_REC90", "GB825BL1_REC85",
    "GB825BL1_REC80", "GB825BL1_REC50", "GB825BL1_CLOUD", "GB825BL1_DENS", "GB825BL1_FLASH", "GB825BL1_SULPH",
    "GB825BL1_KV40", "GB825BL1_IBP", "GB825BL1_GORAT", "GBGOSUM", "GBGOSUMPURE", "GOR165", "GOTC013", "GOR018",
    "GOFC018", "GOC173TA", "GOC173T", "GOC01H3", "GORC168K", "GOC02H3", "GOR185", "GOFC165", "GHTC801",
    "GHR036", "GHFC036", "GHTC836", "GHFC021", "GHLC007", "GHR851", "GHF851", "GHTC013", "GHTC805", "GHR804",
    "GHFC804", "GHC021TA", "GHFC017", "GHLC001", "GHR638", "GHR801", "GHF801", "HVN95MVOK", "ULGOIBPMVOK",
    "ULGO95MVOK", "LAGO95MVOK", "FRN95MVOK", "KERO90MVOK", "LGO95MVOK", "LVGO95MVOK", "VBGO95MVOK",
    "GOTC013OK", "GOFC006OK", "GOR018OK", "GHTC836OK", "GHTC801OK", "GHR036OK", "GHTC805OK", "GHTC013OK",
    "GHR804OK", "GHFC017OK", "GHFC021OK", "Feed850_BalFlow", "Feed800_BalFlow", "GO013DT", "GH801DT",
    "GH013DT", "GHT856", "GHR851OK", "GHF043", "GHF043OK", "RD1370_FLOW", "RD1370_CLOUD", "RD1370_DENS",
    "RD1370_REC95", ""
};
// The extra one is the closing empty entry. This catches a missing or surplus name, but not two
// names that have changed places.
static_assert(sizeof NetworkDataNames / sizeof NetworkDataNames[0] == TarvoData::Count + 1, "one name per element");

namespace {

using T = TarvoData;
using B = TarvoBlock;
using SI = StreamIndex;

// The kind of a block decides which class the constructor makes for it, whether its pointer goes
// into site or junction, and which typed accessor hands it out.
enum class Type { Stream, Unnamed, Mix, Split, PropDyn, Dyn, Drum, Siso, Filter };

struct BlockDef {
    Type type;
    const char* name;
};
#define TARVO_BLOCK_DEF(type, id) {Type::type, #id},
// Indexed by block id, so rows and ids must keep the same order. The name is the identifier
// itself, and the wiring builds element names from it: CF065BL1 leads to CF065BL1_LUP and
// CF065BL1_FLOW.
const BlockDef Blocks[B::Count] = {TARVO_BLOCKS(TARVO_BLOCK_DEF)};
#undef TARVO_BLOCK_DEF

// Registration order of each list; it fixes the order of the keywords, of
// FindBlock, of the sub-block names and of the stream dump.
const int StreamOrder[] = {
    B::KERO, B::LGO, B::LetKERO, B::ULGO, B::LAGO, B::LVGO, B::VBGO, B::PS202BL1, B::PS202BL2, B::PS202BL3,
    B::PMFC551, B::GO001BL1, B::GH010BL1, B::GH010BL2, B::PS014BL1, B::PS014BL2, B::PS227BL1, B::CF065BL1,
    B::CF065BL2, B::CF065BL3, B::CF066BL1, B::CF020BL1, B::CF020BL2, B::CFFC035, B::CF018BL1, B::CF018BL2,
    B::VP016BL1, B::VP016BL2, B::VP016BL3, B::VB638BL1, B::GO050BL2, B::GO050BL1, B::GB831BL1, B::GB831BL2,
    B::GB818BL1, B::GB818BL2, B::GB810BL1, B::GB831BL3, B::GB818BL3, B::GB818BL4, B::GB818BL5, B::GB810BL2,
    B::RD1370, B::FeedMixSek4800, B::FeedSek4800, B::ProdR4851, B::FeedR4852, B::BypassR4852, B::ProdR4852,
    B::ProdMixSek4800, B::ProdSek4800, B::FeedMixSek850, B::FeedSek850, B::ProdSek850, B::FeedMixSek800,
    B::FeedSek800, B::FeedSek800B, B::ProdSek800, B::GH002BL1, B::GH041BL1, B::GH001BL1, B::RunDown2Mixed,
    B::RunDown2, B::GB825BL1, B::RunDown1Mixed, B::RunDown1};
// Orders MixList alone. The order of calculation is written out in the Pass methods and does not
// follow these lists.
const int MixOrder[] = {B::MixRD1370,  B::MixFeed4800, B::MixProd4800, B::MixFeed850,
                        B::MixFeed800, B::MixRunDown2, B::MixRunDown1};
const int SplitOrder[] = {B::KEROSPLIT, B::LGOSPLIT, B::LetKEROSPLIT, B::ULGOSPLIT, B::PROD850SPLIT};
// Like the other lists that go through adopt, this one has to name every block of its kind exactly
// once. A block left out would be destroyed at the end of the constructor while site still points
// to it, and a second mention would find a pointer already moved away.
const int DynOrder[] = {B::DynFeedSek4800, B::DynProdR4851, B::DynProdR4852, B::DynProdSek4800, B::Sek850,
                        B::Sek800,         B::DynRunDown2,  B::DynGB825BL1,  B::DynRunDown1};
const int DrumOrder[] = {B::DynFeedSek850, B::DynFeedSek800};
const int PropDynOrder[] = {
    B::KERO_FRN95MV,   B::KERO_KERO90MV,     B::LGO_KERO90MV,      B::LGO_LGO95MV,     B::LetKERO_HVN95MV,
    B::LetKERO_ULGOIBPMV, B::ULGO_ULGOIBPMV, B::ULGO_ULGO95MV,     B::LAGO_ULGO95MV,   B::LAGO_LAGO95MV,
    B::LVGO_LGO95MV,   B::LVGO_LAGO95MV,     B::LVGO_LVGO95MV,     B::VBGO_VBGO95MV,   B::ProdR4851_GOTC013,
    B::ProdR4851_GOFC006, B::Prod4800_GOR018, B::Prod850_GHTC801,  B::Prod850_GHR036,  B::Prod850_GHTC836,
    B::Prod850_GHFC021, B::Prod850_GHF043,   B::Prod800_GHTC013,   B::Prod800_GHTC805, B::Prod800_GHR804};
const int SisoOrder[] = {
    B::GOC173TA_GOTC013, B::GOC173T_GOTC013, B::GO013DT_GOTC013, B::GOC173TA_GOFC006, B::GHQ864_GHTC801,
    B::GHQ864_GHFC021,   B::GHTI046_GHTC801, B::GHTI046_GHFC021, B::GHTI046_GHF043,   B::GHT856_GHTC801,
    B::GHT856_GHR851,    B::GH801DT_GHTC801, B::GHQ023_GHTC013,  B::GHQ023_GHFC017,   B::GHC021TA_GHTC013,
    B::GH013DT_GHTC013,  B::GHC021TA_GHFC017};
const int FilterOrder[] = {B::RunDown1Sulphur};

// The double settings in the order of their keywords and descriptors.
struct DoubleSetting {
    // Serves as the descriptor key, as the key GetDouble compares and, with "=" added, as the
    // configuration keyword.
    const char* name;
    const char* label;
    // A pointer to member, so one constant table serves every model object: this->*field is the
    // value in the object at hand.
    double TarvoModl::*field;
};
// Descriptors, keywords and GetDouble all loop over this table, so a new setting needs a member, a
// row here and a higher number in the assertion below. The update switches are doubles too, and
// SetUpdateSwitches truncates them to int.
const DoubleSetting DoubleSettings[] = {
    {"TK1337_GoVekt", "TK1337_GoVekt", &TarvoModl::TK1337_GoVekt},
    {"Sek4800_DeltaRec95", "Sek4800 MD Rec95 change [C]", &TarvoModl::Sek4800_DeltaRec95},
    {"Sek4800_DeltaRec90", "Sek4800 MD Rec90 change [C]", &TarvoModl::Sek4800_DeltaRec90},
    {"Sek4800_DeltaRec85", "Sek4800 MD Rec85 change [C]", &TarvoModl::Sek4800_DeltaRec85},
    {"Sek4800_DeltaRec80", "Sek4800 MD Rec80 change [C]", &TarvoModl::Sek4800_DeltaRec80},
    {"Sek4800_DeltaRec50", "Sek4800 MD Rec50 change [C]", &TarvoModl::Sek4800_DeltaRec50},
    {"Sek4800_DeltaCloud", "Sek4800 MD Cloud change [C]", &TarvoModl::Sek4800_DeltaCloud},
    {"Sek800_DeltaRec95", "Sek800 Rec95 change [C]", &TarvoModl::Sek800_DeltaRec95},
    {"Sek800_DeltaRec90", "Sek800 Rec90 change [C]", &TarvoModl::Sek800_DeltaRec90},
    {"Sek800_DeltaRec85", "Sek800 Rec85 change [C]", &TarvoModl::Sek800_DeltaRec85},
    {"Sek800_DeltaRec80", "Sek800 Rec80 change [C]", &TarvoModl::Sek800_DeltaRec80},
    {"Sek800_DeltaRec50", "Sek800 Rec50 change [C]", &TarvoModl::Sek800_DeltaRec50},
    {"Sek800_DeltaCloud", "Sek800 Cloud change [C]", &TarvoModl::Sek800_DeltaCloud},
    {"GHC021TA_TAU", "GHC021TA update tau [min]", &TarvoModl::GHC021TA_TAU},
    {"ProdR4851_DensUpdate", "ProdR4851_DensUpdate", &TarvoModl::ProdR4851_DensUpdate},
    {"ProdR4851_SulphUpdate", "ProdR4851_SulphUpdate", &TarvoModl::ProdR4851_SulphUpdate},
    {"ProdSek4800_FlashUpdate", "ProdSek4800_FlashUpdate", &TarvoModl::ProdSek4800_FlashUpdate},
    {"ProdSek4800_IbpUpdate", "ProdSek4800_IbpUpdate", &TarvoModl::ProdSek4800_IbpUpdate},
    {"ProdSek4800_AromUpdate", "ProdSek4800_AromUpdate", &TarvoModl::ProdSek4800_AromUpdate},
    {"ProdSek4800_DensUpdate", "ProdSek4800_DensUpdate", &TarvoModl::ProdSek4800_DensUpdate},
    {"ProdSek4800_SulphUpdate", "ProdSek4800_SulphUpdate", &TarvoModl::ProdSek4800_SulphUpdate},
    {"ProdSek850_DensUpdate", "ProdSek850_DensUpdate", &TarvoModl::ProdSek850_DensUpdate},
    {"ProdSek850_SulphUpdate", "ProdSek850_SulphUpdate", &TarvoModl::ProdSek850_SulphUpdate},
    {"ProdSek850_FlashUpdate", "ProdSek850_FlashUpdate", &TarvoModl::ProdSek850_FlashUpdate},
    {"ProdSek800_DensUpdate", "ProdSek800_DensUpdate", &TarvoModl::ProdSek800_DensUpdate},
    {"ProdSek800_SulphUpdate", "ProdSek800_SulphUpdate", &TarvoModl::ProdSek800_SulphUpdate},
    {"ProdSek800_FlashUpdate", "ProdSek800_FlashUpdate", &TarvoModl::ProdSek800_FlashUpdate},
    {"Prod800_Sulph_RIT_GainA", "Prod800.Sulph = A*Sulph*RIT, A = ", &TarvoModl::Prod800_Sulph_RIT_GainA},
    {"Prod850_Sulph_RIT_GainA", "Prod850.Sulph = (A + B*log10(Sulph))*RIT, A = ",
     &TarvoModl::Prod850_Sulph_RIT_GainA},
    {"Prod850_Sulph_RIT_GainB", "Prod850.Sulph = (A + B*log10(Sulph))*RIT, B = ",
     &TarvoModl::Prod850_Sulph_RIT_GainB},
    {"RunDown1_GOVekt", "RunDown1_GOVekt", &TarvoModl::RunDown1_GOVekt},
    {"RunDown2_GOVekt", "RunDown2_GOVekt", &TarvoModl::RunDown2_GOVekt},
};
static_assert(sizeof DoubleSettings / sizeof DoubleSettings[0] == 32, "32 double settings");

// Attributes and access of the model's own declarations: state values
// received from the peer, seen by every level, changed by Manager and Root.
constexpr int OwnAttr = ParmAttr::State | ParmAttr::Receive;
constexpr int OwnAccess = 0xcf;

} // namespace

// ---------------------------------------------------------------------------
// Construction

TarvoModl::TarvoModl() : SiteModlOf(0x500619, NetworkDataNames, TarvoData::Count, "TARVO model")
{
    // The blocks in construction order; the frame takes those of the lists
    // below in the lists' order.
    std::unique_ptr<SiteBlock> made[B::Count];
    // Blocks that go to the frame wait in made until the order lists below hand them over. The
    // other kinds are owned by the model itself, in remainders and ownJunctions. site and junction
    // hold plain pointers, which stay good when the ownership moves because the objects themselves
    // stay where they are.
    for (int id = 0; id < B::Count; ++id) {
        switch (Blocks[id].type) {
        case Type::Stream: made[id] = std::make_unique<GasOilStream>(); break;
        case Type::Unnamed:
            // A stream made here is in no order list, so it gets no name, no keywords and no place
            // among the sub-blocks. Other methods reach it through Stream(id) alone.
            remainders.push_back(std::make_unique<GasOilStream>());
            site[id] = remainders.back().get();
            break;
        case Type::Mix:
            ownJunctions.push_back(std::make_unique<GasOilMix>());
            junction[id] = ownJunctions.back().get();
            break;
        case Type::Split:
            ownJunctions.push_back(std::make_unique<GasOilSplit>());
            junction[id] = ownJunctions.back().get();
            break;
        case Type::PropDyn: made[id] = std::make_unique<GasOilPropDyn>(); break;
        case Type::Dyn: made[id] = std::make_unique<StreamDynamics>(); break;
        case Type::Drum: made[id] = std::make_unique<::Drum>(); break;
        case Type::Siso: made[id] = std::make_unique<SISOMODEL>(); break;
        case Type::Filter: made[id] = std::make_unique<PROPFILTER>(); break;
        }
        // made[id] is empty for the kinds stored elsewhere; without the test the remainder's entry
        // in site would be overwritten with null.
        if (made[id])
            site[id] = made[id].get();
    }

    // The descriptors of the model's own parameters.
    auto debugCount = std::make_unique<IntParam>("DebugCount", "Debug Counter");
    // The key has to match the text GetInt compares, otherwise the descriptor would be listed but
    // its value not found.
    auto reinit = std::make_unique<IntParam>("ModelReInit", "Global Model Reinitialization (1/0 = Y/N)");
    reinit->minimum = 0;
    reinit->maximum = 1;
    descriptors.push_back(std::move(debugCount));
    descriptors.push_back(std::move(reinit));
    for (const DoubleSetting& s : DoubleSettings)
        descriptors.push_back(std::make_unique<RealParam>(QString::fromLatin1(s.name), QString::fromLatin1(s.label)));
    // params takes plain pointers, so the descriptors must live as long as the parameter set that
    // lists them.
    for (const auto& d : descriptors)
        params << d.get();

    // Names and lists. The junctions are named but listed by the model only.
    for (int id = 0; id < B::Count; ++id)
        if (junction[id])
            junction[id]->SetBlockName(Blocks[id].name);
    // The plain pointer is taken before the move empties made[id]. Callers cast it to the class of
    // their own list without a check, which holds only while the id's kind in Blocks fits that
    // list.
    const auto adopt = [this, &made](int id) {
        SiteBlock* b = made[id].get();
        AdoptBlock(std::move(made[id]), Blocks[id].name);
        return b;
    };
    // SiteModl::Keywords walks the blocks in the order they are taken in, so the sequence of these
    // loops is as much a part of the keyword order as the lists are: streams first, then property
    // dynamics, single-input models, stream dynamics, drums and the filter.
    for (int id : StreamOrder)
        StreamList.push_back(static_cast<GasOilStream*>(adopt(id)));
    for (int id : PropDynOrder)
        PropDynList.push_back(static_cast<GasOilPropDyn*>(adopt(id)));
    for (int id : SisoOrder)
        SisoList.push_back(static_cast<SISOMODEL*>(adopt(id)));
    for (int id : DynOrder)
        DynList.push_back(static_cast<StreamDynamics*>(adopt(id)));
    for (int id : DrumOrder)
        DrumList.push_back(static_cast<::Drum*>(adopt(id)));
    for (int id : FilterOrder)
        FilterList.push_back(static_cast<PROPFILTER*>(adopt(id)));
    // Mixes and splits are looked up in junction, which the first loop has filled. They do not
    // change owner here.
    for (int id : MixOrder)
        MixList.push_back(Mix(id));
    for (int id : SplitOrder)
        SplitList.push_back(Split(id));
}

TarvoModl::~TarvoModl() = default;

// An unnamed block answers with an empty text and not with its identifier from the table. Null is
// kept for an id outside 0..Count-1.
const char* TarvoModl::BlockName(int id)
{
    if (id < 0 || id >= B::Count)
        return nullptr;
    return Blocks[id].type == Type::Unnamed ? "" : Blocks[id].name;
}

namespace {
// The range test comes first, so that a foreign id does not index past the table. A wrong kind
// makes the accessors below return null and not a miscast pointer. The wiring and the Pass methods
// use their results without a test, so the ids written there must be of the right kind.
bool IsType(int id, Type t)
{
    return id >= 0 && id < B::Count && Blocks[id].type == t;
}
} // namespace

// Named streams and unnamed remainders are objects of the same class, kept in the same array, so
// one accessor serves both.
GasOilStream* TarvoModl::Stream(int id) const
{
    return IsType(id, Type::Stream) || IsType(id, Type::Unnamed) ? static_cast<GasOilStream*>(site[id]) : nullptr;
}
GasOilMix* TarvoModl::Mix(int id) const
{
    return IsType(id, Type::Mix) ? static_cast<GasOilMix*>(junction[id]) : nullptr;
}
GasOilSplit* TarvoModl::Split(int id) const
{
    return IsType(id, Type::Split) ? static_cast<GasOilSplit*>(junction[id]) : nullptr;
}
GasOilPropDyn* TarvoModl::PropDyn(int id) const
{
    return IsType(id, Type::PropDyn) ? static_cast<GasOilPropDyn*>(site[id]) : nullptr;
}
StreamDynamics* TarvoModl::Dyn(int id) const
{
    return IsType(id, Type::Dyn) ? static_cast<StreamDynamics*>(site[id]) : nullptr;
}
Drum* TarvoModl::DrumBlock(int id) const
{
    return IsType(id, Type::Drum) ? static_cast<::Drum*>(site[id]) : nullptr;
}
SISOMODEL* TarvoModl::Siso(int id) const
{
    return IsType(id, Type::Siso) ? static_cast<SISOMODEL*>(site[id]) : nullptr;
}
PROPFILTER* TarvoModl::Filter(int id) const
{
    return IsType(id, Type::Filter) ? static_cast<PROPFILTER*>(site[id]) : nullptr;
}

// ---------------------------------------------------------------------------
// Parameters

void TarvoModl::ModelKeywords()
{
    // The number is kept as it was read; Subr brings it into 1..2 at initialisation, before
    // SetDefaults picks the column of the operating point.
    ParmInt(ParmUse::ReadWrite, OwnAttr, OwnAccess, "TarvoCase=", &TarvoCase);
    // Shown and changed through the model's descriptors, never read from or
    // written to configuration text.
    ParmInt(ParmUse::ListOnly, OwnAttr, OwnAccess, "DebugCount=", &DebugCount);
    ParmInt(ParmUse::ListOnly, OwnAttr, OwnAccess, "ModelReInit=", &ModelReInit);
    // One keyword per row in table order, tied to the member itself. Pass reads the members anew
    // on each call, so a changed setting counts from the next call on.
    for (const DoubleSetting& s : DoubleSettings)
        ParmDouble(ParmUse::ReadWrite, OwnAttr, OwnAccess, (std::string(s.name) + "=").c_str(), &(this->*s.field));
}

double TarvoModl::GetDouble(const QString& key, bool* ok) const
{
    // A linear search through the rows; a key that is in none of them is left to ParamSet.
    for (const DoubleSetting& s : DoubleSettings)
        if (key == QLatin1String(s.name))
            return Known(this->*s.field, ok);
    return ParamSet::GetDouble(key, ok);
}

int TarvoModl::GetInt(const QString& key, bool* ok) const
{
    // These two are ints and have rows of their own outside the settings table, so they are
    // compared one by one.
    if (key == QLatin1String("DebugCount"))
        return Known(DebugCount, ok);
    if (key == QLatin1String("ModelReInit"))
        return Known(ModelReInit, ok);
    return ParamSet::GetInt(key, ok);
}

// ---------------------------------------------------------------------------
// Initial state

namespace {

// The element of a name of NetworkDataNames; -1 for none.
int Element(const std::string& name)
{
    // Built on the first lookup and then shared by all objects. The loop stops before the closing
    // empty entry, so that entry is no element.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        for (int i = 0; i < T::Count; ++i)
            m.emplace(NetworkDataNames[i], i);
        return m;
    }();
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// The properties of the products and tanks: REC95, REC90, REC85, REC80,
// REC50, CLOUD, DENS, FLASH, SULPH, KV40 and, where given, IBP.
const char* const PropSuffixes[] = {"_REC95", "_REC90", "_REC85", "_REC80", "_REC50", "_CLOUD",
                                    "_DENS",  "_FLASH", "_SULPH", "_KV40",  "_IBP"};
// Each row holds its values in the order of PropSuffixes, and SetDefaults joins prefix and suffix
// to find the element: the first number of the LGO row goes to LGO_REC95. The two lists must
// change together. In the last column ULGO and TK1376 have a number and the other rows have none.
const struct {
    const char* prefix;
    double v[11]; // NaN: not set
} DefaultProps[] = {
    {"LGO", {388.08, 376.58, 365.92, 358.42, 314.09, -8.1795, 855, 90, 20, 4.2493, NAN}},
    {"LetKERO", {195, 190, 185, 180, 150, -50, 815, 40, 20, 0.95, NAN}},
    {"ULGO", {285, 280, 275, 270, 240, -17, 845, 80, 20, 1.9, 86}},
    {"LAGO", {352.3, 344.28, 336.28, 331.27, 301.25, -14.531, 855, 90, 20, 3, NAN}},
    {"LVGO", {356, 347.66, 339.48, 333.8, 298.68, -14.379, 855, 89.242, 20, 5.6802, NAN}},
    {"VBGO", {370.46, 361.54, 352.83, 346.62, 308.43, -9.3919, 855, 90, 20, 3.3615, NAN}},
    {"TK1312", {230, 222.5, 215, 207.5, 162.5, -45, 815, 50, 20, 1, NAN}},
    {"TK1317", {360, 351.5, 343, 334.5, 283.5, -13, 855, 90, 20, 1.1, NAN}},
    {"TK1337", {360, 351.5, 343, 334.5, 283.5, -13, 855, 90, 20, 1.3, NAN}},
    {"TK1370", {345, 341, 337, 333, 309, -17, 855, 90, 20, 3, NAN}},
    {"TK1376", {285, 280, 275, 270, 240, -17, 845, 80, 20, 1.9, 91}},
};

struct ElementValue {
    int element;
    double value;
};

// Values common to both cases.
const ElementValue CommonDefaults[] = {
    // flows
    {T::LetKERO_FLOW, 33}, {T::CFFC065, 33}, {T::ULGO_FLOW, 42}, {T::CFFC020, 42}, {T::KERO_FLOW, 47},
    {T::PSC202F, 30}, {T::GBFC810, 0}, {T::GHFC041, 0}, {T::GBFC825, 0},
    // lineups and cascades
    {T::CF065BL1_LUP, 1}, {T::CF065BL2_LUP, 0}, {T::CF065BL3_LUP, 0}, {T::CF066BL1_LUP, 0},
    {T::CF020BL1_LUP, 1}, {T::CF020BL2_LUP, 0}, {T::CFFC035_LUP, 0}, {T::CF018BL1_LUP, 1},
    {T::CF018BL2_LUP, 0}, {T::PS202BL3_LUP, 0}, {T::GO001BL1_LUP, 1}, {T::PS014BL2_LUP, 0},
    {T::GH010BL1_LUP, 1}, {T::GH010BL2_LUP, 0}, {T::PS227BL1_LUP, 0}, {T::VP016BL1_LUP, 1},
    {T::VP016BL2_LUP, 0}, {T::VP016BL3_LUP, 0}, {T::VB638BL1_LUP, 1}, {T::GO050BL1_LUP, 0},
    {T::GO050BL2_LUP, 1}, {T::GB831BL1_LUP, 1}, {T::GB831BL2_LUP, 0}, {T::GB831BL3_LUP, 0},
    {T::GB818BL2_LUP, 0}, {T::GB818BL3_LUP, 0}, {T::GB818BL4_LUP, 0}, {T::GB818BL5_LUP, 0},
    {T::GB810BL1_LUP, 0}, {T::GB810BL2_LUP, 0}, {T::GH002BL1_LUP, 1}, {T::GH002BL1_CASC, 0},
    {T::GH001BL1_LUP, 1}, {T::GB825BL1_LUP, 0},
    // moves
    {T::HVN95MV, 160}, {T::ULGOIBPMV, 190}, {T::ULGO95MV, 285}, {T::LAGO95MV, 352.3}, {T::FRN95MV, 160},
    {T::KERO90MV, 235}, {T::LGO95MV, 388.08}, {T::LVGO95MV, 356}, {T::VBGO95MV, 370.46},
    // validity flags
    {T::HVN95MVOK, 1}, {T::ULGOIBPMVOK, 1}, {T::ULGO95MVOK, 1}, {T::LAGO95MVOK, 1}, {T::FRN95MVOK, 1},
    {T::KERO90MVOK, 1}, {T::LGO95MVOK, 1}, {T::LVGO95MVOK, 1}, {T::VBGO95MVOK, 1}, {T::GOTC013OK, 1},
    {T::GOFC006OK, 1}, {T::GOR018OK, 1}, {T::GHTC836OK, 1}, {T::GHTC801OK, 1}, {T::GHR036OK, 1},
    {T::GHTC805OK, 1}, {T::GHTC013OK, 1}, {T::GHR804OK, 1},
    // plant signals
    {T::GHQ864, 9}, {T::GHTI046, 400}, {T::RunDown2_KV40, 1.1}, {T::GOR165, 40}, {T::GOTC013, 130},
    {T::GOR018, 15}, {T::GOC173TA, 140}, {T::GOC173T, 10}, {T::GOC01H3, 6}, {T::GOC02H3, 30},
    {T::GHTC801, 130}, {T::GHR036, 15}, {T::GHTC836, 230}, {T::GHFC021, 118}, {T::GHLC007, 50},
    {T::GHF851, 6}, {T::GHTC013, 130}, {T::GHTC805, 100}, {T::GHR804, 15}, {T::GHC021TA, 140},
    {T::GHFC017, 118}, {T::GHLC001, 50}, {T::GHF801, 10}, {T::GO013DT, 0}, {T::GH801DT, 0},
    {T::GH013DT, 0}, {T::GHF043, 8.5},
};

// The two operating points: case 1, case 2.
const struct {
    // SetDefaults applies this table after the common one, so an element named in both would end
    // with the value given here.
    int element;
    double value[2];
} CaseDefaults[] = {
    {T::LAGO_FLOW, {72.259, 72.21}},   {T::LGO_FLOW, {68.308, 59.771}},  {T::GOF001, {44.031, 39.769}},
    {T::PSFC014, {22.123, 0}},         {T::GHFC010, {2.1534, 20}},       {T::PS227BL1_FLOW, {7.038e-05, 0}},
    {T::LVGO_FLOW, {28.92, 30}},       {T::VBGO_FLOW, {35.23, 30}},      {T::GOFC050, {48.785, 20}},
    {T::GBFC831, {40.281, 10}},        {T::GBFC818, {29.726, 0}},        {T::GHFC002, {50, 0}},
    {T::GHFC001, {42.403, 0}},         {T::GOFC006, {165.07, 145}},      {T::PS202BL1_LUP, {0, 1}},
    {T::PS202BL2_LUP, {1, 0}},         {T::PS014BL1_LUP, {1, 0}},        {T::GB818BL1_LUP, {1, 0}},
    {T::GH041BL1_LUP, {0, 1}},         {T::GH041BL1_CASC, {0, 1}},       {T::GH001BL1_CASC, {1, 0}},
};

// The initial-state file holds one number per element (some 450 lines);
// a larger file is no state file.
constexpr long long MaxInitFileBytes = 1024 * 1024;

// The next blank-separated word of the initial-state file and the line it
// stands on (line counts the lines passed); false at the end of the file. A
// word too long for any number is handed on cut, with long set.
bool NextWord(FILE* f, std::string& word, bool& tooLong, long& line, long& at)
{
    // WriteSaveFile needs at most 24 characters for a number, so a word cut at this length is not
    // one of its values. The limit bounds the memory used for a file without blanks.
    constexpr size_t MaxWord = 128;
    int c = 0;
    // fgetc gives an unsigned char value or EOF, which is the form isspace requires.
    while ((c = std::fgetc(f)) != EOF && std::isspace(c))
        if (c == '\n')
            ++line;
    if (c == EOF)
        return false;
    word.clear();
    tooLong = false;
    at = line;
    do {
        // A word beyond the limit is still read to its end, so that the next call begins at the
        // next word and not in the middle of this one.
        if (word.size() < MaxWord)
            word += char(c);
        else
            tooLong = true;
    } while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
    // The blank that ended the word has been taken from the file, so a newline must be counted
    // now; the next call will not see it.
    if (c == '\n')
        ++line;
    return true;
}

// What a state-file value may be for its element: every value finite and
// within 1e12, so that sums and products of up to three elements stay
// within what a linked variable holds (tiny values, down to what a float
// holds and below, are taken as they stand). Line-ups and switches lie
// within 0..1; flows are not negative, except those the model computes as
// the rest of a flow after its draws (RunDown2_FLOW, CF020BL1_FLOW), which
// it leaves below 0 itself when the draws are larger; qualities and cut
// points lie within -9999..9999, the range the blends hold them in, and the
// sulphur (in ppm) up to 1e6. A value outside its element's range is no
// state the model left: the element takes its default, but a flow below 0
// is 0, as the streams take it (a save file's rounding leaves small ones
// below 0). The drum levels are left to the general bound: the drums
// integrate them past 0 and 100 % in operation, and a state the model saved
// must load again.
struct StateRange {
    // Worded to follow "is not" in the log line of LoadInitFile.
    const char* fault = nullptr; // what the value is not; null: it is taken
    // Counts when fault is null or rounded is set. In the remaining case the caller keeps the
    // default and does not look at it.
    double value = 0.0;          // the value taken
    bool rounded = false;        // taken as the nearest value of the range (else: the default)
};

// Goes by the element's name, and the first group that fits decides: the two exempt flows,
// switches, flows, then qualities. A name that fits none of them, such as GHTC801, has to meet
// only the general bound tested at the top.
StateRange StateValueRange(int element, double v)
{
    constexpr double Largest = 1e12;
    constexpr double QualityLimit = 9999.0;
    constexpr double SulphurLimit = 1e6; // ppm
    StateRange r;
    r.value = v;
    // isfinite is needed beside the comparison: a comparison with NaN is false, so the size test
    // alone would let NaN through.
    if (!std::isfinite(v) || std::fabs(v) > Largest) {
        r.fault = "a number the model can hold";
        return r;
    }
    if (element == TarvoData::RunDown2_FLOW || element == TarvoData::CF020BL1_FLOW)
        return r;
    const std::string name = NetworkDataNames[element];
    const auto endsWith = [&name](const char* tail) {
        // The length is compared first, since name.size() - n is unsigned and would wrap round for
        // a name shorter than the ending.
        const size_t n = std::strlen(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    // A tag of two letters, the measured kind and a number: "GHFC021".
    const auto tagOf = [&name](const char* kind) {
        const size_t k = std::strlen(kind);
        // At least one character has to follow the kind, or there is no number to look at.
        if (name.size() <= 2 + k || name.compare(2, k, kind) != 0)
            return false;
        const size_t digits = name.find_first_not_of("0123456789", 2 + k);
        // One digit or more has to follow, then either the end or a single closing character:
        // "VPF016C" fits kind F with the digits 016 and a final C. "GHFC021" does not fit F,
        // because a C stands where the digits should begin; that is why FC and F are tested
        // separately.
        return digits > 2 + k && (digits == std::string::npos || digits == name.size() - 1);
    };
    // CFFC035_LUP, GH002BL1_CASC and GHFC021OK fall in this group. 0.5 is taken as it stands; 1.2
    // is refused and the element keeps its default.
    if (endsWith("_LUP") || endsWith("_CASC") || endsWith("OK") || name == "MK1PROD") {
        if (!(v >= 0.0 && v <= 1.0))
            r.fault = "a line-up or switch within 0..1";
        return r;
    }
    if (endsWith("_FLOW") || endsWith("_FLOWOUT") || tagOf("FC") || tagOf("F")) {
        // The one group where the bound replaces the value. -1e-9 and -5 both become 0, and as
        // fault is set both are logged.
        if (v < 0.0) {
            r.fault = "a flow of 0 or more";
            r.value = 0.0;
            r.rounded = true;
        }
        return r;
    }
    static const char* const qualities[] = {"_REC95", "_REC90", "_REC85", "_REC80", "_REC50", "_CLOUD", "_DENS",
                                            "_FLASH", "_SULPH", "_KV40", "_KV20", "_AROM", "_IBP", "MV"};
    // The first ending that fits decides. Sulphur shares the lower limit with the others and has
    // an upper limit of its own, so 20000 passes for an element ending in _SULPH and is refused
    // for one ending in _DENS.
    for (const char* q : qualities)
        if (endsWith(q)) {
            const bool sulphur = std::strcmp(q, "_SULPH") == 0;
            if (v < -QualityLimit || v > (sulphur ? SulphurLimit : QualityLimit))
                r.fault = sulphur ? "a sulphur within -9999..1e6 ppm" : "a quality or cut point within -9999..9999";
            return r;
        }
    return r;
}

// A whole word as a number.
bool WordNumber(const std::string& word, bool tooLong, double& value)
{
    if (tooLong || word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    // strtod has to use up the whole word: "12.5" passes and "12.5x" does not. "nan" and "inf" are
    // numbers to strtod and pass here; StateValueRange then refuses them as not finite.
    return end == word.c_str() + word.size();
}

} // namespace

// Writes the tables first and derives the rest from them, so the sums and ratios at the end see
// the values of the chosen case. An element that no table or line names keeps what State holds,
// which is 0 in a new model. LoadInitFile also calls this, to have a default under every value it
// may refuse.
void TarvoModl::SetDefaults()
{
    for (const auto& p : DefaultProps)
        for (int k = 0; k < 11; ++k) {
            // Prefix and suffix need not make an element: "LGO" + "_IBP" is no name of the table
            // and gives -1. The NaN test covers values that are left open on purpose.
            const int i = Element(std::string(p.prefix) + PropSuffixes[k]);
            if (i >= 0 && !std::isnan(p.v[k]))
                D(i) = p.v[k];
        }
    for (const ElementValue& e : CommonDefaults)
        D(e.element) = e.value;
    // Anything but 2 selects the first column.
    const int c = TarvoCase == 2 ? 1 : 0;
    for (const auto& e : CaseDefaults)
        D(e.element) = e.value[c];

    // KERO's curve from its cut point.
    D(T::KERO_REC95) = 240;
    // With KERO90MV at its default of 235 the curve becomes 235, 230, 227 and 209 for REC90,
    // REC85, REC80 and REC50.
    D(T::KERO_REC90) = D(T::KERO90MV);
    D(T::KERO_REC85) = D(T::KERO90MV) - 5;
    D(T::KERO_REC80) = D(T::KERO90MV) - 8;
    D(T::KERO_REC50) = D(T::KERO90MV) - 26;
    D(T::KERO_CLOUD) = -40;
    D(T::KERO_DENS) = 825;
    D(T::KERO_FLASH) = 65;
    D(T::KERO_SULPH) = 20;
    D(T::KERO_KV40) = 1.1;

    // Each second draw is what the first leaves of its product: CFFC066 = 33 - 33 = 0, CFFC035 =
    // 42 - 42 = 0 and PMFC551 = 47 - 30 = 17.
    D(T::CFFC066) = D(T::LetKERO_FLOW) - D(T::CFFC065);
    D(T::CFFC035) = D(T::ULGO_FLOW) - D(T::CFFC020);
    D(T::PMFC551) = D(T::KERO_FLOW) - D(T::PSC202F);
    // Starts 20 below GHTC801, which is 130 - 20 = 110 with the defaults.
    D(T::GHT856) = D(T::GHTC801) - 20;
    // Held at 1 or more for the two divisions below. GOFC165 only multiplies, so it uses the
    // element as it is.
    const double gofc006 = std::max(D(T::GOFC006), 1.0);
    // The same ratio that PassSek4800 forms on each pass, with 30000 as the default GOC02H3 of 30
    // times 1000. In case 1 it is 30000 / 165.07 = 181.7.
    D(T::GORC168K) = 30000 / gofc006;
    D(T::GOR185) = D(T::GOC01H3) * 1000 / gofc006;
    // GOR165 acts as a percentage: 40 * 165.07 * 0.01 = 66.03 in case 1.
    D(T::GOFC165) = D(T::GOR165) * D(T::GOFC006) * 0.01;
}

// The whole file is read before anything is stored: a file that is short
// or holds something else than numbers leaves the state to the defaults.
// Of a whole file every element within its range is taken; one outside
// takes its default, or its range's bound where the blends clip (one log
// line each, the first MaxToldValues of them).
bool TarvoModl::LoadInitFile()
{
    // Only a regular file of a sane size: a FIFO would block the start, a
    // device such as /dev/zero would never end.
    FILE* f = nullptr;
    std::string problem;
    const InputFile opened = OpenInputFile(InitFileName, &f, problem, MaxInitFileBytes);
    // A missing file is an ordinary start and is passed over without a log line; a file that is
    // there but cannot be used is reported. Either way false makes Subr set the defaults.
    if (opened == InputFile::Missing)
        return false;
    if (opened != InputFile::Read) {
        LogPrintf("TARVO init: %s not read: it %s, the default state is used\n", InitFileName, problem.c_str());
        return false;
    }
    std::string word;
    bool tooLong = false;
    long line = 1, at = 0;
    double first = 0.0;
    std::vector<double> values;
    // Words and line numbers are kept beside the values so that a range message can quote the file
    // as it was written.
    std::vector<std::string> words;
    std::vector<long> lines;
    // The count has to be whole and within int, because converting a larger double to int is
    // undefined. NaN differs from its own trunc and is refused there; inf equals its trunc and is
    // refused by the size test.
    if (!NextWord(f, word, tooLong, line, at) || !WordNumber(word, tooLong, first) || first != std::trunc(first) ||
        !(std::fabs(first) <= INT_MAX)) {
        LogPrintf("TARVO init: no element count at the beginning of %s, the default state is used\n", InitFileName);
    } else if (int(first) != T::Count) {
        // values stays empty in this branch, so the size test after the file is closed returns
        // false.
        LogPrintf("TARVO init: Number on file = %d, Number of model variables = %d\n", int(first), int(T::Count));
    } else {
        double v = 0.0;
        // The size is tested first, so nothing is read beyond the last value and text after it
        // does no harm. The loop also ends at a word that is no number, and the file then counts
        // as one that ends too early.
        while (int(values.size()) < T::Count && NextWord(f, word, tooLong, line, at) && WordNumber(word, tooLong, v)) {
            values.push_back(v);
            words.push_back(word);
            lines.push_back(at);
        }
        if (int(values.size()) < T::Count)
            LogPrintf("TARVO init: %s ends after %d of %d values, the default state is used\n", InitFileName,
                      int(values.size()), int(T::Count));
    }
    std::fclose(f);
    // The common way out for the failures above, placed after fclose so that the file is closed in
    // each of them. State has not been touched up to here.
    if (int(values.size()) < T::Count)
        return false;

    // The defaults go in first, so an element whose value is refused already holds the right
    // replacement.
    SetDefaults();
    constexpr int MaxToldValues = 10;
    int told = 0;
    for (int i = 0; i < T::Count; ++i) {
        const StateRange r = StateValueRange(i, values[size_t(i)]);
        if (!r.fault) {
            State[i] = r.value;
            continue;
        }
        // Only a rounded value replaces the default. The log line below prints State[i], which by
        // then is the number the model will start from in either case.
        if (r.rounded)
            State[i] = r.value;
        // told goes on counting past the limit: with 13 refused values ten lines are printed and
        // the closing line speaks of 3 more.
        if (told++ < MaxToldValues)
            LogPrintf("TARVO init: line %ld of %s: %s (%s) is not %s, %s %g\n", lines[size_t(i)], InitFileName,
                      words[size_t(i)].c_str(), NetworkDataNames[i], r.fault,
                      r.rounded ? "taken as" : "its default is used:", State[i]);
    }
    if (told > MaxToldValues)
        LogPrintf("TARVO init: %d more values of %s outside their elements' ranges\n", told - MaxToldValues,
                  InitFileName);
    return true;
}

// ---------------------------------------------------------------------------
// Wiring

double* TarvoModl::ElementCell(const std::string& name)
{
    // Gives an address inside State, so a bound cell and its element are the same number: a stream
    // that writes its flow writes the element. A name that is not in the table gives null, and the
    // stream then works on a cell of its own.
    const int i = Element(name);
    return i >= 0 ? &D(i) : nullptr;
}

// omit leaves out a property that has no element or is filled in another way: there is no
// ProdR4851_KV40 in the table, and RunDown1_SULPH is written by the property filter. IBP,
// aromatics and the gas-oil ratio exist for few streams and are bound by the callers.
void TarvoModl::BindStandard(GasOilStream& s, const std::string& p, int omit)
{
    s.BindCell(SI::Density, ElementCell(p + "_DENS"));
    s.BindCell(SI::CloudPnt, ElementCell(p + "_CLOUD"));
    s.BindCell(SI::Rec95, ElementCell(p + "_REC95"));
    s.BindCell(SI::Rec90, ElementCell(p + "_REC90"));
    s.BindCell(SI::Rec85, ElementCell(p + "_REC85"));
    s.BindCell(SI::Rec80, ElementCell(p + "_REC80"));
    s.BindCell(SI::Rec50, ElementCell(p + "_REC50"));
    s.BindCell(SI::FlashPnt, ElementCell(p + "_FLASH"));
    if (!(omit & NoSulph))
        s.BindCell(SI::Sulphur, ElementCell(p + "_SULPH"));
    if (!(omit & NoKV40))
        s.BindCell(SI::KV40, ElementCell(p + "_KV40"));
}

void TarvoModl::BindLineFlow(int id, const char* lineup, const char* flow)
{
    GasOilStream& s = *Stream(id);
    // Without a lineup name the stream points at the model's constant; without a flow name it
    // keeps a flow cell of its own.
    s.BindLineUp(lineup ? ElementCell(lineup) : &constLineUp);
    s.BindCell(SI::Flow, flow ? ElementCell(flow) : nullptr);
}

void TarvoModl::Wire()
{
    // Sharing takes over the cells of the source stream, so WireProducts has to bind the products
    // before WireSharedBranches runs. The wiring is repeated at a later initialisation: the
    // bindings are simply set again, while the output lists of the splits and the input lists of
    // the mixes are guarded against being filled twice.
    WireCutPoints();
    WireProducts();
    WireSplits();
    WireSharedBranches();
    WireTanks();
    WireSections();
    WireMixes();
    WireDynamics();
}

// The cut-point dynamics of the products, and the reactor and section
// signals that move product qualities: input element, its valid element,
// the stream moved.
void TarvoModl::WireCutPoints()
{
    const struct {
        // block and output are block ids, input and valid are element numbers. Both are plain
        // ints, so the compiler does not notice a mix-up.
        int block, input, valid, output;
    } cutPoints[] = {
        {B::KERO_FRN95MV, T::FRN95MV, T::FRN95MVOK, B::KERO},
        {B::KERO_KERO90MV, T::KERO90MV, T::KERO90MVOK, B::KERO},
        {B::LGO_KERO90MV, T::KERO90MV, T::KERO90MVOK, B::LGO},
        {B::LGO_LGO95MV, T::LGO95MV, T::LGO95MVOK, B::LGO},
        {B::LetKERO_HVN95MV, T::HVN95MV, T::HVN95MVOK, B::LetKERO},
        {B::LetKERO_ULGOIBPMV, T::ULGOIBPMV, T::ULGOIBPMVOK, B::LetKERO},
        {B::ULGO_ULGOIBPMV, T::ULGOIBPMV, T::ULGOIBPMVOK, B::ULGO},
        {B::ULGO_ULGO95MV, T::ULGO95MV, T::ULGO95MVOK, B::ULGO},
        {B::LAGO_ULGO95MV, T::ULGO95MV, T::ULGO95MVOK, B::LAGO},
        {B::LAGO_LAGO95MV, T::LAGO95MV, T::LAGO95MVOK, B::LAGO},
        {B::LVGO_LGO95MV, T::LGO95MV, T::LGO95MVOK, B::LVGO},
        {B::LVGO_LAGO95MV, T::LAGO95MV, T::LAGO95MVOK, B::LVGO},
        {B::LVGO_LVGO95MV, T::LVGO95MV, T::LVGO95MVOK, B::LVGO},
        {B::VBGO_VBGO95MV, T::VBGO95MV, T::VBGO95MVOK, B::VBGO},
        // the reactor and section signals that move product qualities
        {B::ProdR4851_GOTC013, T::GOTC013, T::GOTC013OK, B::ProdR4851},
        {B::ProdR4851_GOFC006, T::GOFC006, T::GOFC006OK, B::ProdR4851},
        {B::Prod4800_GOR018, T::GOR018, T::GOR018OK, B::ProdSek4800},
        {B::Prod850_GHTC801, T::GHTC801, T::GHTC801OK, B::ProdSek850},
        {B::Prod850_GHR036, T::GHR036, T::GHR036OK, B::ProdSek850},
        {B::Prod850_GHTC836, T::GHTC836, T::GHTC836OK, B::ProdSek850},
        {B::Prod850_GHFC021, T::GHFC021, T::GHFC021OK, B::ProdSek850},
        {B::Prod850_GHF043, T::GHF043, T::GHF043OK, B::ProdSek850},
        {B::Prod800_GHTC013, T::GHTC013, T::GHTC013OK, B::ProdSek800},
        {B::Prod800_GHTC805, T::GHTC805, T::GHTC805OK, B::ProdSek800},
        {B::Prod800_GHR804, T::GHR804, T::GHR804OK, B::ProdSek800},
    };
    // Several blocks may move the same stream: KERO has two and ProdSek850 five. The order in
    // which their moves are applied is set by the Pass methods.
    for (const auto& c : cutPoints) {
        GasOilPropDyn& b = *PropDyn(c.block);
        // Input and valid flag are addresses in State, so a run of the block reads the values of
        // that moment.
        b.input = &D(c.input);
        b.valid = &D(c.valid);
        b.output = Stream(c.output);
    }
}

// The products of the distillation units: always lined up, flow and
// properties from the elements named after them.
void TarvoModl::WireProducts()
{
    const struct {
        int id;
        const char* name;
        const char* description;
    } products[] = {
        {B::KERO, "KERO", "C-201 KERO product"},         {B::LGO, "LGO", "C-201 LGO product"},
        {B::LetKERO, "LetKERO", "C-4201 LetKERO product"}, {B::ULGO, "ULGO", "C-4201 ULGO product"},
        {B::LAGO, "LAGO", "C-4201 LAGO product"},         {B::LVGO, "LVGO", "C-1001 LVGO product"},
        {B::VBGO, "VBGO", "C-601 VBGO product"},
    };
    for (const auto& p : products) {
        GasOilStream& s = *Stream(p.id);
        s.BindLineUp(&constLineUp);
        s.BindCell(SI::Flow, ElementCell(std::string(p.name) + "_FLOW"));
        BindStandard(s, p.name);
        s.description = p.description;
    }
    // ULGO is the one product with an IBP element, so this is bound apart from the standard
    // properties.
    Stream(B::ULGO)->BindCell(SI::IBP, &D(T::ULGO_IBP));
    // Written into the stream's own cell, since these four have no ratio element. KERO, LetKERO
    // and ULGO are left with the value their stream starts with.
    for (int id : {B::LGO, B::LAGO, B::LVGO, B::VBGO})
        *Stream(id)->Cell(SI::GOratio) = 1.0;
}

// The splits: source, then the branches in order (lineup element or the
// constant for null, flow element, FlowCntr; -1 set at every call).
void TarvoModl::WireSplits()
{
    struct Branch {
        int id;
        const char* description;
        const char* lineup;
        const char* flow;
        int flowCntr;
    };
    const struct {
        int id;
        int source;
        std::vector<Branch> branches;
    } splits[] = {
        {B::KEROSPLIT,
         B::KERO,
         {{B::KERO_Rest, "C-201 KERO to TK1312, Sek850 or Sek800", nullptr, "PSC202F", 0},
          {B::PMFC551, "C-201 KERO to Sek550 (JET)", nullptr, "PMFC551", 1}}},
        {B::LGOSPLIT,
         B::LGO,
         {{B::GO001BL1, "C-201 LGO to Sek4800", "GO001BL1_LUP", "GO001BL1_FLOW", 0},
          {B::GH010BL1, "C-201 LGO to Sek800", "GH010BL1_LUP", "GH010BL1_FLOW", 0},
          {B::GH010BL2, "C-201 LGO to Sek850", "GH010BL2_LUP", "GH010BL2_FLOW", 0},
          {B::PS014BL1, "C-201 LGO to Sek850", "PS014BL1_LUP", "PS014BL1_FLOW", 0},
          {B::PS014BL2, "C-201 LGO to TK1317", "PS014BL2_LUP", "PS014BL2_FLOW", 0},
          {B::PS227BL1, "C-201 LGO to TK1370", nullptr, "PS227BL1_FLOW", 0}}},
        {B::LetKEROSPLIT,
         B::LetKERO,
         {{B::LetKERO_Rest, "C-4201 LetKERO to TK1312, Sek850 or RD1", nullptr, "CFFC065", 0},
          {B::CF066BL1, "C-4201 LetKERO to D-4805 (RD2)", "CF066BL1_LUP", "CF066BL1_FLOW", 0}}},
        {B::ULGOSPLIT,
         B::ULGO,
         {{B::ULGO_Rest, "C-4201 ULGO to TK1376 or Sek4800", nullptr, "CFFC020", 0},
          {B::CFFC035, "C-4201 ULGO to D-4805 (RD2)", "CFFC035_LUP", "CFFC035", 0}}},
        {B::PROD850SPLIT,
         B::ProdSek850,
         {{B::GH002BL1, "Sek850 to RD2", "GH002BL1_LUP", "GH002BL1_FLOW", -1},
          {B::GH041BL1, "Sek850 to TK1337", "GH041BL1_LUP", "GH041BL1_FLOW", -1},
          {B::GH001BL1, "Sek850 to RD1", "GH001BL1_LUP", "GH001BL1_FLOW", -1}}},
    };
    for (const auto& split : splits) {
        GasOilSplit& sp = *Split(split.id);
        sp.source = Stream(split.source);
        const bool add = sp.Outputs().empty(); // a second initialisation adds nothing
        for (const Branch& b : split.branches) {
            // The bindings are renewed on every call, while the outputs are added on the first
            // call alone and keep the order of the table.
            BindLineFlow(b.id, b.lineup, b.flow);
            Stream(b.id)->description = b.description;
            // -1 leaves the stream's FlowCntr alone. The three draws of Sek850 have it, because
            // PassSek850Draws sets theirs on each pass from the cascade switches.
            if (b.flowCntr >= 0)
                Stream(b.id)->FlowCntr = b.flowCntr;
            if (add)
                sp.AddOutput(Stream(b.id));
        }
    }
}

// Branches that show their source's properties. The source is passed by
// reference: the branch takes its cells, which the model owns.
void TarvoModl::WireSharedBranches()
{
    const struct {
        int id;
        int source;
        const char* description;
    } sharing[] = {
        {B::PS202BL1, B::KERO, "C-201 KERO to TK1312"},
        {B::PS202BL2, B::KERO, "C-201 KERO to Sek850"},
        {B::PS202BL3, B::KERO, "C-201 KERO to Sek800"},
        {B::CF065BL1, B::LetKERO, "C-4201 LetKERO to TK1312"},
        {B::CF065BL2, B::LetKERO, "C-4201 LetKERO to Sek850"},
        {B::CF065BL3, B::LetKERO, "C-4201 LetKERO to D-820 (RD1)"},
        {B::CF020BL1, B::ULGO, "C-4201 ULGO to TK1376"},
        {B::CF020BL2, B::ULGO, "C-4201 ULGO to Sek4800"},
        {B::CF018BL1, B::LAGO, "C-4201 LAGO to Sek4800"},
        {B::CF018BL2, B::LAGO, "C-4201 LAGO to TK1370"},
        {B::VP016BL1, B::LVGO, "C-1001 LVGO to Sek800"},
        {B::VP016BL2, B::LVGO, "C-1001 LVGO to TK1370"},
        {B::VP016BL3, B::LVGO, "C-1001 LVGO to TK1317"},
        {B::VB638BL1, B::VBGO, "C-601 VBGO to Sek800"},
    };
    for (const auto& b : sharing) {
        // The element names come from the block's identifier, CF018BL1 giving CF018BL1_LUP and
        // CF018BL1_FLOW, so block and elements have to be named alike.
        const std::string name = Blocks[b.id].name;
        GasOilStream& s = *Stream(b.id);
        s.BindLineUp(ElementCell(name + "_LUP"));
        s.BindCell(SI::Flow, ElementCell(name + "_FLOW"));
        // Lineup and flow belong to the branch, while the qualities are the source's own cells:
        // what a cut-point model changes in KERO is seen in PS202BL1 without a copy.
        s.ShareProps(*Stream(b.source));
        s.FlowCntr = 0;
        s.description = b.description;
    }
}

// The production to TK1370 and the tank outlets, which show their tank's
// properties.
void TarvoModl::WireTanks()
{
    // Three qualities of this stream have elements and the others stay in its own cells.
    // WriteBackHistories passes the same three on to the linked variables.
    GasOilStream& rd1370 = *Stream(B::RD1370);
    BindLineFlow(B::RD1370, nullptr, "RD1370_FLOW");
    rd1370.BindCell(SI::CloudPnt, &D(T::RD1370_CLOUD));
    rd1370.BindCell(SI::Density, &D(T::RD1370_DENS));
    rd1370.BindCell(SI::Rec95, &D(T::RD1370_REC95));
    rd1370.FlowCntr = 0;
    rd1370.description = "Production to TK1370";
    const struct {
        int id;
        const char* description;
        const char* tank;
    } outlets[] = {
        {B::GO050BL2, "TK1370 to Sek4800", "TK1370"},
        {B::GO050BL1, "TK1376 to Sek4800", "TK1376"},
        {B::GB831BL1, "TK1312 to Sek850", "TK1312"},
        {B::GB831BL2, "TK1312 to D-820/RD1", "TK1312"},
        {B::GB818BL1, "TK1312 to M-803/RD1", "TK1312"},
        {B::GB818BL2, "TK1312 to RD2", "TK1312"},
        {B::GB810BL1, "TK1312 to Sek800", "TK1312"},
        {B::GB831BL3, "TK1337 to RD1 downstream D-820", "TK1337"},
        {B::GB818BL3, "TK1337 to RD1 upstream D-820", "TK1337"},
        {B::GB818BL4, "TK1337 to RD1 downstream D-820", "TK1337"},
        {B::GB818BL5, "TK1337 to RD2", "TK1337"},
        {B::GB810BL2, "TK1317 to Sek800", "TK1317"},
    };
    for (const auto& o : outlets) {
        const std::string name = Blocks[o.id].name;
        BindLineFlow(o.id, (name + "_LUP").c_str(), (name + "_FLOW").c_str());
        GasOilStream& s = *Stream(o.id);
        // The outlets of one tank read the same elements: the five TK1312 lines all use
        // TK1312_DENS, for example. A new tank quality therefore reaches all its lines together,
        // while lineup and flow stay separate for each line.
        BindStandard(s, o.tank);
        s.FlowCntr = 0;
        s.description = o.description;
    }
    // TK1376 is the one tank with an IBP element, and GO050BL1 is its outlet.
    Stream(B::GO050BL1)->BindCell(SI::IBP, &D(T::TK1376_IBP));
}

// The streams of the sections Sek4800, Sek850 and Sek800 and of the
// rundowns: description, flow element, the prefix of the standard
// properties with what it omits, and the elements of the aromatics, the
// IBP and the gas-oil ratio (-1 or null: none, the stream's own cell).
void TarvoModl::WireSections()
{
    const struct {
        int id;
        const char* description;
        int flow;
        const char* props;
        int omit;
        int arom, ibp, gorat;
    } streams[] = {
        // Sek4800
        {B::FeedMixSek4800, "Mixed feed to Sek4800 before dynamics", -1, nullptr, 0, -1, -1, -1},
        {B::FeedSek4800, "Mixed feed to Sek4800 after dynamics", T::Feed4800_FLOW, "Feed4800", 0, T::Feed4800_AROM,
         T::Feed4800_IBP, -1},
        {B::ProdR4851, "R4851 Product", T::ProdR4851_FLOW, "ProdR4851", NoKV40, T::ProdR4851_AROM, T::ProdR4851_IBP,
         -1},
        {B::FeedR4852, "R4852 Feed", T::FeedR4852_FLOW, nullptr, 0, -1, -1, -1},
        {B::BypassR4852, "R4852 Bypass", T::BypassR4852_FLOW, nullptr, 0, -1, -1, -1},
        {B::ProdR4852, "R4852 Product", T::ProdR4852_FLOW, "ProdR4852", NoKV40, T::ProdR4852_AROM, T::ProdR4852_IBP,
         -1},
        {B::ProdMixSek4800, "Sek4800 Product mix before dynamics", -1, nullptr, 0, -1, -1, -1},
        {B::ProdSek4800, "Sek4800 product", T::Prod4800_FLOW, "Prod4800", 0, T::Prod4800_AROM, T::Prod4800_IBP, -1},
        // Sek850
        {B::FeedMixSek850, "Mixed feed to Sek850 before dynamics", -1, nullptr, 0, -1, -1, -1},
        {B::FeedSek850, "Mixed feed to Sek850 after dynamics", T::GHFC021, "Feed850", 0, -1, -1, -1},
        {B::ProdSek850, "Sek850 product", T::Prod850_FLOW, "Prod850", 0, -1, -1, -1},
        // Sek800
        {B::FeedMixSek800, "Mixed feed to Sek800", -1, nullptr, 0, -1, -1, -1},
        {B::FeedSek800, "Mixed feed to Sek800", T::GHFC017, "Feed800", 0, -1, -1, -1},
        {B::FeedSek800B, "Sek800 dist and cloud drops", -1, nullptr, 0, -1, -1, -1},
        {B::ProdSek800, "Sek800 product", T::Prod800_FLOW, "Prod800", 0, -1, -1, -1},
        // rundowns
        {B::RunDown2Mixed, "RunDown2 mixed product before dynamics and draw to RunDown1", -1, nullptr, 0, -1, -1, -1},
        {B::RunDown2, "RunDown2 product after dynamics", T::RunDown2A_FLOW, "RunDown2", 0, T::RunDown2_AROM,
         T::RunDown2_IBP, T::RunDown2_GORAT},
        {B::GB825BL1, "RunDown2 to RunDown1", -1, "GB825BL1", 0, -1, T::GB825BL1_IBP, T::GB825BL1_GORAT},
        {B::RunDown1Mixed, "RunDown1 mixed product before dynamics", -1, nullptr, 0, -1, -1, -1},
        {B::RunDown1, "RunDown1 product", T::RunDown1_FLOW, "RunDown1", NoSulph, -1, -1, T::RunDown1_GORAT},
    };
    // The feeds of Sek850 and Sek800 have the elements GHFC021 and GHFC017 as their flow cells.
    // The single-input models wired in WireDynamics take the same elements as inputs, so a feed
    // change reaches them without further code.
    for (const auto& d : streams) {
        GasOilStream& s = *Stream(d.id);
        s.description = d.description;
        // A stream with -1 here keeps its flow in a cell of its own and does not show in the data
        // array; the mixes before their dynamics are of this kind.
        if (d.flow >= 0)
            s.BindCell(SI::Flow, &D(d.flow));
        if (d.props)
            BindStandard(s, d.props, d.omit);
        if (d.arom >= 0)
            s.BindCell(SI::Aromatics, &D(d.arom));
        if (d.ibp >= 0)
            s.BindCell(SI::IBP, &D(d.ibp));
        if (d.gorat >= 0)
            s.BindCell(SI::GOratio, &D(d.gorat));
    }

    // The R4852 bypass shows the R4851 product's properties; the R4852
    // product keeps its density.
    Stream(B::BypassR4852)->ShareProps(*Stream(B::ProdR4851));
    Stream(B::ProdR4852)->DensUpdate = 0;
    // The draw from RunDown2 to RunDown1 is a lined-up branch.
    BindLineFlow(B::GB825BL1, "GB825BL1_LUP", "GB825BL1_FLOW");
    Stream(B::GB825BL1)->FlowCntr = 0;
    // RunDown1's sulphur reaches its element through the property filter.
    GasOilStream& rd1 = *Stream(B::RunDown1);
    // Null gives the stream its own sulphur cell, so the address taken for the filter is not the
    // element. Input and output of the filter stay two separate numbers; tied to the same element,
    // it would read back its own result.
    rd1.BindCell(SI::Sulphur, nullptr);
    PROPFILTER& sulphur = *Filter(B::RunDown1Sulphur);
    sulphur.input = rd1.Cell(SI::Sulphur);
    sulphur.output = &D(T::RunDown1_SULPH);
}

// The mixes: inputs in order, once for the life of the model, and the
// output stream.
void TarvoModl::WireMixes()
{
    const struct {
        int id;
        std::vector<int> inputs;
        int output;
    } mixes[] = {
        {B::MixRD1370, {B::CF018BL2, B::PS227BL1, B::VP016BL2}, B::RD1370},
        {B::MixFeed4800, {B::GO050BL1, B::CF020BL2, B::CF018BL1, B::GO001BL1, B::GO050BL2}, B::FeedMixSek4800},
        {B::MixProd4800, {B::BypassR4852, B::ProdR4852}, B::ProdMixSek4800},
        {B::MixFeed850, {B::CF065BL2, B::GB831BL1, B::PS202BL2, B::GH010BL2, B::PS014BL1}, B::FeedMixSek850},
        {B::MixFeed800, {B::GB810BL2, B::GB810BL1, B::PS202BL3, B::GH010BL1, B::VP016BL1, B::VB638BL1},
         B::FeedMixSek800},
        {B::MixRunDown2, {B::CFFC035, B::CF066BL1, B::GB818BL2, B::ProdSek4800, B::GH002BL1, B::GB818BL5},
         B::RunDown2Mixed},
        {B::MixRunDown1,
         {B::CF065BL3, B::GB831BL2, B::GB818BL1, B::GB818BL3, B::GB818BL4, B::GB831BL3, B::GH001BL1, B::ProdSek800,
          B::GB825BL1},
         B::RunDown1Mixed},
    };
    for (const auto& x : mixes) {
        GasOilMix& m = *Mix(x.id);
        // A second filling would make every stream count twice in the blend. The output is a
        // single pointer and can be set again.
        if (m.Inputs().empty())
            for (int in : x.inputs)
                m.AddInput(Stream(in));
        m.output = Stream(x.output);
    }
}

// The dynamics between the streams: the stream dynamics, the two feed
// drums with their level elements, and the single-input models (input,
// valid and output element).
void TarvoModl::WireDynamics()
{
    const struct {
        int id, input, output;
    } dyns[] = {
        {B::DynFeedSek4800, B::FeedMixSek4800, B::FeedSek4800},
        {B::DynProdR4851, B::FeedSek4800, B::ProdR4851},
        {B::DynProdR4852, B::FeedR4852, B::ProdR4852},
        {B::DynProdSek4800, B::ProdMixSek4800, B::ProdSek4800},
        {B::Sek850, B::FeedSek850, B::ProdSek850},
        {B::Sek800, B::FeedSek800B, B::ProdSek800},
        {B::DynRunDown2, B::RunDown2Mixed, B::RunDown2},
        {B::DynGB825BL1, B::RunDown2, B::GB825BL1},
        {B::DynRunDown1, B::RunDown1Mixed, B::RunDown1},
    };
    // The rows form chains: DynFeedSek4800 writes FeedSek4800, which DynProdR4851 reads, so the
    // Pass methods have to run them in that order. Sek800 reads FeedSek800B, the copy with the
    // section's deltas, and not FeedSek800 itself.
    for (const auto& x : dyns) {
        Dyn(x.id)->input = Stream(x.input);
        Dyn(x.id)->output = Stream(x.output);
    }

    const struct {
        int id, input, output, level;
    } drums[] = {
        {B::DynFeedSek850, B::FeedMixSek850, B::FeedSek850, T::GHLC007},
        {B::DynFeedSek800, B::FeedMixSek800, B::FeedSek800, T::GHLC001},
    };
    for (const auto& x : drums) {
        ::Drum& drum = *DrumBlock(x.id);
        drum.input = Stream(x.input);
        drum.output = Stream(x.output);
        // The level lies in State, so SaveState and RestoreState carry it along with the rest.
        drum.level = &D(x.level);
    }

    const struct {
        int id, input, valid, output;
    } sisos[] = {
        // Sek4800
        {B::GOC173TA_GOTC013, T::GOTC013, T::GOTC013OK, T::GOC173TA},
        {B::GOC173T_GOTC013, T::GOTC013, T::GOTC013OK, T::GOC173T},
        {B::GOC173TA_GOFC006, T::GOFC006, T::GOFC006OK, T::GOC173TA},
        {B::GO013DT_GOTC013, T::GOTC013, T::GOTC013OK, T::GO013DT},
        // Sek850
        {B::GHQ864_GHTC801, T::GHTC801, T::GHTC801OK, T::GHQ864},
        {B::GHTI046_GHTC801, T::GHTC801, T::GHTC801OK, T::GHTI046},
        {B::GH801DT_GHTC801, T::GHTC801, T::GHTC801OK, T::GH801DT},
        {B::GHT856_GHTC801, T::GHTC801, T::GHTC801OK, T::GHT856},
        {B::GHT856_GHR851, T::GHR851, T::GHR851OK, T::GHT856},
        {B::GHTI046_GHF043, T::GHF043, T::GHF043OK, T::GHTI046},
        {B::GHQ864_GHFC021, T::GHFC021, T::GHFC021OK, T::GHQ864},
        {B::GHTI046_GHFC021, T::GHFC021, T::GHFC021OK, T::GHTI046},
        // Sek800
        {B::GHQ023_GHTC013, T::GHTC013, T::GHTC013OK, T::GHQ023},
        {B::GHQ023_GHFC017, T::GHFC017, T::GHFC017OK, T::GHQ023},
        {B::GHC021TA_GHTC013, T::GHTC013, T::GHTC013OK, T::GHC021TA},
        {B::GH013DT_GHTC013, T::GHTC013, T::GHTC013OK, T::GH013DT},
        {B::GHC021TA_GHFC017, T::GHFC017, T::GHFC017OK, T::GHC021TA},
    };
    // Some outputs are shared: GHTI046 is moved by three models, from GHTC801, GHF043 and GHFC021,
    // so none of them owns the element alone.
    for (const auto& x : sisos) {
        Siso(x.id)->input = &D(x.input);
        Siso(x.id)->valid = &D(x.valid);
        Siso(x.id)->output = &D(x.output);
    }
}

// ---------------------------------------------------------------------------
// The step

namespace {

// An update switch handed to a stream: truncated toward zero; a value that
// is no number or beyond an int switches off.
int Switch(double v)
{
    // Converting a double beyond int is undefined in C++, hence the range test; NaN fails both
    // comparisons and gives 0. 1.9 gives 1 and -0.5 gives 0.
    return v > -2147483648.0 && v < 2147483648.0 ? int(v) : 0;
}

// The ratio of the absolute temperatures of 20 and 40 degrees, and its
// Walther exponent.
const double WaltherRatio = 0.9361328436851349;
// About 1.2817, the factor by which Summaries multiplies the logarithm of the viscosity term.
const double WaltherExponent = std::pow(WaltherRatio, -3.76);

} // namespace

double TarvoModl::Flow(int id) const
{
    // Reads the cell as it is now, so a call before the stream has run gives what the previous
    // pass or the restored state left there.
    return *Stream(id)->Cell(SI::Flow);
}

void TarvoModl::Run(int id, int F)
{
    // Mixes and splits are stored in junction and the other kinds in site, so the kind selects the
    // array. There is no range test: the ids come from the lists written out in the Pass methods.
    switch (Blocks[id].type) {
    case Type::Mix: static_cast<GasOilMix*>(junction[id])->Calc(F); break;
    case Type::Split: static_cast<GasOilSplit*>(junction[id])->Calc(F); break;
    default: site[id]->Calc(F); break;
    }
}

void TarvoModl::Subr(int F)
{
    // State first, then the wiring, and the same call goes on into a full pass. The later phases
    // work on the pointers set here, so the first call a model gets has to carry the Init bit.
    if (F & SubrPhase::Init) {
        // 0 becomes 1 and 7 becomes 2. This has to come before the state is loaded, since
        // SetDefaults reads the case there as well.
        TarvoCase = std::min(std::max(TarvoCase, 1), 2);
        if (!LoadInitFile())
            SetDefaults();
        Wire();
    }
    // The pass comes before the phase work, which saves, writes back and filters what the pass has
    // computed.
    Pass(F);
    PhaseWork(F);
}

void TarvoModl::Run(std::initializer_list<int> ids, int F)
{
    // The order inside the braces is the order of calculation, so moving an id in a call changes
    // which values its block sees.
    for (int id : ids)
        Run(id, F);
}

void TarvoModl::Pass(int F)
{
    // Has to be the first step, since it replaces the whole of State, including the flows and
    // levels the pass starts from. Results since the last SaveState are dropped.
    if (F & SubrPhase::Restore)
        RestoreState();
    // Copied at the start so that the blocks run in this pass meet the request. PhaseWork clears
    // both flags at the end of the same call, so one request lasts for one update.
    if (F & SubrPhase::Updt)
        NetworkReInit = ModelReInit;
    SetUpdateSwitches();
    // Comes ahead of PassProducts, because the LGO and LetKERO splits there work on branches whose
    // flows are written here.
    LineFlows();
    // From here on the order follows the material. The tank production takes in product branches,
    // Sek4800 needs the tank draw worked out in PassTanks, the Sek850 draws need the Sek850
    // product, and the rundowns blend what the three sections deliver.
    PassProducts(F);
    PassTanks(F);
    PassSek4800(F);
    PassSek850(F);
    PassSek800(F);
    PassSek850Draws(F);
    PassRunDowns(F);
    Summaries();
}

// The update switches of the product streams, from the settings.
void TarvoModl::SetUpdateSwitches()
{
    // Set anew on each pass, so a changed setting needs no new initialisation to take effect.
    GasOilStream& r4851 = *Stream(B::ProdR4851);
    GasOilStream& p4800 = *Stream(B::ProdSek4800);
    GasOilStream& p850 = *Stream(B::ProdSek850);
    GasOilStream& p800 = *Stream(B::ProdSek800);
    r4851.DensUpdate = Switch(ProdR4851_DensUpdate);
    r4851.SulphUpdate = Switch(ProdR4851_SulphUpdate);
    p4800.FlashUpdate = Switch(ProdSek4800_FlashUpdate);
    p4800.IbpUpdate = Switch(ProdSek4800_IbpUpdate);
    p4800.AromUpdate = Switch(ProdSek4800_AromUpdate);
    p4800.DensUpdate = Switch(ProdSek4800_DensUpdate);
    p4800.SulphUpdate = Switch(ProdSek4800_SulphUpdate);
    p850.DensUpdate = Switch(ProdSek850_DensUpdate);
    p850.SulphUpdate = Switch(ProdSek850_SulphUpdate);
    p850.FlashUpdate = Switch(ProdSek850_FlashUpdate);
    p800.DensUpdate = Switch(ProdSek800_DensUpdate);
    p800.SulphUpdate = Switch(ProdSek800_SulphUpdate);
    p800.FlashUpdate = Switch(ProdSek800_FlashUpdate);
}

// The difference of the LVGO and VBGO cut-point moves, and the measured
// line flows: lineup times the line's flow controller.
void TarvoModl::LineFlows()
{
    // With the defaults 356 - 370.46 = -14.46. A negative difference is normal, and a state file
    // may hold one.
    D(T::DIFF_LVGO95VBGO95) = D(T::LVGO95MV) - D(T::VBGO95MV);
    D(T::GO001BL1_FLOW) = D(T::GOF001) * D(T::GO001BL1_LUP);
    // One controller measures both lines, and the lineups divide its flow: with the case 2 values
    // 20, 1 and 0, GH010BL1 carries 20 and GH010BL2 nothing.
    D(T::GH010BL1_FLOW) = D(T::GH010BL1_LUP) * D(T::GHFC010);
    D(T::GH010BL2_FLOW) = D(T::GH010BL2_LUP) * D(T::GHFC010);
    D(T::PS014BL1_FLOW) = D(T::PS014BL1_LUP) * D(T::PSFC014);
    D(T::PS014BL2_FLOW) = D(T::PS014BL2_LUP) * D(T::PSFC014);
    D(T::CF066BL1_FLOW) = D(T::CF066BL1_LUP) * D(T::CFFC066);
}

// The products after their cut points, then their splits and branches.
void TarvoModl::PassProducts(int F)
{
    // For each product the cut-point models run first and the stream itself last, so its Calc sees
    // the moves of this pass. One move can shift several products: KERO90MV acts on KERO and LGO,
    // and LAGO95MV on LAGO and LVGO.
    Run({B::KERO_FRN95MV, B::KERO_KERO90MV, B::KERO, B::LGO_KERO90MV, B::LGO_LGO95MV, B::LGO, B::LetKERO_HVN95MV,
         B::LetKERO_ULGOIBPMV, B::LetKERO, B::ULGO_ULGOIBPMV, B::ULGO_ULGO95MV, B::ULGO, B::LAGO_ULGO95MV,
         B::LAGO_LAGO95MV, B::LAGO, B::LVGO_LGO95MV, B::LVGO_LAGO95MV, B::LVGO_LVGO95MV, B::LVGO, B::VBGO_VBGO95MV,
         B::VBGO}, F);

    // KERO.
    Run({B::KEROSPLIT}, F);
    // Written after the split has run and before the branches do, as these are the cells the
    // branches take their flow from. With a rest of 30 and the case 1 lineups 0, 1 and 0 the lines
    // carry 0, 30 and 0.
    D(T::PS202BL1_FLOW) = Flow(B::KERO_Rest) * D(T::PS202BL1_LUP);
    D(T::PS202BL2_FLOW) = Flow(B::KERO_Rest) * D(T::PS202BL2_LUP);
    D(T::PS202BL3_FLOW) = Flow(B::KERO_Rest) * D(T::PS202BL3_LUP);
    Run({B::PS202BL1, B::PS202BL2, B::PS202BL3, B::PMFC551}, F);
    // LGO.
    Run({B::LGOSPLIT, B::GO001BL1, B::GH010BL1, B::GH010BL2, B::PS014BL1, B::PS014BL2, B::PS227BL1}, F);
    // LetKERO.
    Run({B::LetKEROSPLIT}, F);
    // The flow cell of LetKERO_Rest is CFFC065. With the default lineups its 33 goes in full to
    // CF065BL1.
    D(T::CF065BL1_FLOW) = Flow(B::LetKERO_Rest) * D(T::CF065BL1_LUP);
    D(T::CF065BL2_FLOW) = Flow(B::LetKERO_Rest) * D(T::CF065BL2_LUP);
    D(T::CF065BL3_FLOW) = Flow(B::LetKERO_Rest) * D(T::CF065BL3_LUP);
    Run({B::CF065BL1, B::CF065BL2, B::CF065BL3, B::CF066BL1}, F);
    // ULGO: with both lines open, CF020BL2 keeps its flow and CF020BL1 takes
    // the rest.
    Run({B::ULGOSPLIT, B::ULGO_Rest, B::CFFC035}, F);
    const double ulgoRest = Flow(B::ULGO_Rest);
    // Two open lines give 1 + 1 = 2. With a rest of 42 and CF020BL2 at 12, CF020BL1 gets 30; with
    // CF020BL2 at 50 it gets -8, one of the two flows StateValueRange accepts below 0.
    if (D(T::CF020BL1_LUP) + D(T::CF020BL2_LUP) > 1) {
        D(T::CF020BL1_FLOW) = ulgoRest - D(T::CF020BL2_FLOW);
    } else {
        // With one line open or none the lineups decide: 1 and 0 send the whole rest to CF020BL1
        // and set CF020BL2 to 0.
        D(T::CF020BL1_FLOW) = ulgoRest * D(T::CF020BL1_LUP);
        D(T::CF020BL2_FLOW) = ulgoRest * D(T::CF020BL2_LUP);
    }
    Run({B::CF020BL1, B::CF020BL2}, F);
    // LAGO, LVGO, VBGO.
    D(T::CF018BL1_FLOW) = Flow(B::LAGO) * D(T::CF018BL1_LUP);
    // LAGO, LVGO and VBGO have no split block, so their line flows come straight from the
    // product's flow times the lineup.
    D(T::CF018BL2_FLOW) = Flow(B::LAGO) * D(T::CF018BL2_LUP);
    Run({B::CF018BL1, B::CF018BL2}, F);
    D(T::VPF016C) = Flow(B::LVGO);
    D(T::VP016BL1_FLOW) = Flow(B::LVGO) * D(T::VP016BL1_LUP);
    D(T::VP016BL2_FLOW) = Flow(B::LVGO) * D(T::VP016BL2_LUP);
    D(T::VP016BL3_FLOW) = Flow(B::LVGO) * D(T::VP016BL3_LUP);
    Run({B::VP016BL1, B::VP016BL2, B::VP016BL3}, F);
    D(T::VB638BL1_FLOW) = Flow(B::VBGO) * D(T::VB638BL1_LUP);
    Run({B::VB638BL1}, F);
}

// The tank production, the tank outlets and the draw to Sek4800.
void TarvoModl::PassTanks(int F)
{
    // MixRD1370 blends branches of LAGO, LGO and LVGO, whose flows PassProducts has just set.
    Run({B::MixRD1370, B::RD1370}, F);
    // GOFC050 is still the value of the last call or of the restored state here. It is worked out
    // anew at the end of this method, and the flow of the line in use is then overwritten.
    D(T::GO050BL2_FLOW) = D(T::GOFC050) * D(T::GO050BL2_LUP);
    D(T::GO050BL1_FLOW) = D(T::GO050BL1_LUP) * D(T::GOFC050);
    // One controller serves several lines: GBFC831 has three, GBFC818 five and GBFC810 two, and
    // the lineup shows which of them carries the flow. In case 1 GB818BL1 is open and gets 29.726,
    // while the other four GBFC818 lines get 0.
    D(T::GB831BL1_FLOW) = D(T::GB831BL1_LUP) * D(T::GBFC831);
    D(T::GB831BL2_FLOW) = D(T::GB831BL2_LUP) * D(T::GBFC831);
    D(T::GB831BL3_FLOW) = D(T::GB831BL3_LUP) * D(T::GBFC831);
    D(T::GB818BL1_FLOW) = D(T::GB818BL1_LUP) * D(T::GBFC818);
    D(T::GB818BL2_FLOW) = D(T::GB818BL2_LUP) * D(T::GBFC818);
    D(T::GB818BL3_FLOW) = D(T::GB818BL3_LUP) * D(T::GBFC818);
    D(T::GB818BL4_FLOW) = D(T::GB818BL4_LUP) * D(T::GBFC818);
    D(T::GB818BL5_FLOW) = D(T::GB818BL5_LUP) * D(T::GBFC818);
    D(T::GB810BL1_FLOW) = D(T::GB810BL1_LUP) * D(T::GBFC810);
    D(T::GB810BL2_FLOW) = D(T::GB810BL2_LUP) * D(T::GBFC810);
    Run({B::GO050BL2, B::GO050BL1, B::GB831BL1, B::GB831BL2, B::GB818BL1, B::GB818BL2, B::GB810BL1}, F);
    // Summed from the streams' cells after their run, so anything Calc does to a flow is included.
    D(T::TK1312_FLOWOUT) =
        Flow(B::GB810BL1) + Flow(B::GB818BL2) + Flow(B::GB818BL1) + Flow(B::GB831BL2) + Flow(B::GB831BL1);
    Run({B::GB831BL3, B::GB818BL3, B::GB818BL4, B::GB818BL5}, F);
    D(T::TK1337_FLOWOUT) = Flow(B::GB818BL5) + Flow(B::GB818BL4) + Flow(B::GB818BL3) + Flow(B::GB831BL3);
    Run({B::GB810BL2}, F);
    // The tank draw to Sek4800 is what its feed controller passes beyond
    // the product lines.
    double gofc050 = D(T::GOFC006) - Flow(B::CF020BL2) - Flow(B::CF018BL1) - Flow(B::GO001BL1);
    // Written as a negated test so that NaN ends at 0 too, like a shortfall when the product lines
    // already exceed GOFC006. With the case 1 numbers the draw is 165.07 - 0 - 72.259 - 44.031 =
    // 48.78.
    if (!(gofc050 > 0))
        gofc050 = 0;
    D(T::GOFC050) = gofc050;
    // The TK1376 line takes the draw when its lineup is exactly 1, otherwise the TK1370 line does.
    // The cells are written after both streams have run and before MixFeed4800 takes them in at
    // the start of PassSek4800.
    if (D(T::GO050BL1_LUP) == 1.0)
        *Stream(B::GO050BL1)->Cell(SI::Flow) = gofc050;
    else
        *Stream(B::GO050BL2)->Cell(SI::Flow) = gofc050;
}

// Sek4800: feed, reactor R4851, reactor R4852 with its bypass.
void TarvoModl::PassSek4800(int F)
{
    GasOilStream& r4851 = *Stream(B::ProdR4851);
    // Mix, mixed stream, dynamics, feed: each of these reads what the one before it has written,
    // so the order must stay.
    Run({B::MixFeed4800, B::FeedMixSek4800, B::DynFeedSek4800, B::FeedSek4800}, F);
    // The fixed sulphur, aromatics and flash point overwrite what mix and dynamics gave, after the
    // feed stream has run. DynProdR4851 therefore always starts from 7, 20 and 80.
    GasOilStream& feed4800 = *Stream(B::FeedSek4800);
    *feed4800.Cell(SI::Sulphur) = 7;
    *feed4800.Cell(SI::Aromatics) = 20;
    *feed4800.Cell(SI::FlashPnt) = 80;
    // The dynamics write the product first and the property models then move it. ProdR4851 itself
    // runs further down, once the GOFC006 model has added its move as well.
    Run({B::DynProdR4851, B::ProdR4851_GOTC013, B::GOC173TA_GOTC013, B::GOC173T_GOTC013, B::GO013DT_GOTC013}, F);
    // At least 1, so that a feed of 0 does not lead to a division by zero. With the case 1
    // defaults the ratios are 6 * 1000 / 165.07 = 36.35 and 30 * 1000 / 165.07 = 181.7.
    const double gofc006 = std::max(D(T::GOFC006), 1.0);
    D(T::GOR185) = D(T::GOC01H3) * 1000 / gofc006;
    D(T::GORC168K) = D(T::GOC02H3) * 1000 / gofc006;
    Run({B::ProdR4851_GOFC006, B::GOC173TA_GOFC006}, F);
    // MK1PROD: the feed of Sek4800 is ULGO only.
    D(T::MK1PROD) = D(T::GO050BL1_LUP) + D(T::CF020BL2_LUP) > 0 &&
                            D(T::CF018BL1_LUP) + D(T::GO001BL1_LUP) + D(T::GO050BL2_LUP) == 0
                        ? 1
                        : 0;
    // Runs after both property models, and before its qualities are copied to the R4852 feed and
    // blended through the bypass.
    Run({B::ProdR4851}, F);
    // GOR165 is the percentage of the feed that goes through R4852: at 40 and a feed of 165, 66
    // goes to the reactor and 99 to the bypass. The two max calls keep either flow from going
    // below 0; above 100 percent the bypass stays at 0.
    D(T::FeedR4852_FLOW) = std::max(D(T::GOR165) * D(T::Feed4800_FLOW) * 0.01, 0.0);
    // Based on the controller GOFC006, while FeedR4852_FLOW follows the feed after its dynamics,
    // so the two can differ while the feed is moving.
    D(T::GOFC165) = D(T::GOR165) * D(T::GOFC006) * 0.01;
    D(T::BypassR4852_FLOW) = std::max(D(T::Feed4800_FLOW) - D(T::FeedR4852_FLOW), 0.0);
    GasOilStream& feedR4852 = *Stream(B::FeedR4852);
    // The copy is renewed on each pass, so the density is lowered by 8 once and the step does not
    // pile up from call to call. The bypass shares the cells of ProdR4851 and keeps the density
    // without this step.
    feedR4852.CopyProps(r4851);
    *feedR4852.Cell(SI::Density) -= 8;
    // DynProdR4852 writes the product's qualities here; the zeros below replace sulphur and
    // aromatics before the product stream and the mix run.
    Run({B::FeedR4852, B::BypassR4852, B::DynProdR4852}, F);
    *Stream(B::ProdR4852)->Cell(SI::Sulphur) = 0;
    *Stream(B::ProdR4852)->Cell(SI::Aromatics) = 0;
    Run({B::ProdR4852, B::MixProd4800}, F);
    // The product mix's curve and cloud drop with the section's deltas,
    // once per initialisation and step, unless the feed is ULGO only.
    if ((F & (SubrPhase::Init | SubrPhase::Step)) && D(T::MK1PROD) == 0) {
        // The deltas go to the mixed stream after MixProd4800 has written it and before
        // DynProdSek4800 reads it, so the reactor streams keep their own curves.
        GasOilStream& mix4800 = *Stream(B::ProdMixSek4800);
        mix4800.AddTo(SI::Rec95, Sek4800_DeltaRec95);
        mix4800.AddTo(SI::Rec90, Sek4800_DeltaRec90);
        mix4800.AddTo(SI::Rec85, Sek4800_DeltaRec85);
        mix4800.AddTo(SI::Rec80, Sek4800_DeltaRec80);
        mix4800.AddTo(SI::Rec50, Sek4800_DeltaRec50);
        mix4800.AddTo(SI::CloudPnt, Sek4800_DeltaCloud);
    }
    Run({B::ProdMixSek4800, B::DynProdSek4800, B::Prod4800_GOR018, B::ProdSek4800}, F);
    // The factor 0.001 brings the ratio to the unit of the flow: 165 of product at a ratio of 15
    // gives 2.475.
    D(T::GOFC018) = Flow(B::ProdSek4800) * D(T::GOR018) * 0.001;
}

// Sek850: feed drum, section dynamics, product.
void TarvoModl::PassSek850(int F)
{
    GasOilStream& p850 = *Stream(B::ProdSek850);
    // The blended feed passes the drum before it reaches the section. The drum writes the flow of
    // FeedSek850, which is the element GHFC021.
    Run({B::MixFeed850, B::FeedMixSek850, B::DynFeedSek850, B::FeedSek850}, F);
    // Read after the drum has run, so it is the estimate of this pass.
    D(T::Feed850_BalFlow) = DrumBlock(B::DynFeedSek850)->estimate;
    // The flow cell of FeedSek850 is GHFC021, so this element mirrors it under the feed's name.
    // The sulphur and flash point set below replace what the drum passed on, and Sek850 then reads
    // them as its input.
    D(T::Feed850_FLOW) = Flow(B::FeedSek850);
    *Stream(B::FeedSek850)->Cell(SI::Sulphur) = 7;
    *Stream(B::FeedSek850)->Cell(SI::FlashPnt) = 80;
    // Has to stand before GHT856_GHR851 runs, as that model takes the ratio as its input. With the
    // defaults it is 6 / 118 = 0.051; the divisor is at least 1.
    D(T::GHR851) = D(T::GHF851) / std::max(D(T::GHFC021), 1.0);
    Run({B::GHT856_GHR851, B::GHT856_GHTC801, B::GHQ864_GHTC801, B::GHQ864_GHFC021, B::GHTI046_GHTC801,
         B::GHTI046_GHF043, B::GHTI046_GHFC021, B::GH801DT_GHTC801, B::Sek850}, F);
    // The effect of GHTC801 on the sulphur depends on the sulphur itself, so the gain is renewed
    // on each pass, after Sek850 has written the product and before Prod850_GHTC801 uses it. The
    // max keeps the logarithm at 0 or above: a sulphur of 100 gives A + 2 * B, one of 0.5 gives A.
    PropDyn(B::Prod850_GHTC801)->Gain[SI::Sulphur] =
        Prod850_Sulph_RIT_GainA + Prod850_Sulph_RIT_GainB * std::log10(std::max(*p850.Cell(SI::Sulphur), 1.0));
    Run({B::Prod850_GHTC801, B::Prod850_GHR036, B::Prod850_GHTC836, B::Prod850_GHFC021, B::Prod850_GHF043,
         B::ProdSek850}, F);
    // Taken after ProdSek850 has run: a product flow of 118 at a ratio of 15 gives 1.77.
    D(T::GHFC036) = Flow(B::ProdSek850) * D(T::GHR036) * 0.001;
}

// Sek800: its feed copy takes the section's deltas in every phase.
void TarvoModl::PassSek800(int F)
{
    GasOilStream& p800 = *Stream(B::ProdSek800);
    Run({B::MixFeed800, B::FeedMixSek800, B::DynFeedSek800, B::FeedSek800}, F);
    D(T::Feed800_BalFlow) = DrumBlock(B::DynFeedSek800)->estimate;
    // Mirrors GHFC017, which is the flow cell of FeedSek800. The fixed sulphur and flash point
    // below are set before the feed is copied, so the copy carries them too.
    D(T::Feed800_FLOW) = Flow(B::FeedSek800);
    *Stream(B::FeedSek800)->Cell(SI::Sulphur) = 7;
    *Stream(B::FeedSek800)->Cell(SI::FlashPnt) = 80;
    GasOilStream& feed800B = *Stream(B::FeedSek800B);
    // The copy is renewed from the feed on each pass, so the deltas count once and do not pile up.
    // They stay out of FeedSek800 and its Feed800 elements, which go on showing the feed as it
    // left the drum.
    feed800B.CopyAll(*Stream(B::FeedSek800));
    feed800B.AddTo(SI::Rec95, Sek800_DeltaRec95);
    feed800B.AddTo(SI::Rec90, Sek800_DeltaRec90);
    feed800B.AddTo(SI::Rec85, Sek800_DeltaRec85);
    feed800B.AddTo(SI::Rec80, Sek800_DeltaRec80);
    feed800B.AddTo(SI::Rec50, Sek800_DeltaRec50);
    feed800B.AddTo(SI::CloudPnt, Sek800_DeltaCloud);
    Run({B::FeedSek800B, B::GHQ023_GHTC013, B::GHQ023_GHFC017, B::Sek800, B::GHC021TA_GHTC013, B::GH013DT_GHTC013,
         B::GHC021TA_GHFC017}, F);
    // Proportional to the sulphur Sek800 has just given the product: a sulphur of 10 with A = 0.02
    // makes the gain 0.2. It has to be set before Prod800_GHTC013 runs in the next line.
    PropDyn(B::Prod800_GHTC013)->Gain[SI::Sulphur] = *p800.Cell(SI::Sulphur) * Prod800_Sulph_RIT_GainA;
    Run({B::Prod800_GHTC013, B::Prod800_GHTC805, B::Prod800_GHR804}, F);
    const double ghfc017 = std::max(D(T::GHFC017), 1.0);
    // The VBGO line's share of the feed in percent, 35.23 * 100 / 118 = 29.9 with the case 1
    // numbers. GHR801 below is a plain ratio without the 100.
    D(T::GHR638) = D(T::VB638BL1_FLOW) * 100 / ghfc017;
    D(T::GHR801) = D(T::GHF801) / ghfc017;
    // The product stream runs after its three property models, and GHFC804 then uses the flow it
    // leaves.
    Run({B::ProdSek800}, F);
    D(T::GHFC804) = Flow(B::ProdSek800) * D(T::GHR804) * 0.001;
}

// The draws of Sek850's product: in cascade a draw takes the split's
// balance, otherwise its controller's flow.
void TarvoModl::PassSek850Draws(int F)
{
    const struct {
        int id, lineup, casc, flow, controller;
    } draws[] = {{B::GH002BL1, T::GH002BL1_LUP, T::GH002BL1_CASC, T::GH002BL1_FLOW, T::GHFC002},
                 {B::GH041BL1, T::GH041BL1_LUP, T::GH041BL1_CASC, T::GH041BL1_FLOW, T::GHFC041},
                 {B::GH001BL1, T::GH001BL1_LUP, T::GH001BL1_CASC, T::GH001BL1_FLOW, T::GHFC001}};
    for (const auto& d : draws) {
        GasOilStream& s = *Stream(d.id);
        // The switch counts as on at exactly 1; any other value leaves the draw to its controller.
        const bool cascade = D(d.casc) == 1.0;
        // The two stream switches are set as opposites, so a draw takes its flow either from the
        // split or from its controller, and not from both.
        s.FlowCntr = cascade ? 0 : 1;
        s.FlowUpdate = cascade ? 1 : 0;
    }
    // Draws in cascade are passed over, so their flow element is left to the split. With the case
    // 1 defaults GH002BL1 gets 1 * 50 and GH041BL1 gets 0, while GH001BL1 is in cascade and keeps
    // its element.
    for (const auto& d : draws)
        if (Stream(d.id)->FlowCntr != 0)
            D(d.flow) = D(d.lineup) * D(d.controller);
    Run({B::PROD850SPLIT, B::GH002BL1, B::GH041BL1, B::GH001BL1}, F);
    // The first draw in cascade wins, GH002BL1 before GH041BL1, and GH001BL1 stands for the
    // remaining case. With the case 2 defaults GH041BL1 is the one in cascade and its flow is
    // shown.
    D(T::C852_LCOUT) = D(T::GH002BL1_CASC) == 1.0   ? Flow(B::GH002BL1)
                       : D(T::GH041BL1_CASC) == 1.0 ? Flow(B::GH041BL1)
                                                    : Flow(B::GH001BL1);
}

// RunDown2, its draw to RunDown1 (whose lineup stays the measured one,
// whatever the dynamics copy into it), and RunDown1.
void TarvoModl::PassRunDowns(int F)
{
    // Blends, among others, ProdSek4800 and the draw GH002BL1, which the passes before have just
    // set.
    Run({B::MixRunDown2, B::RunDown2Mixed, B::DynRunDown2, B::RunDown2}, F);
    // The lineup cell of GB825BL1 is this very element, so running the dynamics on that stream can
    // change it; the copy puts the measured value back before the draw is computed.
    const double gb825LineUp = D(T::GB825BL1_LUP);
    Run({B::DynGB825BL1}, F);
    D(T::GB825BL1_LUP) = gb825LineUp;
    D(T::GB825BL1_FLOW) = D(T::GB825BL1_LUP) * D(T::GBFC825);
    // What is left of RunDown2 after the draw: 100 with a draw of 30 leaves 70. A draw larger than
    // the product gives a value below 0, which StateValueRange accepts when the state is loaded
    // again.
    D(T::RunDown2_FLOW) = D(T::RunDown2A_FLOW) - D(T::GB825BL1_FLOW);
    // Runs with its new flow before MixRunDown1, of which it is the last input.
    Run({B::GB825BL1}, F);

    // RunDown1.
    Run({B::MixRunDown1, B::RunDown1Mixed, B::DynRunDown1, B::RunDown1, B::RunDown1Sulphur}, F);
}

// The summaries: the gas-oil sums and RunDown1's viscosity at 20 C.
void TarvoModl::Summaries()
{
    // With the case 1 defaults 35.23 + 28.92 + 68.308 + 72.259 = 204.717.
    D(T::GBGOSUMPURE) = D(T::VBGO_FLOW) + D(T::LVGO_FLOW) + D(T::LGO_FLOW) + D(T::LAGO_FLOW);
    // TK1337_GoVekt weights two draws of Sek850 and the four lines from TK1337 that are taken off
    // again. At 0 both sums are equal.
    D(T::GBGOSUM) = D(T::GBGOSUMPURE) - TK1337_GoVekt * (D(T::GH001BL1_FLOW) + D(T::GH002BL1_FLOW) +
                                                         D(T::GB818BL3_FLOW) + D(T::GB831BL3_FLOW) +
                                                         D(T::GB818BL5_FLOW) + D(T::GB818BL4_FLOW));
    // Walther's relation: the logarithm of viscosity plus 0.8 at 40 C, times the exponent, gives
    // the one at 20 C. For a KV40 of 3, log10(3.8) = 0.580, times 1.2817 is 0.743, and 10 to that
    // power less 0.8 is 4.73.
    D(T::RunDown1_KV20) = std::pow(10.0, std::log10(D(T::RunDown1_KV40) + 0.8) * WaltherExponent) - 0.8;
}

// ---------------------------------------------------------------------------
// Phase work

void TarvoModl::WriteSaveFile() const
{
    char fileName[80];
    // The step number is part of the name, so files saved at different steps do not replace each
    // other.
    std::snprintf(fileName, sizeof fileName, "%s%d.txt", SaveFilePrefix, CurN());
    // Written whole or not at all: a save file is an initial state to be.
    WholeFile out;
    if (!out.Open(fileName, false, (std::string(SaveFilePrefix) + "*.txt").c_str()))
        return;
    // 17 significant digits: the file reads back to the same doubles.
    out << int(T::Count) << '\n';
    // The longest text of %.17g has 24 characters; newline and end mark bring it to 26.
    char value[32];
    for (int i = 0; i < T::Count; ++i) {
        // The layout is the one LoadInitFile expects: the count first, then one value per line in
        // element order. A value that is not finite is written as text and refused by
        // StateValueRange on reading.
        std::snprintf(value, sizeof value, "%.17g\n", State[i]);
        out << value;
    }
    if (!out.Commit())
        LogPrintf("TARVO save: %s not written: %s\n", fileName, out.Error().c_str());
}

void TarvoModl::WriteBackHistories()
{
    const int n = CurN();
    smpl sum;   // the GBGOSUM sample, whose status GBGOSUMPURE's takes
    bool haveSum = false;
    // These computed elements replace the value of the current step in the history of their linked
    // variable. One without a link or without history data is passed over.
    for (int i : {T::RD1370_CLOUD, T::RD1370_DENS, T::RD1370_REC95, T::GBGOSUM}) {
        Xvr* v = LinkedXvr(i);
        if (!v || !v->Meas.HasData())
            continue;
        // The stored sample is read first and its value alone replaced, so the status it already
        // had carries over.
        smpl s = v->Meas(n);
        s.value = State[i];
        if (i == T::GBGOSUM) {
            // Copied before the status bit may be cleared below: whether GBGOSUM fits its history
            // says nothing about GBGOSUMPURE, which gets a test of its own.
            sum = s;
            haveSum = true;
        }
        if (!HistHolds(s.value))
            s.status &= ~1; // never held at the bound as good
        v->Meas.put(n, s);
    }
    Xvr* pure = LinkedXvr(T::GBGOSUMPURE);
    if (pure && pure->Meas.HasData()) {
        // Without a GBGOSUM sample there is no status to take: the sample
        // is bad.
        smpl s = haveSum ? sum : smpl();
        // The status may come from GBGOSUM, but the value is this element's own and so has to be
        // tested again.
        s.value = State[T::GBGOSUMPURE];
        if (!HistHolds(s.value))
            s.status &= ~1;
        pure->Meas.put(n, s);
    }
}

void TarvoModl::PhaseWork(int F)
{
    // Stands before the countdown below, so that a count of 1 still gives a file.
    if ((F & SubrPhase::Save) && IsKind(0x500219) && DebugCount > 0)
        WriteSaveFile();

    if ((F & SubrPhase::Init) || ((F & SubrPhase::Save) && DebugCount > 0)) {
        // Initialisation prints the streams at any count and takes one off as well. After that a
        // count of 2 covers two save calls, and the third prints nothing.
        DebugCount = DebugCount >= 0 ? DebugCount - 1 : 0;
        for (const GasOilStream* s : StreamList)
            s->DebugPrint();
    }

    // Keeps the GHC021TA of this phase for the filter in the update phase, because passes in
    // between may change or restore the element.
    if (F & SubrPhase::MeasMod)
        GHC021TA_Snap = D(T::GHC021TA);

    if (F & SubrPhase::Updt) {
        WriteBackHistories();
        // First-order filter of GHC021TA, at least half a step (the
        // single-precision 1/120 of the step seconds).
        const double nsecs = CurSystem ? CurSystem->Nsecs : 0.0;
        // In the first steps, or without a positive step length, the snapshot is taken as it is; a
        // step length of 0 would make the division below fail, and NaN fails the test as well.
        if (CurN() < 2 || !(nsecs > 0)) {
            D(T::GHC021TA) = GHC021TA_Snap;
        } else {
            // nsecs / 120 is half a step in minutes, the unit of the time constant. The comparison
            // below also falls back to it when the setting is NaN.
            const double halfStep = nsecs * double(1.0f / 120.0f);
            const double tau = GHC021TA_TAU >= halfStep ? GHC021TA_TAU : halfStep;
            // The bilinear form of a first-order lag, where r is twice the time constant over the
            // step. A time constant of at least half a step keeps r at 1 or more, so a does not go
            // below 0 and the result does not swing. With 60 s steps and 2 minutes, r = 4 and a =
            // 0.6: the new value is 0.4 * snapshot + 0.6 * element.
            const double r = tau * 120 / nsecs;
            const double a = (r - 1) / (r + 1);
            D(T::GHC021TA) = (1 - a) * GHC021TA_Snap + a * D(T::GHC021TA);
        }
        ModelReInit = 0;
        NetworkReInit = 0;
    }

    // Comes last, so the saved copy holds the filtered GHC021TA and everything else this call
    // computed; a later restore starts from exactly this state.
    if (F & SubrPhase::Save)
        SaveState();
}
