// The gas-oil rundown network of one plant: the seven side products of
// its distillation units (C-201 KERO and LGO; C-4201 LetKERO, ULGO and
// LAGO; C-1001 LVGO; C-601 VBGO), their lineups to the tanks TK1312,
// TK1317, TK1337, TK1370 and TK1376, the treating sections Sek4800 (with
// the reactors R4851 and R4852), Sek850 and Sek800, and the two rundown
// products RunDown1 and RunDown2. From measured flows, lineups, cut-point
// moves and reactor temperatures it predicts the flow and the qualities of
// every stream (gasoilstream.h, gasoildynamics.h, gasoilmix.h).
//
// The model owns its 135 blocks and every value cell they share: the
// streams' cells are bound to the model's 444 data elements, to a shared
// constant line-up or to other streams' cells, never to anything that
// could go away before the model. The blocks are wired at every
// initialisation; each call then runs one fixed pass over the network.
//
// Files in the working directory: "Tarvo_InitModel.txt" gives the initial
// state when it holds the element count 444 and 444 values (one a line);
// the model variant with DebugCount above 0 writes its state in the same
// layout to "TarvoModelSave_<N>.txt" at a save phase, with enough digits
// to be read back exactly.
#pragma once

#include "gasoildynamics.h"
#include "gasoilmix.h"
#include "gasoilstream.h"
#include "sitemodl.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The data elements, in index order (NetworkDataNames).
struct TarvoData {
    enum : int {
        Nsecs, LetKERO_FLOW, CFFC065, CF065BL1_LUP, CF065BL1_FLOW, CF065BL2_LUP, CF065BL2_FLOW, CF065BL3_LUP,
        CF065BL3_FLOW, CFFC066, CF066BL1_LUP, CF066BL1_FLOW, ULGO_FLOW, CFFC020, CF020BL1_LUP, CF020BL1_FLOW,
        CF020BL2_LUP, CF020BL2_FLOW, CFFC035, CFFC035_LUP, LAGO_FLOW, CF018BL1_LUP, CF018BL1_FLOW,
        CF018BL2_LUP, CF018BL2_FLOW, KERO_FLOW, PSC202F, PS202BL1_LUP, PS202BL1_FLOW, PS202BL2_LUP,
        PS202BL2_FLOW, PS202BL3_LUP, PS202BL3_FLOW, PMFC551, LGO_FLOW, GOF001, GO001BL1_LUP, GO001BL1_FLOW,
        PSFC014, PS014BL1_LUP, PS014BL1_FLOW, PS014BL2_LUP, PS014BL2_FLOW, GHFC010, GH010BL1_LUP,
        GH010BL1_FLOW, GH010BL2_LUP, GH010BL2_FLOW, PS227BL1_LUP, PS227BL1_FLOW, LVGO_FLOW, VPF016C,
        VP016BL1_LUP, VP016BL1_FLOW, VP016BL2_LUP, VP016BL2_FLOW, VP016BL3_LUP, VP016BL3_FLOW, VBGO_FLOW,
        VB638BL1_LUP, VB638BL1_FLOW, GOFC050, GO050BL1_LUP, GO050BL1_FLOW, GO050BL2_LUP, GO050BL2_FLOW,
        GBFC831, GB831BL1_LUP, GB831BL1_FLOW, GB831BL2_LUP, GB831BL2_FLOW, GB831BL3_LUP, GB831BL3_FLOW,
        GBFC818, GB818BL1_LUP, GB818BL1_FLOW, GB818BL2_LUP, GB818BL2_FLOW, GB818BL3_LUP, GB818BL3_FLOW,
        GB818BL4_LUP, GB818BL4_FLOW, GB818BL5_LUP, GB818BL5_FLOW, GBFC810, GB810BL1_LUP, GB810BL1_FLOW,
        GB810BL2_LUP, GB810BL2_FLOW, GHFC002, GH002BL1_LUP, GH002BL1_FLOW, GH002BL1_CASC, GHFC041,
        GH041BL1_LUP, GH041BL1_FLOW, GH041BL1_CASC, GHFC001, GH001BL1_LUP, GH001BL1_FLOW, GH001BL1_CASC,
        C852_LCOUT, GBFC825, GB825BL1_LUP, GB825BL1_FLOW, TK1312_FLOWOUT, TK1337_FLOWOUT, HVN95MV, ULGOIBPMV,
        ULGO95MV, LAGO95MV, FRN95MV, KERO90MV, LGO95MV, LVGO95MV, VBGO95MV, DIFF_LVGO95VBGO95, LetKERO_REC95,
        LetKERO_REC90, LetKERO_REC85, LetKERO_REC80, LetKERO_REC50, LetKERO_CLOUD, LetKERO_DENS, LetKERO_FLASH,
        LetKERO_SULPH, LetKERO_KV40, ULGO_REC95, ULGO_REC90, ULGO_REC85, ULGO_REC80, ULGO_REC50, ULGO_CLOUD,
        ULGO_DENS, ULGO_FLASH, ULGO_SULPH, ULGO_KV40, ULGO_IBP, LAGO_REC95, LAGO_REC90, LAGO_REC85, LAGO_REC80,
        LAGO_REC50, LAGO_CLOUD, LAGO_DENS, LAGO_FLASH, LAGO_SULPH, LAGO_KV40, KERO_REC95, KERO_REC90,
        KERO_REC85, KERO_REC80, KERO_REC50, KERO_CLOUD, KERO_DENS, KERO_FLASH, KERO_SULPH, KERO_KV40,
        LGO_REC95, LGO_REC90, LGO_REC85, LGO_REC80, LGO_REC50, LGO_CLOUD, LGO_DENS, LGO_FLASH, LGO_SULPH,
        LGO_KV40, LVGO_REC95, LVGO_REC90, LVGO_REC85, LVGO_REC80, LVGO_REC50, LVGO_CLOUD, LVGO_DENS,
        LVGO_FLASH, LVGO_SULPH, LVGO_KV40, VBGO_REC95, VBGO_REC90, VBGO_REC85, VBGO_REC80, VBGO_REC50,
        VBGO_CLOUD, VBGO_DENS, VBGO_FLASH, VBGO_SULPH, VBGO_KV40, TK1370_REC95, TK1370_REC90, TK1370_REC85,
        TK1370_REC80, TK1370_REC50, TK1370_CLOUD, TK1370_DENS, TK1370_FLASH, TK1370_SULPH, TK1370_KV40,
        TK1312_REC95, TK1312_REC90, TK1312_REC85, TK1312_REC80, TK1312_REC50, TK1312_CLOUD, TK1312_DENS,
        TK1312_FLASH, TK1312_SULPH, TK1312_KV40, TK1376_REC95, TK1376_REC90, TK1376_REC85, TK1376_REC80,
        TK1376_REC50, TK1376_CLOUD, TK1376_DENS, TK1376_FLASH, TK1376_SULPH, TK1376_KV40, TK1376_IBP,
        TK1317_REC95, TK1317_REC90, TK1317_REC85, TK1317_REC80, TK1317_REC50, TK1317_CLOUD, TK1317_DENS,
        TK1317_FLASH, TK1317_SULPH, TK1317_KV40, TK1337_REC95, TK1337_REC90, TK1337_REC85, TK1337_REC80,
        TK1337_REC50, TK1337_CLOUD, TK1337_DENS, TK1337_FLASH, TK1337_SULPH, TK1337_KV40, GOFC006,
        Feed4800_FLOW, Feed4800_REC95, Feed4800_REC90, Feed4800_REC85, Feed4800_REC80, Feed4800_REC50,
        Feed4800_CLOUD, Feed4800_DENS, Feed4800_FLASH, Feed4800_SULPH, Feed4800_KV40, Feed4800_AROM,
        Feed4800_IBP, GHQ864, GHTI046, GHQ023, ProdR4851_FLOW, ProdR4851_REC95, ProdR4851_REC90,
        ProdR4851_REC85, ProdR4851_REC80, ProdR4851_REC50, ProdR4851_CLOUD, ProdR4851_DENS, ProdR4851_FLASH,
        ProdR4851_SULPH, ProdR4851_AROM, ProdR4851_IBP, FeedR4852_FLOW, BypassR4852_FLOW, MK1PROD,
        ProdR4852_FLOW, ProdR4852_REC95, ProdR4852_REC90, ProdR4852_REC85, ProdR4852_REC80, ProdR4852_REC50,
        ProdR4852_CLOUD, ProdR4852_DENS, ProdR4852_FLASH, ProdR4852_SULPH, ProdR4852_AROM, ProdR4852_IBP,
        Prod4800_FLOW, Prod4800_REC95, Prod4800_REC90, Prod4800_REC85, Prod4800_REC80, Prod4800_REC50,
        Prod4800_CLOUD, Prod4800_DENS, Prod4800_FLASH, Prod4800_SULPH, Prod4800_KV40, Prod4800_AROM,
        Prod4800_IBP, Feed850_FLOW, Feed850_REC95, Feed850_REC90, Feed850_REC85, Feed850_REC80, Feed850_REC50,
        Feed850_CLOUD, Feed850_DENS, Feed850_FLASH, Feed850_SULPH, Feed850_KV40, Prod850_FLOW, Prod850_REC95,
        Prod850_REC90, Prod850_REC85, Prod850_REC80, Prod850_REC50, Prod850_CLOUD, Prod850_DENS, Prod850_FLASH,
        Prod850_SULPH, Prod850_KV40, Feed800_FLOW, Feed800_REC95, Feed800_REC90, Feed800_REC85, Feed800_REC80,
        Feed800_REC50, Feed800_CLOUD, Feed800_DENS, Feed800_FLASH, Feed800_SULPH, Feed800_KV40, Prod800_FLOW,
        Prod800_REC95, Prod800_REC90, Prod800_REC85, Prod800_REC80, Prod800_REC50, Prod800_CLOUD, Prod800_DENS,
        Prod800_FLASH, Prod800_SULPH, Prod800_KV40, RunDown1_FLOW, RunDown1_REC95, RunDown1_REC90,
        RunDown1_REC85, RunDown1_REC80, RunDown1_REC50, RunDown1_CLOUD, RunDown1_DENS, RunDown1_FLASH,
        RunDown1_SULPH, RunDown1_KV40, RunDown1_KV20, RunDown1_GORAT, RunDown2A_FLOW, RunDown2_FLOW,
        RunDown2_REC95, RunDown2_REC90, RunDown2_REC85, RunDown2_REC80, RunDown2_REC50, RunDown2_CLOUD,
        RunDown2_DENS, RunDown2_FLASH, RunDown2_SULPH, RunDown2_AROM, RunDown2_KV40, RunDown2_IBP,
        RunDown2_GORAT, GB825BL1_REC95, GB825BL1_REC90, GB825BL1_REC85, GB825BL1_REC80, GB825BL1_REC50,
        GB825BL1_CLOUD, GB825BL1_DENS, GB825BL1_FLASH, GB825BL1_SULPH, GB825BL1_KV40, GB825BL1_IBP,
        GB825BL1_GORAT, GBGOSUM, GBGOSUMPURE, GOR165, GOTC013, GOR018, GOFC018, GOC173TA, GOC173T, GOC01H3,
        GORC168K, GOC02H3, GOR185, GOFC165, GHTC801, GHR036, GHFC036, GHTC836, GHFC021, GHLC007, GHR851,
        GHF851, GHTC013, GHTC805, GHR804, GHFC804, GHC021TA, GHFC017, GHLC001, GHR638, GHR801, GHF801,
        HVN95MVOK, ULGOIBPMVOK, ULGO95MVOK, LAGO95MVOK, FRN95MVOK, KERO90MVOK, LGO95MVOK, LVGO95MVOK,
        VBGO95MVOK, GOTC013OK, GOFC006OK, GOR018OK, GHTC836OK, GHTC801OK, GHR036OK, GHTC805OK, GHTC013OK,
        GHR804OK, GHFC017OK, GHFC021OK, Feed850_BalFlow, Feed800_BalFlow, GO013DT, GH801DT, GH013DT, GHT856,
        GHR851OK, GHF043, GHF043OK, RD1370_FLOW, RD1370_CLOUD, RD1370_DENS, RD1370_REC95, Count
 };
};
extern const char* const NetworkDataNames[];

