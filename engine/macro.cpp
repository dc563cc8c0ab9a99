#include "macro.h"

#include "cnfg.h"
#include "logfile.h"
#include "parm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
node* Retired = nullptr;    // replaced macros that are still being expanded
long long Expanded = 0;     // characters expanded in the file being read

Macro* AsMacro(node* n)
{
    return dynamic_cast<Macro*>(n);
}

// Whether m or one of its arguments is being expanded.
bool InUse(const Macro* m)
{
    for (Macro* s = MacroStack; s; s = s->prevStack)
        if (s == m || s->parent == m)
            return true;
    return false;
}

bool SameName(const node* a, const node* b)
{
    const char* x = a->RawName();
    const char* y = b->RawName();
    return x && y && std::strcmp(x, y) == 0;
}
} // namespace

Macro::Macro(const char* text, bool isArgument)
    : CnfgClass(text)
    , argument(isArgument)
{
}

Macro::~Macro() = default;

int Macro::Keywords()
{
    DefKeyword(this);
    ParmCstr(ParmUse::ReadOnly, 0, 0, "Text=", &body);
    return 0;
}

node* Macro::DefineArgs(node* obj)
{
    if (!obj || !Macros || obj->Parent() != Macros)
        return obj;
    Macro* m = AsMacro(obj);
    if (!m)
        return obj;
    const std::string full = m->RawName() ? m->RawName() : "";
    const size_t paren = full.find('(');
    std::string name = full.substr(0, paren);
    if (name.size() > size_t(MaxNameLength)) {
        name.resize(MaxNameLength);
        LogPrintf("** Macro name longer than %d characters, cut to %s **\n", MaxNameLength, name.c_str());
    }
    m->SetName(name.c_str());
    if (paren != std::string::npos) {
        std::string arg;
        for (size_t i = paren + 1; i <= full.size(); ++i) {
            const char c = i < full.size() ? full[i] : ',';
            if (c == ',' || c == ')') {
                if (!arg.empty())
                    m->Append(new Macro(arg.c_str(), true));
                arg.clear();
            } else {
                arg.push_back(c);
            }
        }
    }
    // The latest definition wins. An older one that is being expanded is
    // kept aside until the file is read, so its expansion can finish.
    for (node* c = Macros->First(); c;) {
        node* after = c->Next();
        if (c != m && SameName(c, m)) {
            Macro* old = AsMacro(c);
            if (old && InUse(old)) {
                old->Untie();
                Retired->Append(old);
            } else {
                delete c;
            }
        }
        c = after;
    }
    return obj;
}

void Macro::Call(const char* call)
{
    const char* text = call[0] == '#' ? call + 1 : call;
    const char* paren = std::strchr(text, '(');
    std::string name(text, paren ? size_t(paren - text) : std::strlen(text));
    if (name.size() > size_t(MaxNameLength))
        name.resize(MaxNameLength); // definitions are cut the same way

    // Arguments of the innermost expansion first, then the file's macros
    // ("~" would name the list or the running macro itself).
    Macro* m = nullptr;
    if (name != "~") {
        if (MacroStack)
            m = AsMacro(MacroStack->Child(name.c_str()));
        if (!m && Macros)
            m = AsMacro(Macros->Child(name.c_str()));
    }
    if (!m) {
        LogPrintf("** Macro %s not defined **\n", name.c_str());
        return;
    }

    // A macro that is already being expanded (directly or through others)
    // would expand without end, and its arguments are shared by its calls.
    int depth = 0;
    for (Macro* s = MacroStack; s; s = s->prevStack, ++depth) {
        if (s == m || (!m->argument && !s->argument && SameName(s, m))) {
            LogPrintf("** Macro %s called recursively **\n", name.c_str());
            return;
        }
    }
    if (depth >= MaxDepth) {
        LogPrintf("** Macro %s nested deeper than %d calls **\n", name.c_str(), MaxDepth);
        return;
    }

    // The values: the text after "(" split at "," and ")".
    std::vector<std::string> values;
    if (paren) {
        std::string value;
        bool pending = false;
        for (const char* p = paren + 1; *p; ++p) {
            if (*p == ',' || *p == ')') {
                values.push_back(value);
                value.clear();
                pending = false;
            } else {
                value.push_back(*p);
                pending = true;
            }
        }
        if (pending)
            values.push_back(value);
    }
    size_t k = 0;
    for (node* a = m->First(); a; a = a->Next()) {
        Macro* arg = AsMacro(a);
        if (arg && arg->argument)
            arg->body.Set(k < values.size() ? values[k].c_str() : nullptr);
        ++k;
    }

    if (!m->body.IsSet())
        return;
    const size_t size = std::strlen(m->body.Get());
    if (Expanded + (long long)size + 1 > MaxExpandedChars) {
        LogPrintf("** Macro %s not expanded: more than %lld characters expanded **\n", name.c_str(),
                  MaxExpandedChars);
        return;
    }
    Expanded += (long long)size + 1;
    m->prevIn = CnfgIn;
    m->prevStack = MacroStack;
    m->stream = std::make_unique<std::istringstream>(m->body.Get());
    CnfgIn = m->stream.get();
    MacroStack = m;
}

MacroSession::MacroSession()
    : list_(Macros)
    , retired_(Retired)
    , expanded_(Expanded)
{
    Macros = new node("Macros");
    Retired = new node("Macros");
    Expanded = 0;
}

MacroSession::~MacroSession()
{
    while (CnfgEndMacro()) {
    }
    delete Macros;
    delete Retired;
    Macros = list_;
    Retired = retired_;
    Expanded = expanded_;
}
