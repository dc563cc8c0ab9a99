#include "mmbrupdt.h"

#include "appl.h"
#include "cnfg.h"
#include "cstr.h"
#include "event.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "parm.h"
#include "tciplink.h"

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

// Tells every live watch (MmbrUpdtWatch) of a refusal.
void MmbrUpdtTellWatches(const std::string& reason);

namespace {

void PostError(Appl* root, const char* what)
{
    PostMsg(3 | MsgLevel::ReplaceBit, root, "ERROR for MmbrUpdt: ");
    PostMsgText(what);
}

MmbrUpdtWatch* innermostWatch = nullptr;

// The words the declarations logged while refusing a value: their lines
// without the log's "** " and " **" marks, joined by "; ".
std::string DeclarationWords(const std::string& logged)
{
    std::string words;
    std::istringstream lines(logged);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t from = line.find_first_not_of(" \t*");
        if (from == std::string::npos)
            continue;
        const size_t to = line.find_last_not_of(" \t*\r");
        words += (words.empty() ? "" : "; ") + line.substr(from, to + 1 - from);
    }
    return words;
}

// Why an update was refused when no declaration said it.
std::string FoundReason(int outcome, const std::string& keyword, const std::string& kv, node* target)
{
    const std::string of = std::string(" of ") + NameOf(target);
    if (keyword.empty())
        return "no keyword in \"" + kv + "\"";
    // No declaration matched: the update mode is left as it was set.
    if ((outcome & Cnfg::UnknownWord) || !(outcome & ~(Cnfg::ApplyUpdate | Cnfg::FromPeer)))
        return keyword + " is no parameter" + of;
    if (outcome & Cnfg::NotChangeable)
        return keyword + of + " cannot be changed over the link";
    if (outcome & Cnfg::Unreadable)
        return kv + of + ": value not readable, not changed";
    if (outcome & Cnfg::ChangeTooLarge)
        return keyword + of + ": change larger than MaxChg=, not changed";
    return keyword + of + " refused, not changed";
}

// Whether a line break stands inside single quotes in a keyword-value
// text: the value would keep it, but the change log, whose record is one
// quoted text, would read it back as a blank.
bool BreakInSingleQuotes(const std::string& kv)
{
    bool inDouble = false, inSingle = false;
    for (size_t i = 0; i < kv.size(); ++i) {
        const char c = kv[i];
        if (c == '\'' && !inDouble)
            inSingle = !inSingle;
        else if (c == '"' && !inSingle && inDouble && i + 1 < kv.size() && kv[i + 1] == '"')
            ++i; // a doubled double quote stands for one
        else if (c == '"' && !inSingle)
            inDouble = !inDouble;
        else if (c == '\n' && inSingle)
            return true;
    }
    return false;
}

// Reports a refused update: the declaration's words (already in the log)
// or, without them, the keyword in the messages and the reason found in
// the log; the watches learn the reason.
void Refuse(Appl* root, const std::string& keyword, const std::string& found, const std::string& logged)
{
    std::string reason = DeclarationWords(logged);
    if (reason.empty()) {
        reason = found;
        LogPrintf("** ERROR for MmbrUpdt: %s **\n", reason.c_str());
        PostError(root, keyword.c_str());
    } else {
        PostError(root, reason.c_str());
    }
    MmbrUpdtTellWatches(reason);
}

// Appends one change-log record: an empty line, the time when the system
// does not run simulated, and the change as an event of the system at the
// current step. path is the object's path from the root, kv the applied
// keyword-value text and keyword its keyword.
void LogChange(Appl* root, const std::string& path, const std::string& kv, const char* keyword, bool secret)
{
    std::ostream* out = root->OpenChngLog(false);
    if (!out)
        return;
    *out << '\n';
    if (root->RunOn == 0) {
        root->StampTime();
        *out << "// " << root->TimeText(0) << ":\n";
    }
    const std::string command = path + "." + kv;
    if (secret) {
        // A password or log-on entry: that it changed is recorded, never its
        // text; a replay leaves it as it is.
        *out << "   // Event: " << root->Name() << " N= " << root->N << " " << path << "." << keyword
             << " changed, its value is not recorded\n";
    } else if (command.size() > Event::CmdMax) {
        // An event could not hold it: kept as a comment, so that every
        // event of the change log replays.
        *out << "   // Event: " << root->Name() << " N= " << root->N << " Cmd= " << command << '\n';
        LogPrintf("** Change %s%s recorded as a comment only: longer than %d characters **\n", path.c_str(),
                  ("." + std::string(keyword)).c_str(), int(Event::CmdMax));
    } else {
        // Quoted as the reader reads it back, whatever quotes the value
        // holds itself.
        *out << "   Event: " << root->Name() << " N= " << root->N << " Cmd= ";
        CnfgPutText(*out, command.c_str());
        *out << '\n';
    }
    // Each record ends the file again: a log cut inside a record is told.
    *out << Cnfg::ClosingLine << '\n';
    root->CloseChngLog();
}

// The object a line without one names, from the root: the path before the
// last "." before the first "=", searched from the second character on; a
// line that begins with "." and has no other separator has an empty path
// (the root), as has a line without a path. *kv is what follows the path
// and its ".". A path not found is refused, and nullptr returned.
node* FindTarget(Appl* root, const std::string& text, std::string* kv)
{
    const size_t eq = text.find('=');
    const std::string head = text.substr(0, eq);
    const size_t sep = head.find_last_of('.');
    if (sep != std::string::npos && sep >= 1) {
        const std::string path = text.substr(0, sep);
        *kv = text.substr(sep + 1);
        node* const target = root->Find(path.c_str());
        if (!target)
            Refuse(root, path, path + " not found", std::string());
        return target;
    }
    if (!text.empty() && text[0] == '.')
        *kv = text.substr(1);
    return root;
}