// The member blocks in construction order: type and name. The three
// remainder branches (..._Rest) are streams that never get a name.
#define TARVO_BLOCKS(X) \
    X(PropDyn, KERO_FRN95MV) X(PropDyn, KERO_KERO90MV) X(PropDyn, LGO_KERO90MV) X(PropDyn, LGO_LGO95MV) \
    X(PropDyn, LetKERO_HVN95MV) X(PropDyn, LetKERO_ULGOIBPMV) X(PropDyn, ULGO_ULGOIBPMV) \
    X(PropDyn, ULGO_ULGO95MV) X(PropDyn, LAGO_ULGO95MV) X(PropDyn, LAGO_LAGO95MV) X(PropDyn, LVGO_LGO95MV) \
    X(PropDyn, LVGO_LAGO95MV) X(PropDyn, LVGO_LVGO95MV) X(PropDyn, VBGO_VBGO95MV) \
    X(Stream, KERO) X(Stream, LGO) X(Stream, LetKERO) X(Stream, ULGO) X(Stream, LAGO) X(Stream, LVGO) \
    X(Stream, VBGO) \
    X(Split, LetKEROSPLIT) X(Split, ULGOSPLIT) X(Split, KEROSPLIT) X(Split, LGOSPLIT) \
    X(Unnamed, LetKERO_Rest) X(Stream, CF065BL1) X(Stream, CF065BL2) X(Stream, CF065BL3) X(Stream, CF066BL1) \
    X(Unnamed, ULGO_Rest) X(Stream, CF020BL1) X(Stream, CF020BL2) X(Stream, CFFC035) X(Unnamed, KERO_Rest) \
    X(Stream, PMFC551) X(Stream, PS202BL1) X(Stream, PS202BL2) X(Stream, PS202BL3) X(Stream, CF018BL1) \
    X(Stream, CF018BL2) X(Stream, GO001BL1) X(Stream, GH010BL1) X(Stream, GH010BL2) X(Stream, PS014BL1) \
    X(Stream, PS227BL1) X(Stream, PS014BL2) X(Stream, VP016BL1) X(Stream, VP016BL2) X(Stream, VP016BL3) \
    X(Stream, VB638BL1) \
    X(Mix, MixRD1370) \
    X(Stream, RD1370) X(Stream, GO050BL2) X(Stream, GO050BL1) X(Stream, GB831BL1) X(Stream, GB831BL2) \
    X(Stream, GB818BL1) X(Stream, GB818BL2) X(Stream, GB810BL1) X(Stream, GB831BL3) X(Stream, GB818BL3) \
    X(Stream, GB818BL4) X(Stream, GB818BL5) X(Stream, GB810BL2) \
    X(Mix, MixFeed4800) X(Stream, FeedMixSek4800) X(Dyn, DynFeedSek4800) X(Stream, FeedSek4800) \
    X(Dyn, DynProdR4851) X(PropDyn, ProdR4851_GOTC013) X(PropDyn, ProdR4851_GOFC006) \
    X(Siso, GOC173TA_GOTC013) X(Siso, GOC173T_GOTC013) X(Siso, GOC173TA_GOFC006) X(Siso, GO013DT_GOTC013) \
    X(Stream, ProdR4851) X(Stream, FeedR4852) X(Stream, BypassR4852) X(Dyn, DynProdR4852) \
    X(Stream, ProdR4852) X(Mix, MixProd4800) X(Stream, ProdMixSek4800) X(Dyn, DynProdSek4800) \
    X(PropDyn, Prod4800_GOR018) X(Stream, ProdSek4800) \
    X(Mix, MixFeed850) X(Stream, FeedMixSek850) X(Drum, DynFeedSek850) X(Stream, FeedSek850) \
    X(Siso, GHQ864_GHTC801) X(Siso, GHTI046_GHTC801) X(Siso, GHQ864_GHFC021) X(Siso, GHTI046_GHFC021) \
    X(Siso, GH801DT_GHTC801) X(Siso, GHT856_GHTC801) X(Siso, GHT856_GHR851) X(Siso, GHTI046_GHF043) \
    X(PropDyn, Prod850_GHTC801) X(PropDyn, Prod850_GHR036) X(PropDyn, Prod850_GHTC836) \
    X(PropDyn, Prod850_GHFC021) X(PropDyn, Prod850_GHF043) X(Dyn, Sek850) X(Stream, ProdSek850) \
    X(Mix, MixFeed800) X(Stream, FeedMixSek800) X(Drum, DynFeedSek800) X(Stream, FeedSek800) \
    X(Stream, FeedSek800B) X(Siso, GHQ023_GHTC013) X(Siso, GHQ023_GHFC017) X(Siso, GH013DT_GHTC013) \
    X(PropDyn, Prod800_GHTC013) X(PropDyn, Prod800_GHTC805) X(PropDyn, Prod800_GHR804) \
    X(Siso, GHC021TA_GHTC013) X(Siso, GHC021TA_GHFC017) X(Dyn, Sek800) X(Stream, ProdSek800) \
    X(Stream, GH002BL1) X(Stream, GH041BL1) X(Stream, GH001BL1) X(Split, PROD850SPLIT) X(Mix, MixRunDown2) \
    X(Stream, RunDown2Mixed) X(Dyn, DynRunDown2) X(Stream, RunDown2) X(Dyn, DynGB825BL1) X(Stream, GB825BL1) \
    X(Mix, MixRunDown1) X(Stream, RunDown1Mixed) X(Dyn, DynRunDown1) X(Stream, RunDown1) \
    X(Filter, RunDown1Sulphur)

