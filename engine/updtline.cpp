/*
 * Builds one line of text in a fixed buffer: the constructor writes the key and a blank, then each
 * value method formats its argument and passes it to Append, which alone copies and clips. Value
 * methods return the object, so calls chain up to Send. Nothing rewinds the buffer, so a second
 * value follows the first without a separator.
 */
#include "updtline.h"

#include "cnfg.h"
#include "mmbrupdt.h"
#include "realtext.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

UpdtLine::UpdtLine(const char* key)
    : key_(key ? key : "")
{
    buf_[0] = 0;
    Append(key_, std::strlen(key_));
    Append(" ", 1);
}

void UpdtLine::Append(const char* text, size_t n)
{
    // len_ never exceeds Size - 1, so this cannot wrap below zero and the final NUL keeps its
    // place.
    const size_t room = size_t(Size - 1) - len_;
    if (n > room)
        n = room;
    std::memcpy(buf_ + len_, text, n);
    len_ += n;
    buf_[len_] = 0;
}

UpdtLine& UpdtLine::Number(double v)
{
    const std::string text = RealText(v);
    Append(text.data(), text.size());
    return *this;
}

UpdtLine& UpdtLine::Float(double v)
{
    const std::string text = FloatText(SingleOf(v));
    Append(text.data(), text.size());
    return *this;
}

UpdtLine& UpdtLine::Int(int v)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d", v);
    Append(text, n > 0 ? size_t(n) : 0);
    return *this;
}

UpdtLine& UpdtLine::Word(const char* word)
{
    if (word)
        Append(word, std::strlen(word));
    return *this;
}

UpdtLine& UpdtLine::Text(const char* text)
{
    // Shorten the text until the quoted form fits, so that the closing
    // quote is never the part that is cut off.
    const size_t room = size_t(Size - 1) - len_;
    std::string value(text ? text : "");
    std::string quoted;
    for (;;) {
        std::ostringstream out;
        CnfgPutText(out, value.c_str());
        quoted = out.str();
        if (quoted.size() <= room || value.empty())
            break;
        // Each pass drops at least one character, so the loop ends: with room 10, a quoted form of
        // 22 cuts 20 characters to 8.
        const size_t over = quoted.size() - room;
        value.resize(value.size() > over ? value.size() - over : 0);
    }
    Append(quoted.data(), quoted.size());
    return *this;
}

UpdtLine& UpdtLine::Bits(uint32_t bits, int digits)
{
    char text[33];
    // Keeps the shift within 0 to 31; bits 5 with 4 digits gives 0101.
    const int n = digits < 1 ? 1 : (digits > 32 ? 32 : digits);
    for (int i = 0; i < n; ++i)
        text[i] = ((bits >> (n - 1 - i)) & 1u) ? '1' : '0';
    Append(text, size_t(n));
    return *this;
}

void UpdtLine::Send(node* obj, int flags)
{
    MmbrUpdt(buf_, obj, flags);
}
