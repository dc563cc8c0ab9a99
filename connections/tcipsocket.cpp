#include "tcipsocket.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// At most this many bytes go to the socket in one call, and are asked of
// it in one call.
constexpr int SendChunk = 64000;
constexpr int RecvChunk = 65535;
// Bytes read after a bad header for the trace of what followed it.
constexpr int PeekAfterBadHeader = 199;

void Redraw()
{
    if (CurSystem)
        CurSystem->redrawFlag = 1;
}

// The kind of a header: its last four characters, with "?" for a NUL.
struct KindOf {
    explicit KindOf(const char* header)
    {
        for (int i = 0; i < 4; ++i)
            text[i] = header[14 + i] ? header[14 + i] : '?';
        text[4] = 0;
    }
    const char* c_str() const { return text; }
    char text[5];
};

// A kind as a header has it: four characters, blanks for what is missing.
struct KindText {
    explicit KindText(const char* kind)
    {
        for (int i = 0; i < 4 && kind && kind[i]; ++i)
            text[i] = kind[i];
    }
    char text[5] = "    ";
};

// The message last queued from the shared send buffer, framed: a payload
// broadcast to many connections that wait is held once for all of them.
struct QueuedFromBuffer {
    long long number = -1; // TcipMessageNumber when it was framed
    int len = -1;
    char kind[5] = "";
    std::shared_ptr<const std::string> frame;
};
QueuedFromBuffer LastQueued;

std::shared_ptr<const std::string> QueuedFrame(const char* kind, const char* buffer, int len)
{
    const KindText k(kind);
    const bool shared = buffer == TcipSendBuffer;
    if (shared && LastQueued.frame && LastQueued.number == TcipMessageNumber() && LastQueued.len == len &&
        std::memcmp(LastQueued.kind, k.text, 4) == 0)
        return LastQueued.frame;
    char header[TcipHeaderSize + 1];
    std::snprintf(header, sizeof header, "%5d %7d %.4s", TcipMagic, len + TcipHeaderSize, k.text);
    auto framed = std::make_shared<std::string>(header, TcipHeaderSize);
    framed->append(buffer + TcipHeaderSize, size_t(len));
    if (shared) {
        LastQueued.number = TcipMessageNumber();
        LastQueued.len = len;
        std::memcpy(LastQueued.kind, k.text, 5);
        LastQueued.frame = framed;
    }
    return framed;
}

// The pass in which the link works now (one thread: one pass at a time).
struct PassState {
    long long startMs = 0;
    long long number = 0;
    int pausesLeft = TcipPass::PassPauses;
};
PassState Pass;

int PausesOfAPass(bool waitsForPeers)
{
    return waitsForPeers ? TcipPass::PassPausesWaiting : TcipPass::PassPauses;
}

bool WaitsForPeers()
{
    return CurSystem && CurSystem->waitPeers;
}

} // namespace

// ---------------------------------------------------------------------------
// Passes

void TcipBeginPass(bool waitsForPeers)
{
    Pass.startMs = NetClockMs();
    ++Pass.number;
    Pass.pausesLeft = PausesOfAPass(waitsForPeers);
}

long long TcipPassStartMs()
{
    return Pass.startMs;
}

long long TcipPassNumber()
{
    return Pass.number;
}

bool TcipTakePause()
{
    // Outside the scheduler's calls the pauses come back once a pass length
    // has gone by (or the clock was set back).
    const long long now = NetClockMs();
    if (Pass.pausesLeft <= 0 && (now - Pass.startMs >= TcipPass::LengthMs || now < Pass.startMs)) {
        Pass.startMs = now;
        Pass.pausesLeft = PausesOfAPass(WaitsForPeers());
    }
    if (Pass.pausesLeft <= 0)
        return false;
    --Pass.pausesLeft;
    return true;
}

// ---------------------------------------------------------------------------
// Helpers

bool TcipSetNonBlocking(NetSocket s)
{
    return NetSetNonBlocking(s);
}

bool TcipWouldBlock()
{
    return NetWouldBlock();
}

