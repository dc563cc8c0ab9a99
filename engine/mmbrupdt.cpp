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

namespace {

// Makes a system current for the lifetime of the scope.
class CurrentSystem {
public:
    explicit CurrentSystem(Appl* root) : saved_(CurSystem) { CurSystem = root; }
    ~CurrentSystem() { CurSystem = saved_; }
    CurrentSystem(const CurrentSystem&) = delete;
    CurrentSystem& operator=(const CurrentSystem&) = delete;

private:
    Appl* saved_;
};

void PostError(Appl* root, const char* what)
{
    PostMsg(3 | MsgLevel::ReplaceBit, root, "ERROR for MmbrUpdt: ");
    PostMsgText(what);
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
    } else if (CnfgTextWritable(command.c_str())) {
        *out << "   Event: " << root->Name() << " N= " << root->N << " Cmd= ";
        CnfgPutText(*out, command.c_str(), "Cmd=");
        *out << '\n';
    } else {
        // A text value that holds double quotes is itself written between
        // single quotes, and no quoting of the configuration language can
        // carry both inside "Cmd=": the change is kept as a comment, so that
        // a replay never applies a mangled value.
        *out << "   // Event: " << root->Name() << " N= " << root->N << " Cmd= " << command << '\n';
        LogPrintf("** Change %s recorded as a comment only: its text holds quote characters **\n",
                  command.c_str());
    }
    // Each record ends the file again: a log cut inside a record is told.
    *out << Cnfg::ClosingLine << '\n';
    root->CloseChngLog();
}

} // namespace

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
        CnfgMode = Cnfg::UnknownWord;
        return CnfgMode;
    }
    CnfgMode = 0;
    CurrentSystem current(root);

    // Path and keyword-value text: the last "." before the first "=",
    // searched from the second character on; a line that begins with "."
    // and has no other separator has an empty path (the root).
    // Blanks before the line (a link message body begins with one) are no
    // part of the path.
    while (*line == ' ' || *line == '\t')
        ++line;
    const std::string text(line);
    node* target = obj;
    std::string kv = text;
    if (!obj) {
        const size_t eq = text.find('=');
        const std::string head = text.substr(0, eq);
        const size_t sep = head.find_last_of('.');
        if (sep != std::string::npos && sep >= 1) {
            const std::string path = text.substr(0, sep);
            kv = text.substr(sep + 1);
            target = root->Find(path.c_str());
            if (!target) {
                PostError(root, path.c_str());
                CnfgMode = Cnfg::UnknownWord;
                return CnfgMode;
            }
        } else {
            if (!text.empty() && text[0] == '.')
                kv = text.substr(1);
            target = root;
        }
    }

    char keyword[Cnfg::TokenSize] = {0};
    if (flags & MmbrFlag::Apply) {
        std::istringstream in(kv);
        {
            CnfgInputScope scope(&in, CnfgInputScope::KeepOutcome);
            if (CnfgReadWord(CnfgTokenBuf, sizeof CnfgTokenBuf)) {
                // A keyword that holds blanks ("Energi  Pris=") is read whole.
                std::string word = CnfgTokenBuf;
                if (CnfgJoinKeyword(&in, word) && word.size() < sizeof CnfgTokenBuf)
                    std::memcpy(CnfgTokenBuf, word.c_str(), word.size() + 1);
                CnfgMode = Cnfg::ApplyUpdate | ((flags & MmbrFlag::FromLink) ? Cnfg::FromPeer : 0);
                ParmTable.entry[0].access = 0;
                target->Keywords();
            } else {
                CnfgTokenBuf[0] = 0;
                CnfgMode = Cnfg::Unreadable;
            }
        }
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
        PostError(root, keyword);
        return outcome;
    }

    if (flags & (MmbrFlag::ToMaster | MmbrFlag::ToRemotes)) {
        std::ostream& out = TcipBeginMsg();
        out << ' ' << target->Path(root) << '.' << kv << '\0';
        if (flags & MmbrFlag::ToRemotes)
            TcipSendMsg(root->masterLink, "UPDT");
        if (flags & MmbrFlag::ToMaster)
            TcipSendMsg(root->remoteLink, "UPDT");
    }

    PostMsg(4 | MsgLevel::ReplaceBit, root, "Member updated: ");
    PostMsgText(keyword);
    CnfgMode = outcome;
    return outcome;
}