struct TarvoBlock {
#define TARVO_BLOCK_ID(type, id) id,
    enum : int { TARVO_BLOCKS(TARVO_BLOCK_ID) Count };
#undef TARVO_BLOCK_ID
};

class TarvoModl : public SiteModlOf<TarvoModl> {
public:
    static constexpr const char* ModlKeyword = "TarvoModl:";
    static constexpr const char* ProcKeyword = "TarvoProc:";
    // The file of the initial state and the beginning of the save files'
    // names (in the working directory).
    static constexpr const char* InitFileName = "Tarvo_InitModel.txt";
    static constexpr const char* SaveFilePrefix = "TarvoModelSave_";

    TarvoModl();
    ~TarvoModl() override;

    // The 32 double settings by their names.
    double GetDouble(const QString& key, bool* ok) const override;
    // "DebugCount" and "ModelReInit".
    int GetInt(const QString& key, bool* ok) const override;

    // The blocks by their ids (TarvoBlock); null when the id is of another
    // type.
    GasOilStream* Stream(int id) const;
    GasOilMix* Mix(int id) const;
    GasOilSplit* Split(int id) const;
    GasOilPropDyn* PropDyn(int id) const;
    StreamDynamics* Dyn(int id) const;
    Drum* DrumBlock(int id) const;
    SISOMODEL* Siso(int id) const;
    PROPFILTER* Filter(int id) const;
    // The name of block id ("" for the remainder branches).
    static const char* BlockName(int id);

