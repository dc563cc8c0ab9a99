/*
 * Composes outgoing message bodies and makes names received from a master fit for text files. The
 * process has one send buffer: TcipBeginMsg empties it, the caller writes to the returned stream,
 * and TcipSendMsg passes the buffer and its length to a link. Beginning another message discards
 * the body before it, so length, body and log calls must come before the next begin. The name
 * functions are independent of the buffer and work on a string or a whole object tree.
 */
#include "tciplink.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"

#include <climits>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

// A stream buffer over a fixed character array: writing past its end drops
// the text (and fails the stream) instead of growing, and counts what was
// dropped. Its position is the number of characters stored.
class FixedBuf : public std::streambuf {
public:
    FixedBuf(char* data, std::size_t size) : data_(data), size_(size) { Rewind(); }
    void Rewind()
    {
        setp(data_, data_ + size_);
        dropped_ = 0;
    }
    // Counts dropped text as well, so a result above the array size reveals an overflow: 130
    // characters put at once into 100 bytes give 130. Once the stream has failed, later insertions
    // no longer reach the buffer and are not counted.
    long long Written() const { return (long long)(pptr() - pbase()) + dropped_; }

protected:
    // Called when the array is full; returning eof makes the stream fail.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++dropped_;
        return traits_type::eof();
    }
    // Stores the part that fits; the short count returned tells the stream that the write failed.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::streamsize room = epptr() - pptr();
        const std::streamsize fits = n < room ? n : room;
        if (fits > 0) {
            std::memcpy(pptr(), s, std::size_t(fits));
            pbump(int(fits));
        }
        dropped_ += n - fits;
        return fits;
    }
    // Supports just the query behind tellp(); real seeks are refused.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (off == 0 && dir == std::ios_base::cur && (which & std::ios_base::out))
            return pos_type(pptr() - pbase());
        return pos_type(off_type(-1));
    }

private:
    char* data_;
    std::size_t size_;
    long long dropped_ = 0;
};

// The body begins TcipHeaderSize bytes into the buffer, leaving room for the header in front of
// it.
FixedBuf BodyBuf(TcipSendBuffer + TcipHeaderSize, TcipBodySize);
std::ostream BodyStream(&BodyBuf);

} // namespace

char TcipSendBuffer[TcipHeaderSize + TcipBodySize];
std::ostream& TcipSendStream = BodyStream;

node* TcipLink::OwnerList()
{
    return CurSystemList(&Appl::xmsgs);
}

namespace {
long long MessagesBegun = 0;
} // namespace

// Changes whenever a new body is begun; a dump that had to be shortened raises it by two.
long long TcipMessageNumber()
{
    return MessagesBegun;
}

std::ostream& TcipBeginMsg()
{
    ++MessagesBegun;
    BodyBuf.Rewind();
    // An overflow in the message before leaves the stream failed, and without this the new body
    // would stay empty.
    BodyStream.clear();
    return BodyStream;
}

// The callback may run twice, so it must be able to produce the whole body again. True means that
// the short form was used, not that it fits.
bool TcipPutDump(const std::function<void(std::ostream&)>& put)
{
    put(TcipBeginMsg());
    if ((long long)TcipMsgLength() + TcipHeaderSize < TcipMessageLimit)
        return false;
    // The values a display only shows already go with 5 digits; the
    // settings going whole as well is what made it too long. With 5
    // digits for them too the display gets the system as it always did.
    struct Short {
        // The destructor resets the flag even if the callback throws, so later messages are not
        // shortened too.
        Short() { ParmLinkShort = true; }
        ~Short() { ParmLinkShort = false; }
    } shortText;
    put(TcipBeginMsg());
    return true;
}

void TcipLogShortDump(const char* kind)
{
    LogPrintf("%.4s message too long with settings whole (MAX size = %d): written with 5 significant digits for "
              "every real, Message size = %lld\n",
              kind, TcipMessageLimit, (long long)TcipMsgLength() + TcipHeaderSize);
}

int TcipMsgLength()
{
    const long long n = BodyBuf.Written();
    // The cap leaves room for the header, so a caller can add TcipHeaderSize without overflowing
    // an int.
    constexpr long long most = INT_MAX - TcipHeaderSize;
    return n > most ? int(most) : int(n);
}

const char* TcipMsgBody()
{
    return TcipSendBuffer + TcipHeaderSize;
}

int TcipSendMsg(TcipLink* link, const char* kind)
{
    return link ? link->Send(kind, TcipSendBuffer, TcipMsgLength()) : 0;
}

void TcipPutModl(std::ostream& out, node* element)
{
    if (!element)
        return;
    out << ' ' << element->Name() << '\n';
    {
        // The inner block ends the output scope before the closing NUL is written.
        CnfgOutputScope scope(&out, Cnfg::WriteObject);
        element->Keywords();
    }
    out << '\0';
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(const std::string& text, size_t at)
{
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off by
    // the end of the text counts as malformed.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(at);
    const auto tail = [&](size_t i) { return (byte(i) & 0xc0u) == 0x80u; };
    if (c < 0x80)
        return 1;
    if (c >= 0xc2 && c <= 0xdf)
        return tail(at + 1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        const unsigned c1 = byte(at + 1);
        if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 > 0x9f)) // overlong, surrogate
            return 0;
        return tail(at + 1) && tail(at + 2) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        const unsigned c1 = byte(at + 1);
        if ((c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 > 0x8f)) // overlong, beyond U+10FFFF
            return 0;
        return tail(at + 1) && tail(at + 2) && tail(at + 3) ? 4 : 0;
    }
    // Reached by stray continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 and above.
    return 0;
}

void EscapeInto(std::string& out, unsigned char c)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 0xf];
}

void EscapeTree(node* n, int& renamed)
{
    // Renames positional objects alone but descends into every child, as such objects may lie
    // below others.
    for (node* c = n->First(); c; c = c->Next()) {
        if ((c->kind & Kind::Positional) && c->RawName()) {
            const std::string raw = c->RawName();
            const std::string safe = TcipFileSafeName(raw);
            if (safe != raw) {
                c->SetName(safe.c_str());
                LogPrintf("** A name from the master holds bytes that are no text: taken as %s **\n", safe.c_str());
                ++renamed;
            }
        }
        EscapeTree(c, renamed);
    }
}

} // namespace

// Control characters and malformed bytes become a percent sign and two hex digits: a line feed
// gives %0A. A percent sign already present is kept, so a second pass changes nothing, but the
// original cannot be recovered for certain.
std::string TcipFileSafeName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        const size_t n = Utf8Length(name, at);
        if (n == 0 || c < 0x20 || c == 0x7f) {
            EscapeInto(out, c);
            // Advances a single byte, so a valid character after a broken lead survives: the bytes
            // E2 41 give %E2A.
            ++at;
        } else {
            out.append(name, at, n);
            at += n;
        }
    }
    return out;
}

int TcipEscapePeerNames(node* root)
{
    int renamed = 0;
    if (!root)
        return renamed;
    // The root is handled here because EscapeTree starts at the children; its name is checked
    // whatever its kind.
    if (root->RawName()) {
        const std::string raw = root->RawName();
        const std::string safe = TcipFileSafeName(raw);
        if (safe != raw) {
            root->SetName(safe.c_str());
            LogPrintf("** The system name from the master holds bytes that are no text: taken as %s **\n",
                      safe.c_str());
            ++renamed;
        }
    }
    EscapeTree(root, renamed);
    return renamed;
}