void TcipErrorText(const char* text, int number)
{
    const int error = NetLastError();
    switch (NetErrorClassOf(error)) {
    case NetErrorClass::HostUnavailable:
        PostMsgText("Unavailable host/address ");
        PostMsgText(text);
        break;
    case NetErrorClass::NetworkDown:
        PostMsgText("Network down.");
        break;
    case NetErrorClass::TimedOut:
        PostMsgText("Connection timed out.");
        break;
    case NetErrorClass::Refused:
        PostMsgText("Unavailable port ");
        PostMsgInt(number);
        break;
    default:
        PostMsgText("Error ");
        PostMsgInt(error);
        break;
    }
}

bool TcipTraceOn()
{
    return CurSystem && (CurSystem->DebugOn & 8);
}

std::string TcipTraceText(const char* kind, const char* payload, int len)
{
    if (!payload || len <= 0)
        return std::string();
    if (kind && std::strncmp(kind, "INIT", 4) == 0)
        return "<configuration data, " + std::to_string(len) + " bytes>";
    std::string text(payload, strnlen(payload, size_t(len)));
    // The word after a password keyword is a password.
    for (size_t at = text.find("Pwd="); at != std::string::npos; at = text.find("Pwd=", at)) {
        size_t v = at + 4;
        while (v < text.size() && (text[v] == ' ' || text[v] == '\t'))
            ++v;
        size_t end = v;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n')
            ++end;
        text.replace(v, end - v, "****");
        at = v + 4;
    }
    return text;
}

// ---------------------------------------------------------------------------
// TcipViewStream

TcipViewStream::ViewBuf::ViewBuf(const char* data, std::size_t size)
{
    char* begin = const_cast<char*>(data); // only ever read
    setg(begin, begin, begin + size);
}

TcipViewStream::ViewBuf::pos_type TcipViewStream::ViewBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                                 std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type to = base + off;
    if (to < 0 || to > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
}

TcipViewStream::ViewBuf::pos_type TcipViewStream::ViewBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

TcipViewStream::TcipViewStream(const char* data, std::size_t size) : std::istream(nullptr), buf_(data, size)
{
    rdbuf(&buf_);
}

// ---------------------------------------------------------------------------
// TcipSocket

TcipSide TcipSocket::Side() const
{
    if (Role() & TcipRole::RemoteDisplay)
        return TcipSide::Display;
    if (Role() & TcipRole::RemoteEngine)
        return TcipSide::Engine;
    return TcipSide::None;
}

TcipSocket::TcipSocket()
{
    kind |= TcipIdentity;
}

TcipSocket::~TcipSocket()
{
    Close();
}

void TcipSocket::BeginPass()
{
    TcipBeginPass(WaitsForPeers());
}

std::string TcipSocket::RefuseLength(int, const char*&) const
{
    return std::string();
}

void TcipSocket::LogLost()
{
    LogPrintf("Send message lost ERROR no: %d\n", LostCount);
}

void TcipSocket::Close()
{
    if (Sock != NoSocket && Discard)
        NetAbort(Sock);
    else if (Sock != NoSocket)
        NetClose(Sock);
    Sock = NoSocket;
    Discard = false;
    SendStart = nullptr;
    PendingTail.reset();
    DropQueue();
    SendLen = 0;
    SendPos = 0;
    RecvBuf.reset();
    RecvLen = 0;
    RecvGot = 0;
    holdCountdown = 0.0f;
    LostCount = 0;
    RecvSinceMs = 0;
    MessagesRead = 0;
    Redraw();
}

void TcipSocket::Attach(NetSocket s)
{
    Close();
    Sock = s;
    if (s != NoSocket)
        TcipSetNonBlocking(s);
}