    // Own fields.
    int TarvoCase = 1;   // the default initial state (1 or 2), clamped at initialisation
    int DebugCount = 0;  // save phases that still dump every stream and write the save file
    int ModelReInit = 0; // 1: every block re-initialises at the next update
    double Sek4800_DeltaRec95 = -1.9; // [C] added to the Sek4800 product mix
    double Sek4800_DeltaRec90 = -1.8;
    double Sek4800_DeltaRec85 = -1.6;
    double Sek4800_DeltaRec80 = -1.3;
    double Sek4800_DeltaRec50 = -1.0;
    double Sek4800_DeltaCloud = -0.6;
    double Sek800_DeltaRec95 = -1.9; // [C] added to the Sek800 feed copy
    double Sek800_DeltaRec90 = -1.8;
    double Sek800_DeltaRec85 = -1.6;
    double Sek800_DeltaRec80 = -1.3;
    double Sek800_DeltaRec50 = -1.0;
    double Sek800_DeltaCloud = -0.6;
    double GHC021TA_TAU = 0.0;  // [min] filter of the GHC021TA element
    double GHC021TA_Snap = 0.0; // GHC021TA as the measurement modification left it
    // Update switches handed to the product streams (truncated to ints).
    double ProdR4851_DensUpdate = 1.0;
    double ProdR4851_SulphUpdate = 1.0;
    double ProdSek4800_FlashUpdate = 1.0;
    double ProdSek4800_IbpUpdate = 1.0;
    double ProdSek4800_AromUpdate = 1.0;
    double ProdSek4800_DensUpdate = 1.0;
    double ProdSek4800_SulphUpdate = 1.0;
    double ProdSek850_DensUpdate = 1.0;
    double ProdSek850_SulphUpdate = 1.0;
    double ProdSek850_FlashUpdate = 1.0;
    double ProdSek800_DensUpdate = 1.0;
    double ProdSek800_SulphUpdate = 1.0;
    double ProdSek800_FlashUpdate = 1.0;
    double Prod800_Sulph_RIT_GainA = -0.0625; // Sek800 sulphur gain A * Sulph
    double Prod850_Sulph_RIT_GainA = -0.07;   // Sek850 sulphur gain A + B log10(Sulph)
    double Prod850_Sulph_RIT_GainB = -0.1;
    double RunDown1_GOVekt = 1.0; // kept in the configuration, not computed with
    double RunDown2_GOVekt = 1.0;
    double TK1337_GoVekt = 0.1; // weight of the TK1337 draws in GBGOSUM

