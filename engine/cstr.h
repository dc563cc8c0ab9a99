// An owned, zero-terminated copy of a text; null stands for no text.
#pragma once

#include <cstddef>

// Copies text into a buffer of size characters (size > 0): its first
// size-1 characters, always ended by a zero.
void CopyCut(char* to, const char* text, std::size_t size);

class cstr {
public:
    cstr() = default;
    explicit cstr(const char* text) { Set(text); }
    cstr(const cstr& other) { Assign(other); }
    cstr& operator=(const cstr& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~cstr() { Free(); }

    // Replaces the text by a copy; a null or empty text leaves no text.
    void Set(const char* text);
    void Assign(const cstr& other) { Set(other.p); }
    void Swap(cstr& other)
    {
        char* t = p;
        p = other.p;
        other.p = t;
    }
    void Free();

    const char* Get() const { return p; }
    // The text, or an empty text when unset.
    const char* Text() const { return p ? p : ""; }
    bool IsSet() const { return p != nullptr; }

private:
    char* p = nullptr;
};