int TcipSocket::Send(const char* kind, char* buffer, int len)
{
    if (Sock == NoSocket)
        return 0;
    const long long total = (long long)len + TcipHeaderSize;
    if (buffer && (len < 0 || total >= TcipMessageLimit)) {
        // A message that does not fit is refused whole: a cut one would
        // reach the peer as a corrupted message.
        PostMsg(1, this, "*** TCP/IP send message OVERFLOW *** ");
        LogPrintf("*** TCP/IP send message OVERFLOW *** Message size = %lld MAX size = %d\n", total,
                  TcipMessageLimit);
        buffer = nullptr;
    }

    // The rest of the previous message goes first, and what waits behind it.
    if (PendingTail && RestMayMove())
        PushWaiting();
    if (!buffer)
        return 0;
    if (SendLen != 0 && Sock != NoSocket && MayQueue(total)) {
        // It waits whole behind the rest, in its turn.
        std::shared_ptr<const std::string> frame = QueuedFrame(kind, buffer, len);
        if (MayHold(*frame)) {
            LostCount = 0;
            HandedBytes += total;
            FrameHeld(*frame, true);
            Queue.push_back(std::move(frame));
            QueuedBytes += total;
            if (TcipTraceOn())
                LogPrintf("%.4s message queued from %s, step= %d\n", KindText(kind).text, Name(), CurN());
            return 1;
        }
    }
    if (SendLen != 0) {
        ++LostCount;
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Sent message lost ERROR no");
        PostMsgInt(LostCount);
        LogLost();
        return 0;
    }

    LostCount = 0;
    HandedBytes += total;
    char header[TcipHeaderSize + 1];
    const KindText kindText(kind);
    const char* k = kindText.text;
    std::snprintf(header, sizeof header, "%5d %7d %.4s", TcipMagic, int(total), k);
    std::memcpy(buffer, header, TcipHeaderSize);
    SendStart = buffer;
    SendPos = 0;
    SendLen = int(total);
    SendRaw();

    if (TcipTraceOn())
        LogPrintf("%.4s message sent from %s, step= %d\n", k, Name(), CurN());
    if (SendPos > 0) {
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Sending message ");
        PostMsgText(k);
        PostMsgInt(SendPos);
        PostMsgText(" of");
        PostMsgInt(SendLen);
        Redraw();
    }
    // A display's own update is answered by its master (SYNC or REJT).
    if (std::strncmp(k, "UPDT", 4) == 0 && (this->kind & TcipRole::RemoteDisplay))
        holdCountdown = std::trunc(holdCountdown + 0.9f) + 1.0f;
    // What the socket did not take is kept, so that the shared buffer is
    // free for the next message.
    if (SendLen != 0 && Sock != NoSocket) {
        const int rest = SendLen - SendPos;
        std::unique_ptr<char[]> tail(new char[size_t(rest)]);
        std::memcpy(tail.get(), SendStart + SendPos, size_t(rest));
        PendingTail = std::move(tail);
        SendLen = rest;
        SendPos = 0;
    }
    SendStart = nullptr;
    return 1;
}

void TcipSocket::PushWaiting()
{
    for (;;) {
        if (PendingTail) {
            SendStart = PendingTail.get();
            SendRaw();
            SendStart = nullptr;
            if (SendLen != 0 || Sock == NoSocket)
                return;
            PendingTail.reset();
        }
        if (Queue.empty())
            return;
        // The next whole message: what the socket does not take of it
        // becomes the rest.
        const std::shared_ptr<const std::string> message = std::move(Queue.front());
        Queue.pop_front();
        const long long size = (long long)message->size();
        QueuedBytes -= size;
        FrameHeld(*message, false);
        SendStart = message->data();
        SendPos = 0;
        SendLen = int(size);
        SendRaw();
        SendStart = nullptr;
        if (Sock == NoSocket)
            return;
        if (SendLen != 0) {
            const int rest = SendLen - SendPos;
            std::unique_ptr<char[]> tail(new char[size_t(rest)]);
            std::memcpy(tail.get(), message->data() + SendPos, size_t(rest));
            PendingTail = std::move(tail);
            SendLen = rest;
            SendPos = 0;
            return;
        }
    }
}

void TcipSocket::DropQueue()
{
    for (const std::shared_ptr<const std::string>& frame : Queue)
        FrameHeld(*frame, false);
    Queue.clear();
    QueuedBytes = 0;
}

