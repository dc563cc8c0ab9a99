#include "tciplink.h"

#include "cnfg.h"

#include <streambuf>

namespace {

// A stream buffer over a fixed character array: writing past its end fails
// instead of growing, and its position is the number of characters written.
class FixedBuf : public std::streambuf {
public:
    FixedBuf(char* data, std::size_t size) : data_(data), size_(size) { Rewind(); }
    void Rewind() { setp(data_, data_ + size_); }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (off == 0 && dir == std::ios_base::cur && (which & std::ios_base::out))
            return pos_type(pptr() - pbase());
        return pos_type(off_type(-1));
    }

private:
    char* data_;
    std::size_t size_;
};

char SendBuffer[TcipHeaderSize + TcipBodySize];
FixedBuf BodyBuf(SendBuffer + TcipHeaderSize, TcipBodySize);
std::ostream BodyStream(&BodyBuf);

} // namespace

std::ostream& TcipBeginMsg()
{
    BodyBuf.Rewind();
    BodyStream.clear();
    return BodyStream;
}

const char* TcipMsgBody()
{
    return SendBuffer + TcipHeaderSize;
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
