// The member-update lines of the operator's setters: a keyword (ending in
// "="), one blank and the value, built in a buffer of 256 characters and
// handed to MmbrUpdt.
//
//   UpdtLine("DesMode=").Word("ACTIVE").Send(appl, MmbrFlag::Setter);
//   UpdtLine("MinInput=").Number(1234567.8).Send(evr, MmbrFlag::Setter);
//   UpdtLine("Span=").Float(12.5).Send(xvr, MmbrFlag::Setter);
//
// A number carries the digits its reader needs to take back the value set
// (never fewer than the 6 significant digits of "%g"), so that the value
// the engine judges and keeps, the change log records and the master or
// the remote displays apply is the one the operator gave.
//
// A value that does not fit is cut so that the line always ends within the
// buffer; a text keeps its quotes (it is shortened instead).
#pragma once

#include <cstddef>
#include <cstdint>

class node;

class UpdtLine {
public:
    static constexpr int Size = 256; // 255 characters and the end

    explicit UpdtLine(const char* key);

    // A value kept in double precision: 6 significant digits, or as many
    // more as it takes for the reader to get v back (RealText).
    UpdtLine& Number(double v);
    // A value kept in single precision: the same for float(v) (FloatText),
    // so a limit set again from what the engine holds reads as it did.
    UpdtLine& Float(double v);
    UpdtLine& Int(int v);
    // A word as it stands (enumeration names, ON/OFF).
    UpdtLine& Word(const char* word);
    // A text between double quotes, written so that the reader takes it back
    // unchanged (CnfgPutText); a long text is shortened to fit.
    UpdtLine& Text(const char* text);
    // digits characters 0 or 1, bit digits-1 first.
    UpdtLine& Bits(uint32_t bits, int digits = 31);

    const char* Line() const { return buf_; }
    // Hands the line to MmbrUpdt for obj with flags.
    void Send(node* obj, int flags);

private:
    void Append(const char* text, size_t n);

    char buf_[Size];
    size_t len_ = 0;
    const char* key_;
};
