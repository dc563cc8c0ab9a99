// Text conversions between the engine's narrow (Latin-1) texts and COM's
// wide texts, and the texts with which OPC results, qualities and types are
// reported.
#pragma once

#include "opcda.h"

#include <string>

// A new wide text of the same length: each character becomes the code unit
// of its Latin-1 value. With an allocator the text comes from its Alloc,
// else from the heap; null for a null text or when memory runs out.
LPWSTR NarrowToWide(const char* text, IMalloc* allocator = nullptr);
// A new narrow text: each code unit becomes its character; a code unit
// beyond Latin-1 becomes '?'.
char* WideToNarrow(LPCWSTR text, IMalloc* allocator = nullptr);
// Frees such a text through the allocator it came from (null: nothing).
void FreeComText(void* text, IMalloc* allocator = nullptr);
// A wide text (a BSTR, a server's text) as a narrow string.
std::string NarrowText(LPCWSTR text);

// The text of a 16-bit OPC quality word: "BAD quality, Non-specific",
// "BAD quality, Communication failure", "BAD quality, Out of service",
// "BAD quality, code= q", "UNCERTAIN quality, code= q", "UNKNOWN quality,
// code= q" (q in decimal).
std::string QualityText(unsigned quality);

// The type of an item in the connection listing: "Short int", "Int",
// "Float", "Double", "String", "Boolean" (with withDate also "Date"), any
// other "Unknown type".
const char* ItemTypeText(VARTYPE vt, bool withDate = false);
// The name of a value type in messages: those of ItemTypeText, else
// "vt= n".
std::string VarTypeName(VARTYPE vt);

// The text of a write call's result: "Invalid arg", "Unspecified error,
// (S_FALSE)", "Function failed", "Not enough memory!", "Server
// disconnected!", any other "Unknown errorcode" and the number (a blank
// before it with blank set).
std::string WriteCallText(HRESULT hr, bool blank);
// The text of an item's write result; value is the value written (shown
// with "Value out of range"). knowsInvalidMode recognises the plant
// server's "Tag in invalid mode".
std::string WriteItemText(HRESULT hr, const VARIANT& value, bool knowsInvalidMode);
// An HRESULT as it is logged: 0x and eight hex digits.
std::string HresultText(HRESULT hr);