// Applies keyword-value text kv to target through its declarations: the
// keyword read into CnfgTokenBuf, the outcome left in CnfgMode. Returns
// what the declarations logged (why they refused).
std::string Apply(node* target, const std::string& kv, int flags)
{
    std::istringstream in(kv);
    CnfgInputScope scope(&in, CnfgInputScope::KeepOutcome);
    if (!CnfgReadWord(CnfgTokenBuf, sizeof CnfgTokenBuf)) {
        CnfgTokenBuf[0] = 0;
        CnfgMode = Cnfg::Unreadable;
        return std::string();
    }
    // A keyword that holds blanks ("Energi  Pris=") is read whole.
    std::string word = CnfgTokenBuf;
    if (CnfgJoinKeyword(&in, word) && word.size() < sizeof CnfgTokenBuf)
        std::memcpy(CnfgTokenBuf, word.c_str(), word.size() + 1);
    CnfgMode = Cnfg::ApplyUpdate | ((flags & MmbrFlag::FromLink) ? Cnfg::FromPeer : 0);
    ParmTable.entry[0].access = 0;
    LogCapture capture;
    target->Keywords();
    return capture.Text();
}

// Sends an applied (or not to be applied) update of target, keyword-value
// text kv after its path from the root, as "UPDT": to the remote displays
// (ToRemotes) and to the master (ToMaster).
void Forward(Appl* root, node* target, const std::string& kv, int flags)
{
    std::ostream& out = TcipBeginMsg();
    out << ' ' << target->Path(root) << '.' << kv << '\0';
    if (flags & MmbrFlag::ToRemotes)
        TcipSendMsg(root->masterLink, "UPDT");
    if (flags & MmbrFlag::ToMaster)
        TcipSendMsg(root->remoteLink, "UPDT");
}

} // namespace

void MmbrUpdtTellWatches(const std::string& reason)
{
    for (MmbrUpdtWatch* w = innermostWatch; w; w = w->outer_)
        if (!w->refused_) {
            w->refused_ = true;
            w->reason_ = reason;
        }
}

MmbrUpdtWatch::MmbrUpdtWatch() : outer_(innermostWatch)
{
    innermostWatch = this;
}

MmbrUpdtWatch::~MmbrUpdtWatch()
{
    innermostWatch = outer_;
}

void MmbrUpdtRefuse(node* obj, const std::string& reason)
{
    Appl* const root = SystemOf(obj);
    LogScope log;
    LogPrintf("** ERROR for MmbrUpdt: %s **\n", reason.c_str());
    if (root)
        PostError(root, reason.c_str());
    MmbrUpdtTellWatches(reason);
}

Appl* SystemOf(node* obj)
{
    node* top = obj;
    while (top && top->Parent())
        top = top->Parent();
    Appl* root = dynamic_cast<Appl*>(top);
    return root ? root : CurSystem;
}

int MmbrUpdt(const char* line, node* obj, int flags)
{
    Appl* const root = SystemOf(obj);
    if (!line || !root) {
        // No system to apply it to: nothing is changed, and the caller must
        // not take it for applied.
        MmbrUpdtTellWatches("no system to apply the update to");
        CnfgMode = Cnfg::UnknownWord;
        return CnfgMode;
    }
    CnfgMode = 0;
    CurSystemScope current(root);
    LogScope log;

    // Path and keyword-value text (FindTarget). Blanks before the line (a
    // link message body begins with one) are no part of the path.
    while (*line == ' ' || *line == '\t')
        ++line;
    const std::string text(line);
    std::string kv = text;
    node* const target = obj ? obj : FindTarget(root, text, &kv);
    if (!target) {
        CnfgMode = Cnfg::UnknownWord;
        return CnfgMode;
    }

    char keyword[Cnfg::TokenSize] = {0};
    std::string logged; // what the declarations logged (why they refused)
    if ((flags & MmbrFlag::Apply) && BreakInSingleQuotes(kv)) {
        // Every change must replay from the change log as it was made.
        const std::string word = kv.substr(0, kv.find_first_of(" \t\n"));
        Refuse(root, word,
               word + " of " + NameOf(target) +
                   ": a line break inside its quoted text would not replay from the change log, not changed",
               std::string());
        CnfgMode = Cnfg::Unreadable;
        return CnfgMode;
    }
    if (flags & MmbrFlag::Apply) {
        logged = Apply(target, kv, flags);
        CopyCut(keyword, CnfgTokenBuf, sizeof keyword);
        root->redrawFlag = 1;
        const bool secret = (ParmTable.entry[0].access & ParmType::Secret) != 0;
        if (CnfgMode == 0 && root->ChngLogOn == 1 && root->HasChngLog())
            LogChange(root, target->Path(root), kv, keyword, secret);
    } else {
        std::istringstream in(kv);
        in >> std::setw(sizeof keyword) >> keyword;
    }

    const int outcome = CnfgMode;
    if (outcome != 0) {
        Refuse(root, keyword, FoundReason(outcome, keyword, kv, target), logged);
        CnfgMode = outcome;
        return outcome;
    }

    if (flags & (MmbrFlag::ToMaster | MmbrFlag::ToRemotes))
        Forward(root, target, kv, flags);

    PostMsg(4 | MsgLevel::ReplaceBit, root, "Member updated: ");
    PostMsgText(keyword);
    CnfgMode = outcome;
    return outcome;
}
