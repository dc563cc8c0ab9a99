// Process-connection and model bases: the current-model context that the
// headers of variable links read inside them.
#include "basemodl.h"

#include "cnfg.h"
#include "globals.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Records the current model whenever its keywords run.
class ContextProbe : public node {
public:
    int Keywords() override
    {
        seen.push_back(CurModl);
        return 0;
    }
    std::vector<node*> seen;
};

} // namespace

TEST(ModelBases, ConstructionAndTheirSubtreesMakeThemTheCurrentModel)
{
    CurModl = nullptr;
    BaseProc proc;
    EXPECT_EQ(CurModl, &proc);
    EXPECT_EQ(proc.kind & Kind::FamilyMask, Kind::ProcessConnection);
    CtrlModl modl;
    EXPECT_EQ(CurModl, &modl);
    EXPECT_EQ(modl.kind & Kind::FamilyMask, Kind::Model);

    auto* inProc = new ContextProbe;
    auto* inModl = new ContextProbe;
    proc.Append(inProc);
    modl.Append(inModl);
    std::ostringstream out;
    {
        CnfgOutputScope scope(&out, Cnfg::ChangeLogDump);
        // Construction left modl as the current model, so the first probe sees proc only if
        // walking the subtree sets it anew. Running proc again after modl shows that this happens
        // on each walk.
        proc.KeywordsTree();
        modl.KeywordsTree();
        proc.KeywordsTree();
    }
    EXPECT_EQ(inProc->seen, (std::vector<node*>{&proc, &proc}));
    EXPECT_EQ(inModl->seen, (std::vector<node*>{&modl}));
    EXPECT_EQ(modl.Calc(CalcFlag::Step), 0);
    // The walk does not restore the earlier model: the last one walked stays current, and Calc in
    // between has not changed that.
    EXPECT_EQ(CurModl, &proc);
}

TEST(ModelBases, ADeletedModelIsNoLongerTheCurrentOne)
{
    CurModl = nullptr;
    {
        BaseModl modl;
        EXPECT_EQ(CurModl, &modl);
    }
    // The block has ended the model's life; a pointer kept here would refer to a destroyed object.
    EXPECT_EQ(CurModl, nullptr);
}