    // The blocks by kind in the order of their keywords, of FindBlock and of
    // the stream dump (the remainder branches are in none).
    std::vector<GasOilStream*> StreamList;
    std::vector<GasOilMix*> MixList;
    std::vector<GasOilSplit*> SplitList;
    std::vector<StreamDynamics*> DynList;
    std::vector<Drum*> DrumList;
    std::vector<GasOilPropDyn*> PropDynList;
    std::vector<SISOMODEL*> SisoList;
    std::vector<PROPFILTER*> FilterList;

protected:
    void ModelKeywords() override;
    void Subr(int phase) override;
    // Initialisation: the initial state from the file (true: taken, each
    // element within its range, the others at their defaults or rounded),
    // or the defaults of the case; then the wiring.
    bool LoadInitFile();
    void SetDefaults();

private:
    // The wiring of the blocks to each other, to the data elements and to
    // the constant line-up, in the order of its steps.
    void Wire();
    void WireCutPoints();
    void WireProducts();
    void WireSplits();
    void WireSharedBranches();
    void WireTanks();
    void WireSections();
    void WireMixes();
    void WireDynamics();
    // The data element of that name; null when there is none.
    double* ElementCell(const std::string& name);
    // Binds the standard properties of prefix p (Dens, Cloud, Rec95 ..
    // Rec50, Flash, Sulph and KV40 to p_DENS .. p_KV40), without those
    // omitted (NoKV40, NoSulph).
    enum { NoKV40 = 1, NoSulph = 2 };
    void BindStandard(GasOilStream& s, const std::string& p, int omit = 0);
    // The line-up (an element, or the constant line-up for null) and the
    // flow element (null: the stream's own cell) of stream id.
    void BindLineFlow(int id, const char* lineup, const char* flow);
    // The fixed pass over the network in its steps, and the work of the
    // phases.
    void Pass(int F);
    void SetUpdateSwitches();
    void LineFlows();
    void PassProducts(int F);
    void PassTanks(int F);
    void PassSek4800(int F);
    void PassSek850(int F);
    void PassSek800(int F);
    void PassSek850Draws(int F);
    void PassRunDowns(int F);
    void Summaries();
    void PhaseWork(int F);
    void WriteSaveFile() const;
    void WriteBackHistories();

    // Flow of stream id (its flow cell).
    double Flow(int id) const;
    // The block's operation with the phase word; the blocks' in order.
    void Run(int id, int F);
    void Run(std::initializer_list<int> ids, int F);

    // Every block by id: the blocks on the frame (site) and the junctions.
    // The model holds the junctions and the remainder branches itself; the
    // frame holds the other blocks.
    SiteBlock* site[TarvoBlock::Count] = {};
    GasOilJunction* junction[TarvoBlock::Count] = {};
    std::vector<std::unique_ptr<GasOilJunction>> ownJunctions;
    std::vector<std::unique_ptr<GasOilStream>> remainders;
    // The line-up of the streams that are always lined up; nothing writes it.
    double constLineUp = 1.0;
    std::vector<std::unique_ptr<ModelParam>> descriptors;
};

using TarvoProc = SiteProc<TarvoModl>;
