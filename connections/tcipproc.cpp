/*
 * Feeds the measurements in a master's link message into the current system and runs its
 * applications on them. At initialisation the process connection takes its pace from the link and
 * has its child links bound to their variables. Afterwards each message is left in the root's
 * tcipMessage, and a ReadInputs call parses it, sets the step, stores the values by variable name
 * and then runs the applications as the message kind asks. Binding must come first, since a value
 * reaches a variable only through a bound link.
 */
#include "tcipproc.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mssg.h"
#include "parm.h"
#include "tcipsocket.h"
#include "xvr.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// ---- TcipProc ----

TcipProc::TcipProc()
{
    kind = ProcKind;
}

int TcipProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmEnum(ParmUse::ReadWrite, 0, 0x0e, "CalcHist=", &CalcHist, "ON", 1, "OFF", 0);
    return 0;
}

int TcipProc::Calc(int flags)
{
    Appl* root = CurSystem;
    if (!root)
        return 0;
    if (flags & CalcFlag::Init) {
        // The master's pace is the peer engine's: the system does not wait
        // for peers of its own.
        root->RunOn = 0;
        root->waitPeers = 0;
        if (root->remoteLink)
            root->remoteLink->kind |= TcipRole::RemoteEngine;
        else
            PostMsg(1, this, "MISSING RemoteTcip for TcipProc object");
        Pvr::InitLinks(this, CalcFlag::Init);
    }
    if (flags & CalcFlag::ReadInputs)
        TakeMessage();
    return 0;
}

namespace {

// The next configuration-language token of a message; false at its end.
// A token longer than the buffer is read whole and flagged.
bool NextToken(std::istream& in, std::string& token, bool& tooLong)
{
    char buf[TcipProc::MaxNameLength + 2] = {0};
    const int last = CnfgToken(&in, buf, int(sizeof buf));
    token = buf;
    tooLong = token.size() > size_t(TcipProc::MaxNameLength);
    // An empty token ends the input only together with EOF, so a last word that runs right up to
    // the end is still returned.
    return !(token.empty() && last == EOF) && !in.bad();
}

bool ParseInt(const std::string& text, long long lo, long long hi, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches numbers beyond long long, and *end rejects trailing characters, so "12x" fails
    // instead of giving 12.
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ParseReal(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end)
        return false;
    out = float(v);
    return true;
}

} // namespace

// The outputs are valid only on true: a failure part way can leave the step and the earlier values
// filled in.
bool TcipProc::ParseMessage(const char* text, std::string& kind, int& step, std::vector<Value>& values,
                            std::string& problem)
{
    values.clear();
    TcipViewStream in(text ? text : "", text ? std::strlen(text) : 0);
    long long magic = 0;
    long long length = 0;
    if (!(in >> magic >> length >> kind) || (kind != "TCIP" && kind != "TCiP")) {
        problem = "kind";
        return false;
    }
    std::string token;
    bool tooLong = false;
    long long n = 0;
    if (!NextToken(in, token, tooLong) || !ParseInt(token, INT_MIN, INT_MAX, n)) {
        problem = "step";
        return false;
    }
    step = int(n);
    while (NextToken(in, token, tooLong)) {
        if (token.empty())
            break;
        Value v;
        // The value and status are still read after such a name, which keeps the following triples
        // aligned.
        v.name = tooLong ? std::string() : token; // an over-long name matches nothing
        std::string value, status;
        bool ignored = false;
        long long st = 0;
        // A status may be written signed or unsigned: 4294967295 passes the range check and
        // becomes -1 below, the same bits as a written -1.
        if (!NextToken(in, value, ignored) || !ParseReal(value, v.value) || !NextToken(in, status, ignored) ||
            !ParseInt(status, INT_MIN, UINT_MAX, st)) {
            problem = "value of " + token.substr(0, 64);
            return false;
        }
        v.status = int(static_cast<unsigned int>(st));
        values.push_back(std::move(v));
    }
    return true;
}

void TcipProc::TakeMessage()
{
    Appl* root = CurSystem;
    if (!root->tcipMessage) {
        PostMsg(3, this, "MISSING message for TcipProc");
        return;
    }
    std::string kindWord;
    std::string problem;
    int step = 0;
    std::vector<Value> values;
    if (!ParseMessage(root->tcipMessage, kindWord, step, values, problem)) {
        // A message that cannot be read whole changes nothing.
        PostMsg(1, this, "WRONG message for TcipProc");
        if (problem != "kind") {
            PostMsgText(": ");
            PostMsgText(problem.c_str());
        }
        return;
    }
    // The step is set before the values are stored and the applications run, so both work at the
    // master's step.
    root->N = step;
    for (const Value& v : values) {
        if (v.name.empty())
            continue;
        // The search goes on after a match, so every link naming the variable stores the value;
        // for a name repeated in the message, the last value is stored last.
        for (node* c = First(); c; c = c->Next()) {
            auto* link = dynamic_cast<TcipXvr*>(c);
            Xvr* var = link ? link->Variable() : nullptr;
            if (var && v.name == var->Name()) {
                smpl s;
                s.Set(v.value, v.status);
                var->StoreMeas(s);
            }
        }
    }
    // The two kinds differ only in the case of one letter, so the comparison must stay
    // case-sensitive.
    if (kindWord == "TCIP") {
        root->appls->Calc(CalcFlag::Step);
        root->DataLog();
    } else if (CalcHist) {
        root->appls->Calc(CalcFlag::Step);
    }
}

// ---- TcipXvr ----

TcipXvr::TcipXvr()
{
    kind |= 0x8fff06;
}

int TcipXvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    return 0;
}

Pvr* TcipXvr::Clone()
{
    // The class adds no fields to Pvr, so copying the base part is enough.
    auto* copy = new TcipXvr;
    CopyBaseInto(copy);
    return copy;
}

int TcipXvr::Calc(int flags)
{
    // Links act only at initialisation; later their values are pushed in by TakeMessage.
    if (!(flags & CalcFlag::Init))
        return 0;
    if (!parent || !parent->IsKind(TcipProc::ProcKind)) {
        PostMsg(1, this, "MISSING TcipProc for TcipXvr");
        xvr = nullptr;
        return 0;
    }
    Pvr::Calc(CalcFlag::Init);
    return 0;
}
