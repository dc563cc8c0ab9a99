// Peer-engine inputs over the TCP/IP link. A peer engine is a system that
// runs its own applications on the measurements of a master engine: it
// holds a RemoteTcip (which the TcipProc makes log on as a peer engine) and
// one "TcipProc:" process connection whose "TcipXvr:" links name the
// variables that take their measurement from the master.
//
//   RemoteTcip: link   MasterAddr= "127.0.0.1"  MasterPort= 5000
//   TcipProc: master   CalcHist= OFF
//   TcipXvr: FEED
//   TcipXvr: TEMP
//
// Each "TCIP" (one per master step) and "TCiP" (the stored history at
// log-on) carries the master's step and every variable's measurement as
// {name, value, status}. The connection takes the step over, stores the
// value of every linked variable as its measurement at that step, and then,
// for "TCIP", runs the applications and writes the data-log row; for "TCiP"
// it runs the applications only with "CalcHist=" ON. It writes nothing back.
#pragma once

#include "basemodl.h"
#include "pvr.h"

#include <string>
#include <vector>

class TcipProc : public CnfgClass<TcipProc, BaseProc> {
public:
    static constexpr const char* Keyword = "TcipProc:";

    static constexpr KindWord ProcKind = Kind::ProcessConnection | 0x06;
    // A name in a message longer than this matches no link.
    static constexpr int MaxNameLength = 255;

    TcipProc();
    // 0x1: stops the system waiting for lagging peers, makes the system's
    // RemoteTcip a peer engine and binds the links. 0x80: takes the values
    // of the current link message. Other flags do nothing.
    int Calc(int flags) override;
    int Keywords() override;

    // One value of a "TCIP"/"TCiP" message.
    struct Value {
        std::string name;
        float value = 0.0f;
        int status = 0;
    };
    // Reads a whole message (header and payload text): its kind, step and
    // values. False with the reason when it is not a well-formed "TCIP" or
    // "TCiP"; nothing is taken from such a message.
    static bool ParseMessage(const char* text, std::string& kind, int& step, std::vector<Value>& values,
                             std::string& problem);

    int CalcHist = 0; // "CalcHist=": also run the applications for each history step

private:
    void TakeMessage();
};

class TcipXvr : public CnfgClass<TcipXvr, Pvr> {
public:
    static constexpr const char* Keyword = "TcipXvr:";

    TcipXvr();
    // 0x1: binds the link when it is a TcipProc's child, else posts that
    // the TcipProc is missing and stays unbound.
    int Calc(int flags) override;
    int Keywords() override;
    Pvr* Clone() override;
};
