/*
 * Carries the common part of the site models: storage for the data array, the blocks and the
 * title. Keywords and phase calls that arrive from the base are passed on to the derived model's
 * hooks and to the blocks in the order they were taken in. The saved copy has the size of the data
 * array, so state can be put back as a whole before a phase is repeated.
 */
#include "sitemodl.h"

#include "globals.h"
#include "logfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The routine slot of a site model: it keeps the base from choosing a
// routine by the object's name and absorbs the release call; the work is
// done by the model's compute.
void SitePlaceholder(double**, double**, int) {}

} // namespace

SiteModl::SiteModl(KindWord kindWord, const char* const* names, int count, const char* titleText)
    : title(titleText ? titleText : "")
{
    kind = kindWord;
    Names = names;
    State = new double[size_t(count)]();
    Saved = new double[size_t(count)]();
    IntData = new int[size_t(count)]();
    StateSize = IntSize = count;
    Routine = &SitePlaceholder;
    ParamSet::SetOwner(this);
}

SiteModl::~SiteModl()
{
    blocks.clear();
}

void SiteModl::TakeBlock(std::unique_ptr<SiteBlock> block, const std::string& blockName)
{
    block->SetBlockName(blockName);
    block->SetOwner(this);
    childNames << QString::fromLatin1(blockName.c_str());
    blocks.push_back(std::move(block));
}

SiteBlock* SiteModl::Block(int k) const
{
    return k >= 0 && k < BlockCount() ? blocks[size_t(k)].get() : nullptr;
}

SiteBlock* SiteModl::FindSiteBlock(const std::string& blockName) const
{
    for (const auto& b : blocks)
        if (b->Name() == blockName)
            return b.get();
    return nullptr;
}

QString SiteModl::Title() const
{
    return QString::fromLatin1(title.c_str());
}

ParamSet* SiteModl::FindBlock(const QString& blockName)
{
    // Without the empty test a model with no title would answer to an empty block name.
    if (!title.empty() && blockName == Title())
        return this;
    return FindSiteBlock(blockName.toLatin1().toStdString());
}

int SiteModl::Keywords()
{
    Header(this);
    cell::Keywords();
    ModelKeywords();
    for (const auto& b : blocks)
        b->DeclareKeywords(this);
    return 0;
}

void SiteModl::CallSubr(int flags)
{
    // A word with the release bit is dropped whole, even if other bits are set.
    if (flags & SubrPhase::Release)
        return;
    Subr(flags);
}

void SiteModl::RestoreState()
{
    std::memcpy(State, Saved, sizeof(double) * size_t(StateSize));
}

void SiteModl::SaveState()
{
    std::memcpy(Saved, State, sizeof(double) * size_t(StateSize));
}

void SiteModl::LogLine(const char* fmt, ...) const
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring call uses up args, so the writing call needs a copy of its own.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    // n leaves out the end mark, hence n + 1; it lands on the string's own terminator.
    if (n > 0)
        std::vsnprintf(&text[0], size_t(n) + 1, fmt, again);
    va_end(again);
    LogPrintf("%d: %s\n", CurN(), text.c_str());
}
