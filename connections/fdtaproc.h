// Data-file playback: a "FdtaProc:" process connection plays a recorded
// column file into the variables, one row per step, in place of plant
// values. The object's name is the file's path.
//
//   FdtaProc: "column_1.dta"  Mode= Playback
//
// The file starts with a header of column lines, as the data logs and saved
// histories of the system write them:
//
//   // Mon Dec 14 16:18:40 2026  1797265120
//      Col_1= N.sample          // Nsample = 1;    % Sample no
//      Col_2= FI101             // TagFI101 = 2;   % Feed flow
//      Col_3= FI101.STATE       // TagFI101State = 3;
//   // Col_4= FIC200            (commented out: still counted, not used)
//
//   1 10.5 1 0.3
//   ...
//
// A column names a variable (its measurement, or in "BaseCase" mode its
// base-case history) or, after the separator ("Separator=", "." by
// default), one field of it: HI, LO, STATE, MODE, FS, IV, SP, NV or
// ModelValue ("Playback" mode only). Columns of unknown variables are read
// and not used. After the header every row holds one number per column
// line, in column order. A row begins on a new line; the rows of a file
// have one layout, which its first lines show: a row on one line (as the
// system's data logs write them), or a row over several lines, each line
// of a row holding its own count of numbers (a writer that wraps its rows:
// 8 + 8 + 3). Every row of that layout plays at its own step: the k-th row
// at the k-th step. A row is played only when it was read whole: a row
// whose lines do not match the layout (a word that is no number, a line
// with numbers missing or too many, a line lost or added) is reported in
// the log file and skipped, never applied: its step holds the played
// values bad, the first row's as any other's. Rows over several lines are
// placed by the counts of their lines: after lines that make no row the
// next row is found where lines of the layout's counts begin again, and
// those lines take the steps of as many rows as their numbers make (to the
// nearest, one at least). A line put in place of a row's own last line
// with as many numbers is told from it only by the lone line that follows:
// the row is then skipped too. Where the counts cannot show a lost or
// added line (lines that repeat within a row, 2 + 2; a row whose first and
// last lines hold as many, 2 + 3 + 2) the start says so once; rows of lines
// that all repeat are then placed by their position, and a file whose
// lines make no whole number of rows is not played. A line is read up to
// what its numbers can
// take (RowLineCap of a row's numbers, of a row's longest line where rows
// run over several); a longer one is reported and passed over unread.
// Empty lines are no rows. Once every row has been applied, the next step
// stops the run (MainFormHooks::stopRun), rewinds the file and applies
// nothing; the next run plays the file again from its first row. Rows are
// read 100 at a time.
#pragma once

#include "basemodl.h"
#include "cstr.h"

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Xvr;
class bffr;

// One used column: sets its value into its variable at the current step.
class FdtaCol {
public:
    FdtaCol(Xvr* var, int column) : Var(var), Column(column) {}
    virtual ~FdtaCol() = default;
    // False (nothing set) when the value is outside what the target takes.
    virtual bool Set(double value) = 0;
    // A step without a valid row: a column that plays values (measurement,
    // base case, nominal or model value) holds its last value as bad; the
    // others leave their target as it is.
    virtual void SetBad() {}
    // What the column sets, for messages ("STATE", "measurement", ...).
    virtual const char* Target() const = 0;

    Xvr* Var;   // not owned
    int Column; // 1 .. ColumnCount
};

class FdtaProc : public CnfgClass<FdtaProc, BaseProc> {
public:
    static constexpr const char* Keyword = "FdtaProc:";

    static constexpr int BaseCase = 0;
    static constexpr int Playback = 1;
    static constexpr int BlockRows = 100;
    // Errors of one pass through the file reported in the log; further ones
    // are counted.
    static constexpr int MaxReports = 20;

    explicit FdtaProc(const char* name = nullptr);
    ~FdtaProc() override;
    // 0x1 opens the file and reads its header, 0x80 applies the next row.
    int Calc(int flags) override;
    int Keywords() override;

    // The most characters a data line of a file of so many columns is read
    // to: every column's number with room for blanks, and a margin.
    static size_t RowLineCap(int columns);

    // The column pattern for a separator (an empty one: "."): "Col_", the
    // column number, "=", optional blanks, a name of word characters,
    // optionally the separator and further word characters. The separator
    // is matched as plain text.
    static std::string ColumnPattern(const std::string& separator);

    int Mode = BaseCase;      // "Mode="
    cstr Separator;           // "Separator="
    int ColumnCount = 0;      // column lines of the header = numbers per row
    int RowIndex = -1;        // row of the block to apply next; -1: none read
    int BlockEnd = 0;         // rows the block holds
    std::vector<std::unique_ptr<FdtaCol>> Columns; // in ascending column number

private:
    struct HeaderColumn {
        std::string text;
        bool commented = false;
        int line = 0;
    };
    void Open();
    void Close();
    bool ReadHeader(std::map<long long, HeaderColumn>& columns);
    void MakeSetters(const std::map<long long, HeaderColumn>& columns);
    void ApplyRow();
    void ReadBlock();
    // One row into row; 1 read, 0 skipped (reported), -1 end of the data.
    int ReadRow(double* row);
    int ReadLineRow(double* row);     // a row on one line
    int ReadPlacedRow(double* row);   // the next lines of the row's count
    int ReadCountedRow(double* row);  // found by the counts of its lines
    // The numbers of the k lines from the first ahead into row; false (and
    // reported) when a word is no number.
    bool TakeNumbers(double* row, size_t lines);
    // Whether the lines from ahead[at] on have the layout's counts, and
    // whether they make a row: the line after them allows it (RowFitsAt).
    bool CountsFitAt(size_t at);
    bool RowFitsAt(size_t at);
    // The layout of the rows, from the first data lines (Layout, Placing),
    // and what the start says of it; false when nothing can be played.
    bool LearnLayout();
    // One data line; a line with no word is passed over. False at the end.
    struct DataLine {
        // Its words up to one more than a row holds; count is all of them.
        std::vector<std::string> words;
        int count = 0;
        long number = 0;
        bool tooLong = false; // longer than RowLineCap: words not read
        int Count() const { return tooLong ? -1 : count; }
    };
    bool ReadLine(DataLine& line);
    // The line ahead[i], read from the file when needed; null at the end.
    const DataLine* Peek(size_t i);
    void Rewind();
    void Report(const std::string& text);
    // "Rows of FdtaProc file <name> " and what, for a message.
    std::string RowsText(const char* what);

    std::ifstream file;
    bool ready = false;            // open, header read, columns to read
    std::streampos DataStart = -1; // the first data line
    long dataStartLine = 0;
    std::vector<double> Block;     // BlockRows rows of ColumnCount reals
    // Rows of the block that were damaged: each still takes its step, so
    // that every valid row after it plays at the step it was logged for,
    // but sets no value; the played values are bad in that step.
    std::vector<char> Skipped;
    std::vector<int> Layout;       // numbers on each line of a row
    // How rows are found: one a line; by the counts of their lines (Checked:
    // a lost or added line shows; Unchecked: not always); by their position.
    enum class Placing { OneLine, Checked, Unchecked, ByPosition };
    Placing placing = Placing::OneLine;
    size_t lineCap = 0;            // RowLineCap of the numbers a line may hold
    long lineNo = 0;               // the last line read from the file
    std::deque<DataLine> ahead;    // lines read and not yet taken
    int skipSteps = 0;             // further steps of lines that made no row
    int reports = 0;
};
