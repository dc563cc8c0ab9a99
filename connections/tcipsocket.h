// The socket base of the TCP/IP link objects (MasterTcip, its TcipPeer
// connections, RemoteTcip) and the framing every link message uses: an
// 18-character header ("37519", a blank, the total length right-aligned in
// 7 characters, a blank, the four-letter kind) followed by the payload, text
// ended by one NUL that counts in the length.
//
// Sockets are non-blocking and polled from the step. Send hands a message
// to the socket in chunks with a few short retries and keeps what the socket
// did not take as a pending tail, pushed out first by the next Send; a
// message that finds a tail still pending is lost and counted. Receive reads
// at most one message, in pieces across as many calls as the network needs,
// and hands a complete one to the receiver's action for its kind and the
// socket's role (tcipreceive.cpp).
#pragma once

#include "netsocket.h"
#include "tciplink.h"

#include <memory>
#include <string>

// Roles of a link socket: sub-kind bits of its kind word. A master-side
// connection takes its role from the log-on (a remote display logs on with
// 256, a peer engine with 1024: the same bits); a RemoteTcip carries its
// own.
namespace TcipRole {
constexpr KindWord MasterDisplay = 0x100; // master side of a remote display
constexpr KindWord RemoteDisplay = 0x200; // a RemoteTcip acting as a remote display
constexpr KindWord MasterEngine = 0x400;  // master side of a peer engine
constexpr KindWord RemoteEngine = 0x800;  // a RemoteTcip acting as a peer engine
constexpr KindWord Mask = 0xf00;
} // namespace TcipRole

// Identity byte of every link object.
constexpr KindWord TcipIdentity = 6;
// The magic number at the start of every header.
constexpr int TcipMagic = 37519;

// Results of TcipSocket::Receive.
namespace TcipRecv {
constexpr int Closed = -1;  // the connection is closed or failed
constexpr int Nothing = 0;  // nothing complete yet
constexpr int Bytes = 1;    // bytes of a message arrived
constexpr int StepDone = 25; // a message that ends this step's reading was handled
} // namespace TcipRecv

class TcipSocket : public TcipLink {
public:
    TcipSocket();
    ~TcipSocket() override;

    // Frames and sends one message (see TcipLink::Send). Returns 1 when the
    // message was handed to the socket (also when part of it is pending),
    // else 0.
    int Send(const char* kind, char* buffer, int len) override;
    // Hands the bytes from SendPos to SendLen of the current message to the
    // socket.
    void SendRaw();
    // Reads at most one message and handles it; TcipRecv results.
    int Receive();
    // Reads messages while each call gives a positive result, within a
    // budget of 25 from which every result is taken (so after a message
    // that ends the step at most one more call is made); returns the last
    // result.
    int ReadMessages();
    // Closes the socket, drops every buffer and sets every field back to
    // its start; safe on a closed socket.
    void Close();
    // Takes over a connected socket (made non-blocking here).
    void Attach(NetSocket s);

    // The socket's role (TcipRole bits of the kind word).
    KindWord Role() const { return kind & TcipRole::Mask; }

    char HeaderBuf[TcipHeaderSize] = {};
    NetSocket Sock = NoSocket;
    const char* SendStart = nullptr;       // the message being sent
    std::unique_ptr<char[]> PendingTail;   // what the socket did not take yet
    int SendLen = 0;                       // bytes of the message being sent; 0: nothing pending
    int SendPos = 0;                       // bytes of it handed to the socket
    std::unique_ptr<char[]> RecvBuf;       // the message being received, header included, NUL-ended
    int RecvLen = 0;                       // total length its header announced
    int RecvGot = 0;                       // bytes of it received so far
    int LostCount = 0;                     // messages lost in a row to a pending one

protected:
    // The receiver's action for a complete message (msg: header and
    // payload, len bytes, with a NUL after them); returns Bytes or
    // StepDone. The socket may be closed by the time it returns.
    int Dispatch(char* msg, int len);

private:
    // Header phase and payload phase of Receive.
    int ReceiveHeader(int& last);
    bool HeaderFields(int& magic, int& length, std::string& kindWord) const;
    int RefuseHeader(int magic, bool parsed);
};

// Switches a socket to non-blocking mode; whether the last socket error
// says the call would block.
bool TcipSetNonBlocking(NetSocket s);
bool TcipWouldBlock();

// Appends the reason of the last socket error to the message being posted:
// "Unavailable host/address " and text, "Network down.", "Connection timed
// out.", "Unavailable port " and number, or "Error " and the error number.
void TcipErrorText(const char* text, int number);

// A link trace line goes to the log file: "DebugOn=" bit value 8 of the
// current system.
bool TcipTraceOn();
// A payload as a trace line may show it: the configuration data of "INIT"
// (which carry the passwords) only by their length, and the value after any
// password keyword ("...Pwd=") masked.
std::string TcipTraceText(const char* kind, const char* payload, int len);
