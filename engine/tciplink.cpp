#include "tciplink.h"

#include "cnfg.h"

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
    long long Written() const { return (long long)(pptr() - pbase()) + dropped_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++dropped_;
        return traits_type::eof();
    }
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

FixedBuf BodyBuf(TcipSendBuffer + TcipHeaderSize, TcipBodySize);
std::ostream BodyStream(&BodyBuf);

} // namespace

char TcipSendBuffer[TcipHeaderSize + TcipBodySize];
std::ostream& TcipSendStream = BodyStream;

std::ostream& TcipBeginMsg()
{
    BodyBuf.Rewind();
    BodyStream.clear();
    return BodyStream;
}

int TcipMsgLength()
{
    const long long n = BodyBuf.Written();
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
        CnfgOutputScope scope(&out, Cnfg::WriteObject);
        element->Keywords();
    }
    out << '\0';
}
