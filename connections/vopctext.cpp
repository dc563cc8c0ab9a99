/*
 * Converts between 8-bit and COM's 16-bit texts, and words OPC qualities, types and results for
 * messages. Nothing here keeps state. NarrowToWide and WideToNarrow return memory the caller owns
 * and must release through FreeComText with the same allocator argument; the other functions
 * return strings or constant texts.
 */
#include "vopctext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

LPWSTR NarrowToWide(const char* text, IMalloc* allocator)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    const size_t bytes = (n + 1) * sizeof(WCHAR);
    auto* wide = static_cast<LPWSTR>(allocator ? allocator->Alloc(bytes) : std::malloc(bytes));
    if (!wide)
        return nullptr;
    // The bound n includes the terminating zero. Without the unsigned cast a signed char such as
    // 0xE5 would widen to 0xFFE5 instead of 0x00E5.
    for (size_t i = 0; i <= n; ++i)
        wide[i] = WCHAR(static_cast<unsigned char>(text[i]));
    return wide;
}

char* WideToNarrow(LPCWSTR text, IMalloc* allocator)
{
    if (!text)
        return nullptr;
    size_t n = 0;
    while (text[n])
        ++n;
    auto* narrow = static_cast<char*>(allocator ? allocator->Alloc(n + 1) : std::malloc(n + 1));
    if (!narrow)
        return nullptr;
    for (size_t i = 0; i <= n; ++i)
        narrow[i] = text[i] <= 0xFF ? char(text[i]) : '?';
    return narrow;
}

void FreeComText(void* text, IMalloc* allocator)
{
    if (!text)
        return;
    if (allocator)
        allocator->Free(text);
    else
        std::free(text);
}

// Stops at the first zero unit, so a BSTR holding an embedded zero is cut there.
std::string NarrowText(LPCWSTR text)
{
    std::string s;
    if (text)
        for (; *text; ++text)
            s.push_back(*text <= 0xFF ? char(*text) : '?');
    return s;
}

std::string QualityText(unsigned quality)
{
    const unsigned q = quality & 0xFFFF;
    const std::string code = "code= " + std::to_string(q);
    // The major quality is chosen first, then the status for bad ones. The status mask drops the
    // two limit bits: 25 reads as communication failure just like 24, while 8 gives "BAD quality,
    // code= 8". Good quality has no case, so 192 gives "UNKNOWN quality, code= 192".
    switch (q & OPC_QUALITY_MASK) {
    case OPC_QUALITY_BAD:
        switch (q & OPC_STATUS_MASK) {
        case 0: return "BAD quality, Non-specific";
        case OPC_QUALITY_COMM_FAILURE: return "BAD quality, Communication failure";
        case OPC_QUALITY_OUT_OF_SERVICE: return "BAD quality, Out of service";
        default: return "BAD quality, " + code;
        }
    case OPC_QUALITY_UNCERTAIN:
        return "UNCERTAIN quality, " + code;
    default:
        return "UNKNOWN quality, " + code;
    }
}

const char* ItemTypeText(VARTYPE vt, bool withDate)
{
    switch (vt) {
    case VT_I2: return "Short int";
    case VT_I4: return "Int";
    case VT_R4: return "Float";
    case VT_R8: return "Double";
    case VT_BSTR: return "String";
    case VT_BOOL: return "Boolean";
    case VT_DATE: return withDate ? "Date" : "Unknown type";
    default: return "Unknown type";
    }
}

std::string VarTypeName(VARTYPE vt)
{
    // Compares with the fallback text of ItemTypeText, so the two wordings must stay equal;
    // VT_EMPTY gives "vt= 0".
    const char* known = ItemTypeText(vt, true);
    if (std::strcmp(known, "Unknown type") != 0)
        return known;
    return "vt= " + std::to_string(vt);
}

std::string HresultText(HRESULT hr)
{
    char text[16];
    // The unsigned cast prints failure codes as plain hex digits: E_FAIL gives 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
    return text;
}

std::string WriteCallText(HRESULT hr, bool blank)
{
    switch (hr) {
    case E_INVALIDARG: return "Invalid arg";
    case S_FALSE: return "Unspecified error, (S_FALSE)";
    case E_FAIL: return "Function failed";
    case E_OUTOFMEMORY: return "Not enough memory!";
    case RPC_E_DISCONNECTED: return "Server disconnected!";
    default: return std::string(blank ? "Unknown errorcode " : "Unknown errorcode") + HresultText(hr);
    }
}

namespace {

// The value of a write entry as the range message shows it.
std::string ValueText(const VARIANT& v)
{
    char text[64];
    switch (v.vt) {
    // A VARIANT's boolean shares its 16 bits with iVal, so VARIANT_TRUE shows as -1.
    case VT_I2: case VT_BOOL:
        std::snprintf(text, sizeof text, "%d", int(v.iVal));
        return text;
    case VT_I4:
        std::snprintf(text, sizeof text, "%d", int(v.lVal));
        return text;
    default: {
        // Any other type through the type change, never its bits.
        VARIANT r;
        VariantInit(&r);
        // Converts into a separate VARIANT, leaving the caller's value untouched; a VT_R8 result
        // owns no memory to clear. When conversion fails only the type is shown, such as
        // "(String)".
        if (FAILED(VariantChangeType(&r, &v, 0, VT_R8)))
            return "(" + VarTypeName(v.vt) + ")";
        std::snprintf(text, sizeof text, "%g", r.dblVal);
        return text;
    }
    }
}

} // namespace

std::string WriteItemText(HRESULT hr, const VARIANT& value, bool knowsInvalidMode)
{
    switch (hr) {
    case E_FAIL: return "Unspecified error (E_FAIL)";
    case OPC_S_CLAMP: return "Clamped value";
    case OPC_E_RANGE: return "Value out of range, val = " + ValueText(value);
    case OPC_E_BADTYPE: return "Bad data type";
    case OPC_E_BADRIGHTS: return "Bad accessrights";
    case OPC_E_INVALIDHANDLE: return "Invalid handle";
    case OPC_E_UNKNOWNITEMID: return "Item not in server";
    default:
        // Kept out of the case labels because the code counts only when knowsInvalidMode is set;
        // otherwise its number is shown. S_OK has no text either and would come out as "Unknown
        // errorcode 0x00000000".
        if (hr == OPC_HCI_E_INVALIDMODE && knowsInvalidMode)
            return "Tag in invalid mode";
        return "Unknown errorcode " + HresultText(hr);
    }
}
