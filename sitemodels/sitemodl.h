// The frame of the site models: subroutine models of particular plants
// whose compute is compiled code of their own.
//
// A site model is a SubrModl (its data array, saved copy and link table of
// n named data elements, element 0 the step length "Nsecs") with its
// ParamSet part as the view the GUI's generic model editor uses. Each class
// is offered twice in the configuration language:
//
//   "XxxModl:"  in the current application's "Modls": the application's
//               model, called with 0x801 at initialisation, 0xC30 in the
//               history pass and 0x30 in each prediction pass;
//   "XxxProc:"  in the root's "Procs": the same model simulating the plant,
//               called with 1 at initialisation, and with 0x80 and 0x40 in
//               every step.
//
// A class derives from SiteModlOf<itself> and gives its two keywords,
// its element names and its compute:
//
//   class TankModl : public SiteModlOf<TankModl> {
//   public:
//       static constexpr const char* ModlKeyword = "TankModl:";
//       static constexpr const char* ProcKeyword = "TankProc:";
//       TankModl() : SiteModlOf(0x500230, TankNames, 4, "Tank model") {}
//   protected:
//       void Subr(int phase) override;   // SubrPhase bits
//   };
//   using TankProc = SiteProc<TankModl>;
//   SiteClass<TankModl>::Register();     // both keywords
//
// Blocks (siteblocks.h) are owned by the model: AddBlock names them, makes
// the model their owner (a change made through a block's descriptors
// becomes the member update "<block>-><key>= value" of the model) and lists
// them as sub-blocks; their keywords follow the model's own in its keyword
// table. The model binds their cells to its elements or its members.
#pragma once

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"
#include "siteblocks.h"
#include "subrmodl.h"
#include "xvr.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Header flags of every site model class (header in keyword dumps and in
// positional state).
constexpr int SiteHeaderFlags = 7;

class SiteModl : public SubrModl {
public:
    ~SiteModl() override;

    // The header, "Text1=" and "Text2=", the model's own parameters
    // (ModelKeywords), then every block's keywords in block order.
    int Keywords() override;

    // ParamSet part: the model's title; FindBlock gives the model's own
    // parameter set for its title and the block of that name for a block
    // name, none for anything else.
    QString Title() const override;
    ParamSet* FindBlock(const QString& name) override;

    int BlockCount() const { return int(blocks.size()); }
    // Block k in construction order; none for k out of range.
    SiteBlock* Block(int k) const;
    SiteBlock* FindSiteBlock(const std::string& name) const;

    // True for the process twin (family of the process connections).
    bool IsProcess() const { return (kind & Kind::FamilyMask) == Kind::ProcessConnection; }
    // The variable a SubrXvr link bound to element i; none when unbound.
    Xvr* LinkedXvr(int i) const { return IntRef(i); }
    // Element count.
    int Size() const { return StateSize; }

protected:
    // Allocates the data array, its saved copy and the link table of count
    // elements (zeroed), sets the name table (count names and an empty
    // one), the placeholder routine (so that the base never picks a
    // routine by name and its release call does nothing), the kind word,
    // and makes the model the owner of its own parameter set.
    SiteModl(KindWord kind, const char* const* names, int count, const char* title);

    // The class header (CnfgHeader) of the object's class.
    virtual node* Header(node* obj) = 0;
    // The model's own parameters, declared after the cell keywords.
    virtual void ModelKeywords() {}
    // The compute: one call per phase word the base passes (SubrPhase).
    virtual void Subr(int phase) = 0;

    // Takes a block into the model: named, owned, listed as a sub-block.
    template <class B>
    B* AddBlock(const std::string& blockName)
    {
        auto block = std::make_unique<B>();
        B* raw = block.get();
        TakeBlock(std::move(block), blockName);
        return raw;
    }

    // Takes in a block made before, for a model whose blocks are made in
    // one order and listed in another.
    void AdoptBlock(std::unique_ptr<SiteBlock> block, const std::string& blockName)
    {
        TakeBlock(std::move(block), blockName);
    }

    // Element i of the data array and of its saved copy.
    double& D(int i) { return State[i]; }
    // State := saved copy, saved copy := State (the whole array).
    void RestoreState();
    void SaveState();

    // A log line "N: " followed by the formatted text (site-model messages
    // begin with the step number).
    void LogLine(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

private:
    // Every phase but the release goes to Subr.
    void CallSubr(int flags) final;
    void TakeBlock(std::unique_ptr<SiteBlock> block, const std::string& blockName);

    std::vector<std::unique_ptr<SiteBlock>> blocks;
    std::string title;
};

// Registration of the two keywords of a site model class M, which defines
// ModlKeyword and ProcKeyword.
template <class M>
class SiteProc;

template <class M>
struct SiteClass {
    static node* ModlHeader(node* obj)
    {
        return CnfgHeader(obj, SiteHeaderFlags, M::ModlKeyword, CurApplList(&BaseAppl::Modls), &CreateModl);
    }
    static node* ProcHeader(node* obj)
    {
        return CnfgHeader(obj, SiteHeaderFlags, M::ProcKeyword, CurSystem ? CurSystem->procs : nullptr,
                          &CreateProc);
    }
    static node* CreateModl() { return new M; }
    static node* CreateProc() { return new SiteProc<M>; }
    static void Register()
    {
        static CnfgRegistrar modl(&ModlHeader);
        static CnfgRegistrar proc(&ProcHeader);
    }
};

// The model class M's base: its header is the model keyword.
template <class M>
class SiteModlOf : public SiteModl {
protected:
    using SiteModl::SiteModl;
    node* Header(node* obj) override { return SiteClass<M>::ModlHeader(obj); }
};

// The process twin of a site model class: the same model and keyword table
// under the process keyword, with the kind word of a process connection
// (family 4, the subroutine sub-kind, the model's identity).
template <class M>
class SiteProc final : public M {
public:
    SiteProc() { this->kind = Kind::ProcessConnection | 0x200 | (this->kind & Kind::IdentityMask); }

protected:
    node* Header(node* obj) override { return SiteClass<M>::ProcHeader(obj); }
};
