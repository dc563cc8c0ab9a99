/*
 * Keeps an owned text on the heap and cuts texts to fixed buffers.
 */
#include "cstr.h"

#include <cstring>

void cstr::Set(const char* text)
{
    if (text == p)
        return;
    char* copy = nullptr;
    if (text && *text) {
        size_t len = std::strlen(text);
        copy = new char[len + 1];
        std::memcpy(copy, text, len + 1);
    }
    // Freed only after copying, because text may point inside the old text.
    Free();
    p = copy;
}

void cstr::Free()
{
    delete[] p;
    p = nullptr;
}

void CopyCut(char* to, const char* text, std::size_t size)
{
    const std::size_t n = strnlen(text, size - 1);
    std::memmove(to, text, n);
    to[n] = 0;
}