void TcipSocket::SendRaw()
{
    if (Sock == NoSocket) {
        SendLen = 0;
        return;
    }
    int retries = WaitsForPeers() ? 25 : 5;
    for (;;) {
        const int remaining = SendLen - SendPos;
        if (remaining <= 0) {
            SendLen = 0;
            return;
        }
        const int n = NetSend(Sock, SendStart + SendPos, std::min(remaining, SendChunk));
        if (n < remaining) {
            if (n > 0) {
                PostMsg(4 | MsgLevel::ReplaceBit, this, "Send incomplete: ");
                PostMsgText("sent ");
                PostMsgInt(n);
                PostMsgText(" of ");
                PostMsgInt(remaining);
            } else {
                PostMsg(4 | MsgLevel::ReplaceBit, this, "Remote socket status: ");
                PostMsgText("Closed");
            }
        }
        if (n > 0) {
            SendPos += n;
            SentBytes += n;
        } else if (n == 0 || TcipWouldBlock()) {
            --retries;
            StuckPass = TcipPassNumber();
            if (TcipTraceOn()) {
                LogPrintf("Send failed: %s , retries left= %d\n", CurSystem->TimeText(1), retries);
                LogPrintf("Error code is: %d\n", NetLastError());
            }
            PostMsg(4 | MsgLevel::ReplaceBit, this, "Send failed, retries left: ");
            PostMsgInt(retries);
        } else {
            SendLen = 0;
            if (CurSystem && CurSystem->remoteLink == this) {
                PostMsg(1 | MsgLevel::ReplaceBit, this, "Remote socket error: ");
                PostMsgText("Broken pipe ");
                TcipErrorText(" ", 0);
                PostMsg(4 | MsgLevel::ReplaceBit, this, "Remote socket status: ");
                PostMsgText("Closed");
            } else {
                PostMsg(2, this, "Master socket ");
                PostMsgInt(Sock);
                PostMsgText(" closed due to: Broken pipe ");
                TcipErrorText(" ", 0);
            }
            Close();
            return;
        }
        if (SendPos >= SendLen) {
            SendLen = 0;
            return;
        }
        // The pauses of all sockets in a pass are few: a peer that does not
        // read keeps its rest pending instead of holding the pass.
        if (!TcipTakePause())
            return;
        NetSleep(1);
        if (retries <= 0)
            return;
    }
}

// ---------------------------------------------------------------------------
// Receiving

int TcipSocket::ReadMessages(TcipReadAllowance* allowance)
{
    int budget = 25;
    int result = TcipRecv::Nothing;
    ReadCut = false;
    ReadCalls = 0;
    for (;;) {
        if (allowance && (allowance->calls <= 0 || NetClockMs() >= allowance->untilMs)) {
            ReadCut = true;
            break;
        }
        result = Receive();
        ++ReadCalls;
        // A call that finds nothing costs next to nothing: only what came
        // counts.
        if (allowance && result > 0)
            --allowance->calls;
        if (result <= 0 || (budget -= result) <= 0)
            break;
    }
    MoreWaiting = ReadCut || result > 0;
    return result;
}

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer (blanks before it, an optional sign) from
// text[at..end) as a stream would; false when there is none or it does not
// fit an int.
bool ReadInt(const char* text, int& at, int end, int& value)
{
    while (at < end && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long v = 0;
    int digits = 0;
    for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        v = v * 10 + (text[at] - '0');
        if (v > (long long)INT_MAX + 1)
            return false;
    }
    if (digits == 0)
        return false;
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = int(v);
    return true;
}

} // namespace

// The header as text: an integer (the magic), an integer (the length) and a
// word (the kind), read in place.
bool TcipSocket::HeaderFields(int& magic, int& length) const
{
    magic = 0;
    length = 0;
    int at = 0;
    if (!ReadInt(HeaderBuf, at, TcipHeaderSize, magic)) {
        magic = 0;
        return false;
    }
    if (!ReadInt(HeaderBuf, at, TcipHeaderSize, length)) {
        length = 0;
        return false;
    }
    while (at < TcipHeaderSize && IsSpace(HeaderBuf[at]))
        ++at;
    return at < TcipHeaderSize;
}

int TcipSocket::RefuseHeader(int magic, bool parsed)
{
    Refusal = "wrong start on message";
    RefusalKind = "wrong start";
    if (!OwnerLogsRefusals())
        LogPrintf("Wrong start on message. Connection shut down!\n");
    if (TcipTraceOn()) {
        LogPrintf(" bgmsg = %d headr = %d  peek = %.18s\n", magic, parsed ? 1 : 0, HeaderBuf);
        // What followed is counted, not shown: it may be part of a
        // configuration with its passwords.
        char peek[PeekAfterBadHeader];
        const int n = NetRecv(Sock, peek, sizeof peek);
        LogPrintf("TestBfr = %d bytes\n", n > 0 ? n : 0);
    }
    return TcipRecv::Closed;
}

int TcipSocket::Receive()
{
    if (Sock == NoSocket)
        return TcipRecv::Closed;

    int last = 0; // result of the last receive call
    Refusal.clear();
    RefusalKind = "";
    if (RecvGot < TcipHeaderSize) {
        last = NetRecv(Sock, HeaderBuf + RecvGot, TcipHeaderSize - RecvGot);
        if (last > 0) {
            if (RecvGot == 0)
                RecvSinceMs = NetClockMs();
            RecvGot += last;
        }
        if (RecvGot < TcipHeaderSize)
            return (last == 0 || (last < 0 && !TcipWouldBlock())) ? TcipRecv::Closed : TcipRecv::Nothing;
    }
    if (RecvGot == TcipHeaderSize) {
        int magic = 0;
        int length = 0;
        const bool parsed = HeaderFields(magic, length);
        if (magic != TcipMagic || length < TcipHeaderSize)
            return RefuseHeader(magic, parsed);
        if (length < TcipMessageLimit && RecvLen == 0) {
            // Asked once per message: a message the socket does not take
            // now is not waited for (nor its buffer allocated).
            Refusal = RefuseLength(length, RefusalKind);
            if (!Refusal.empty())
                return TcipRecv::Closed;
        }
        if (length >= TcipMessageLimit) {
            // No message this program sends is that long: the announced
            // length is not allocated.
            PostMsg(1, this, "*** TCP/IP recv message OVERFLOW *** ");
            Refusal = "a message of " + std::to_string(length) + " bytes announced, more than any message";
            RefusalKind = "overflow";
            if (!OwnerLogsRefusals())
                LogPrintf("*** TCP/IP recv message OVERFLOW *** Message size = %d MAX size = %d\n", length,
                          TcipMessageLimit);
            return TcipRecv::Closed;
        }
        RecvLen = length;
        if (!RecvBuf) {
            RecvBuf.reset(new char[size_t(RecvLen) + 1]);
            std::memcpy(RecvBuf.get(), HeaderBuf, TcipHeaderSize);
            RecvBuf[size_t(RecvLen)] = 0;
        }
        if (RecvLen > RecvGot) {
            last = NetRecv(Sock, RecvBuf.get() + RecvGot, std::min(RecvLen - RecvGot, RecvChunk));
            if (last > 0)
                RecvGot += last;
        }
    } else {
        last = NetRecv(Sock, RecvBuf.get() + RecvGot, std::min(RecvLen - RecvGot, RecvChunk));
        if (last > 0)
            RecvGot += last;
        if (TcipTraceOn())
            LogPrintf("RecvPtr2 %d %d\n", RecvGot, RecvLen);
    }

    int result;
    if (last == 0) {
        result = TcipRecv::Closed;
    } else if (last < 0) {
        // A failure other than an empty socket closes; it would otherwise
        // repeat on every later call.
        result = TcipWouldBlock() ? TcipRecv::Nothing : TcipRecv::Closed;
    } else {
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Reading message ");
        PostMsgText(KindOf(HeaderBuf).c_str());
        PostMsgInt(RecvGot);
        PostMsgText(" of");
        PostMsgInt(RecvLen);
        Redraw();
        result = TcipRecv::Bytes;
    }
    if (result == TcipRecv::Closed)
        return result;

    if (RecvLen >= TcipHeaderSize && RecvGot >= RecvLen) {
        // The message leaves the socket before it is handled, so that
        // whatever the handling does to the socket (an answer whose send
        // fails closes it) leaves it intact.
        std::unique_ptr<char[]> msg = std::move(RecvBuf);
        const int len = RecvLen;
        RecvLen = 0;
        RecvGot = 0;
        ++MessagesRead;
        if (TcipTraceOn()) {
            const KindOf kindWord(msg.get());
            LogPrintf("testbfr = %.18s%s\n", msg.get(),
                      TcipTraceText(kindWord.c_str(), msg.get() + TcipHeaderSize, len - TcipHeaderSize).c_str());
        }
        result = Dispatch(msg.get(), len);
    }
    return result;
}
