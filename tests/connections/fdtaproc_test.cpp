// Data-file playback: the header (column lines, comments, fields, the
// separator), the setters and their order, the two modes, blocks of rows
// and the end of the data, bad data, and the round trip of a data log
// written by the system itself.
#include "connregister.h"
#include "cvr.h"
#include "engineharness.h"
#include "fdtaproc.h"
#include "mvr.h"
#include "svr.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Variables = "DmmyAppl: a1\n"
                              "Nhist= 400\n"
                              "Npred= 0\n"
                              "Tvr: TI101\n"
                              "Tvr: FIC200\n"
                              "Tvr: T\xd8" "1\n"
                              "Cvr: C1\n"
                              "Mvr: M1\n"
                              "Svr: S1\n";

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A line of n words of one digit.
std::string ShortWords(int n)
{
    std::string line;
    for (int i = 0; i < n; ++i)
        line += i ? " 7" : "7";
    return line;
}

// The value in the named column ("FI101.STATE") of a data log's last row.
double LastRowValue(const std::string& log, const std::string& column)
{
    std::istringstream in(log);
    std::string line, last;
    int index = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        if (first.rfind("Col_", 0) == 0) {
            if (name == column)
                index = std::stoi(first.substr(4));
        } else if (!first.empty() && first.rfind("//", 0) != 0) {
            last = line;
        }
    }
    std::istringstream row(last);
    double v = std::nan("");
    for (int i = 0; i < index && row >> v;)
        ++i;
    return index > 0 ? v : std::nan("");
}

class Playback : public ::testing::Test {
protected:
    Playback() { RegisterConnectionClasses(); }

    // A system "play" with the variables and a FdtaProc on file "data.dta".
    Appl* Start(const std::string& file, const std::string& settings = "Mode= Playback",
                const std::string& name = "data.dta")
    {
        h.WriteFile(name, file);
        root = h.Start("System: play\nFdtaProc: " + name + " " + settings + "\n" + Variables);
        if (root)
            h.Step(); // N = 0: nothing is applied
        return root;
    }
    Xvr* Var(const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); }
    smpl Meas(const char* name) { return Var(name)->Meas(root->N); }
    int Stops() const
    {
        int n = 0;
        for (const std::string& c : h.mainForm.calls)
            n += c == "stopRun" ? 1 : 0;
        return n;
    }

    EngineHarness h;
    Appl* root = nullptr;
};

} // namespace

TEST(PlaybackPattern, TheSeparatorIsMatchedAsText)
{
    EXPECT_EQ(FdtaProc::ColumnPattern(""), "Col_([0-9]+)=\\s*(\\w+(?:\\.)?\\w*)");
    EXPECT_EQ(FdtaProc::ColumnPattern("a|b("), "Col_([0-9]+)=\\s*(\\w+(?:a\\|b\\()?\\w*)");
}

TEST_F(Playback, FieldColumnsAndTheOrderOfTheSetters)
{
    struct Case {
        const char* what;
        std::string file;
        std::string settings;
        double value;   // TI101 after the first row
        int status;     // its status word
        double baseCase; // TI101's base case (NaN: not written)
    };
    const double none = std::nan("");
    const std::vector<Case> cases = {
        {"state after the value", "Col_1= TI101\nCol_2= TI101.STATE\n\n5 65\n", "Mode= Playback", 5, 65, none},
        {"state 1 keeps good", "Col_1= TI101\nCol_2= TI101.STATE\n\n5 1\n", "Mode= Playback", 5, 1, none},
        {"state first is overwritten", "Col_1= TI101.STATE\nCol_2= TI101\n\n65 5\n", "Mode= Playback", 5, 1, none},
        {"column order, not line order", "Col_2= TI101\nCol_1= TI101.STATE\n\n65 5\n", "Mode= Playback", 5, 1, none},
        {"base case ignores fields", "Col_1= TI101\nCol_2= TI101.STATE\n\n5 65\n", "Mode= BaseCase", 0, 0, 5},
        {"a commented column still counts",
         "// header\n\nCol_1= TI101\n// Col_2= FIC200  // TagFIC200 = 2;\n  \nCol_3= TI101.STATE\n\n5 99 65\n",
         "Mode= Playback", 5, 65, none},
        {"a dotted name that is no field is a plain column", "Col_1= TI101\nCol_2= TI101.High\n\n5 7\n",
         "Mode= Playback", 5, 1, none},
        {"another separator", "Col_1= TI101\nCol_2= TI101|STATE\n\n5 65\n", "Mode= Playback Separator= \"|\"", 5,
         65, none},
        {"a separator of two characters", "Col_1= TI101\nCol_2= TI101::STATE\n\n5 65\n",
         "Mode= Playback Separator= \"::\"", 5, 65, none},
        {"a repeated column number replaces the earlier text",
         "Col_1= FIC200\nCol_1= TI101\n\n5 0\n", "Mode= Playback", 5, 1, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.Delete(0);
        ASSERT_NE(Start(c.file, c.settings), nullptr);
        Xvr* ti = Var("TI101");
        const double before = ti->Meas(1).value;
        h.Step();
        EXPECT_EQ(root->N, 1);
        if (c.settings.find("BaseCase") != std::string::npos) {
            EXPECT_EQ(ti->Meas(1).value, before) << "the measurement is not played";
        } else {
            EXPECT_EQ(ti->Meas(1).value, c.value);
            EXPECT_EQ(ti->Meas(1).status, c.status);
        }
        if (!std::isnan(c.baseCase)) {
            EXPECT_EQ(ti->BaseCase(1).value, c.baseCase);
        }
        EXPECT_EQ(Var("FIC200")->Meas(1).value, 0.0) << "commented or replaced columns are not used";
        EXPECT_EQ(h.Log().find("** FdtaProc"), std::string::npos) << h.Log();
    }
}

TEST_F(Playback, EveryFieldReachesItsTarget)
{
    ASSERT_NE(Start("Col_1= C1.SP\nCol_2= C1.NV\nCol_3= C1.HI\nCol_4= C1.LO\nCol_5= C1.MODE\nCol_6= C1.FS\n"
                    "Col_7= M1.IV\nCol_8= S1.ModelValue\nCol_9= TI101.IV\nCol_10= T\xd8" "1\n\n"
                    "50 49 60 40 1 3 7.5 12 99 -3\n"),
              nullptr);
    auto* c1 = dynamic_cast<Cvr*>(Var("C1"));
    auto* m1 = dynamic_cast<Mvr*>(Var("M1"));
    auto* s1 = dynamic_cast<Svr*>(Var("S1"));
    ASSERT_TRUE(c1 && m1 && s1);
    h.Step();
    EXPECT_EQ(c1->SetPnt(1).value, 50);
    EXPECT_EQ(c1->NomVal(1).value, 49);
    EXPECT_EQ(c1->High(1).value, 60);
    EXPECT_EQ(c1->Low(1).value, 40);
    EXPECT_EQ(c1->Mode, XvrMode::TRACKING);
    EXPECT_EQ(m1->Iv(1).value, 7.5);
    EXPECT_EQ(s1->ModelValue(1).value, 12);
    EXPECT_EQ(Var("TI101")->Meas(1).value, 0) << "IV of a trend variable does nothing";
    EXPECT_EQ(Var("T\xd8" "1")->Meas(1).value, -3) << "Latin-1 letters are word characters";
}

TEST_F(Playback, EveryRowIsAppliedOnceThenTheRunStopsAndTheFileRewinds)
{
    for (int rows : {1, 99, 100, 101, 200, 250}) {
        for (bool finalLineEnd : {true, false}) {
            SCOPED_TRACE(std::to_string(rows) + (finalLineEnd ? " rows with" : " rows without") + " a final line end");
            std::string file = "   Col_1= TI101\n\n";
            for (int i = 1; i <= rows; ++i)
                file += std::to_string(i) + (i < rows || finalLineEnd ? "\n" : "");
            h.Delete(0);
            h.mainForm.calls.clear();
            ASSERT_NE(Start(file), nullptr);
            Xvr* ti = Var("TI101");
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 1; i <= rows; ++i) {
                    h.Step();
                    ASSERT_EQ(ti->Meas(root->N).value, i) << "pass " << pass << " step " << root->N;
                }
                EXPECT_EQ(Stops(), pass);
                h.Step(); // the end of the data: no row applied
                EXPECT_EQ(Stops(), pass + 1);
                const smpl held = ti->Meas(root->N);
                EXPECT_EQ(ti->Meas.n2, root->N);
                EXPECT_EQ(held.value, rows) << "the last row's value held";
                EXPECT_EQ(held.status & SmplBit::Good, 0) << "the step that stops was read from no row";
            }
        }
    }
}

TEST_F(Playback, BadDataIsReportedAndNeverApplied)
{
    // Five column lines: rows of five numbers, the fifth without a column.
    const std::string file = "Col_1= TI101\nCol_2= FIC200\nCol_3= C1.MODE\nCol_4= TI101.STATE\nCol_0= C1\n\n"
                             "1 10 1 1 0\n"
                             "2 20 abc 1 0\n"    // a word that is no number
                             "3 30 1 1 0 77\n"   // one number too many
                             "4 40 1 0\n"        // one missing: only this row is lost
                             "5 50 1 1 0\n"
                             "6 nan 1 1 0\n"
                             "7 1e999 1 1 0\n"
                             "8 80 2 1 0\n"      // no mode 2: the rest of the row is set
                             "9 90 1 1e20 0\n"   // no status word
                             "10 100 1 1 0\n"
                             "11 110\n";         // the last row is incomplete
    ASSERT_NE(Start(file), nullptr);
    // A damaged row keeps its step and sets nothing there (the measurement
    // holds), so the valid rows after it play at the steps they belong to.
    std::vector<double> played;
    for (int i = 0; i < 12 && Stops() == 0; ++i) {
        h.Step();
        if (Stops() == 0)
            played.push_back(Meas("TI101").value);
    }
    EXPECT_EQ(played, (std::vector<double>{1, 1, 1, 1, 5, 5, 5, 8, 9, 10}));
    EXPECT_EQ(Stops(), 1);
    const std::string log = h.Log();
    for (const char* text : {
             "line 5: column 0 of C1 is not one of the 5 columns of a row, not used",
             "line 8: \"abc\" is not a number, row skipped",
             "line 9 holds more than the 5 numbers of a row, row skipped",
             "line 10 holds 4 of the 5 numbers of a row, row skipped",
             "line 12: \"nan\" is not a number, row skipped",
             "line 13: \"1e999\" is not a number, row skipped",
             "step 8: 2.000000 in column 3 is no MODE of C1, not set",
             "step 9: 100000000000000000000.000000 in column 4 is no STATE of TI101, not set",
             "line 17: the last row holds 2 of the 5 numbers of a row, not used",
         })
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    EXPECT_EQ(Var("C1")->Mode, XvrMode::TRACKING);
    EXPECT_EQ(EngineHarness::Texts(h.Box("play")).back(), "Bad data in FdtaProc file data.dta, see the log");
}

TEST_F(Playback, EveryRowOfTheFilesLayoutPlaysAtItsOwnStep)
{
    // TI101 and FIC200, and a third column of a variable that does not
    // exist where the rows run over two lines. What TI101 and FIC200 play
    // at steps 1, 2, ... (NaN: a step without a row, the values held bad),
    // and the lines reported.
    const double bad = std::nan("");
    const struct {
        const char* what;
        const char* header;
        std::string data;
        std::vector<double> ti, fic;
        std::vector<std::string> logged;
    } cases[] = {
        {"two short lines in rows of one line", "Col_1= TI101\nCol_2= FIC200\n",
         "1 10\n2 20\n3\n4\n5 50\n\n6 60\n", {1, 2, bad, bad, 5, 6}, {10, 20, bad, bad, 50, 60},
         {"line 6 holds 1 of the 2 numbers of a row, row skipped", "line 7 holds 1 of the 2 numbers of a row, row skipped"}},
        {"rows over two lines", "Col_1= TI101\nCol_2= FIC200\nCol_3= NOSUCH\n", "1 10\n0\n2 20\n0\n3 30\n0\n",
         {1, 2, 3}, {10, 20, 30}, {}},
        {"a row of two lines with a number missing", "Col_1= TI101\nCol_2= FIC200\nCol_3= NOSUCH\n",
         "1 10\n0\n2\n0\n3 30\n0\n", {1, bad, 3}, {10, bad, 30},
         {"line 7 holds 1 number where line 1 of a row holds 2, row skipped"}},
        {"a row of two lines without its second", "Col_1= TI101\nCol_2= FIC200\nCol_3= NOSUCH\n",
         "1 10\n0\n2 20\n3 30\n0\n", {1, bad, 3}, {10, bad, 30},
         {"line 7 holds 2 of the 3 numbers of a row (a line lost), row skipped"}},
        // Rows of 3 + 1 numbers: TI101 first, FIC200 last.
        {"rows of 3 + 1 whose first row is damaged", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1 0\n10\n2 0 0\n20\n3 0 0\n30\n", {bad, 2, 3}, {bad, 20, 30},
         {"line 6 holds 2 numbers where line 1 of a row holds 3, row skipped"}},
        {"rows of 3 + 1 with a line lost", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1 0 0\n10\n2 0 0\n3 0 0\n30\n4 0 0\n40\n", {1, bad, 3, 4}, {10, bad, 30, 40},
         {"line 8 holds 3 of the 4 numbers of a row (a line lost), row skipped"}},
        // A line added after a row's first: which of the two lines of one
        // number is the row's own is not known, so neither row plays.
        {"rows of 3 + 1 with a line added", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1 0 0\n10\n2 0 0\n99\n20\n3 0 0\n30\n", {1, bad, 3}, {10, bad, 30},
         {"lines 8 to 10 hold 5 numbers on 3 lines where a row holds 4 on 2 (3 + 1): a line lost or added, row "
          "skipped"}},
        // Lines of many short words within the cap: judged by how many
        // they are, all of them counted (the numbers of a run of lines
        // that makes no row give the steps it takes).
        {"a line of 150 short words in rows of one line", "Col_1= TI101\nCol_2= FIC200\n",
         "1 10\n" + ShortWords(150) + "\n3 30\n", {1, bad, 3}, {10, bad, 30},
         {"line 5 holds more than the 2 numbers of a row, row skipped"}},
        {"rows of 3 + 1 with a line of ten words", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1 0 0\n10\n" + ShortWords(10) + "\n20\n3 0 0\n30\n", {1, bad, bad, bad, 3}, {10, bad, bad, bad, 30},
         {"line 8 holds 10 numbers where line 1 of a row holds 3, row skipped"}},
        // A line far longer than a line of the layout can be: not read.
        {"rows of 3 + 1 with a line of a megabyte", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1 0 0\n10\n" + std::string(1 << 20, '7') + "\n20\n3 0 0\n30\n", {1, bad, 3}, {10, bad, 30},
         {"line 8 is longer than a line of a row can be where line 1 of a row holds 3, row skipped"}},
        // 1 + 2 + 1: a row's last line lost lets the next row's first take
        // its place; the line after it shows it.
        {"rows of 1 + 2 + 1 with a last line lost", "Col_1= TI101\nCol_2= A\nCol_3= B\nCol_4= FIC200\n",
         "1\n0 0\n10\n2\n0 0\n3\n0 0\n30\n", {1, bad, 3}, {10, bad, 30},
         {"lines 9 to 10 hold 3 of the 4 numbers of a row (a line lost), row skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.Delete(0);
        h.mainForm.calls.clear();
        ASSERT_NE(Start(std::string(c.header) + "\n" + c.data), nullptr);
        const size_t logged = h.Log().size();
        for (size_t k = 0; k < c.ti.size(); ++k) {
            SCOPED_TRACE(k + 1);
            h.Step();
            for (const auto& [name, expected] : {std::make_pair("TI101", c.ti[k]), std::make_pair("FIC200", c.fic[k])}) {
                const smpl m = Meas(name);
                if (std::isnan(expected)) {
                    EXPECT_EQ(m.status & 1, 0) << name;
                    EXPECT_EQ(m.value, Var(name)->Meas(root->N - 1).value) << name;
                } else {
                    EXPECT_EQ(m.status & 1, 1) << name;
                    EXPECT_EQ(m.value, expected) << name;
                }
            }
        }
        EXPECT_EQ(Stops(), 0);
        h.Step();
        EXPECT_EQ(Stops(), 1) << "every row played";
        const std::string log = h.Log().substr(logged);
        EXPECT_EQ(Count(log, "** FdtaProc"), int(c.logged.size())) << log;
        for (const std::string& text : c.logged)
            EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

TEST_F(Playback, AStepWithoutAValidRowLeavesThePlayedValuesBadAtTheFirstRowAsInTheMiddle)
{
    for (int damaged : {1, 2}) {
        SCOPED_TRACE("row " + std::to_string(damaged));
        std::string file = "Col_1= TI101\nCol_2= C1.NV\nCol_3= S1.ModelValue\nCol_4= C1.HI\n\n";
        for (int row = 1; row <= 3; ++row)
            file += row == damaged ? "1 x 1 1\n" : std::to_string(row) + " 5 6 70\n";
        h.Delete(0);
        ASSERT_NE(Start(file), nullptr);
        auto* c1 = dynamic_cast<Cvr*>(Var("C1"));
        auto* s1 = dynamic_cast<Svr*>(Var("S1"));
        ASSERT_TRUE(c1 && s1);
        for (int row = 1; row <= 3; ++row) {
            h.Step();
            const int n = root->N;
            const int good = row == damaged ? 0 : 1;
            EXPECT_EQ(Meas("TI101").status & 1, good) << n;
            EXPECT_EQ(Meas("TI101").value, row == damaged ? row - 1 : row) << "the last value held";
            EXPECT_EQ(c1->NomVal(n).status & 1, good) << n;
            EXPECT_EQ(s1->ModelValue(n).status & 1, good) << n;
            EXPECT_EQ(c1->High(n).value, damaged == 1 && row == 1 ? c1->High(0).value : 70) << "a limit holds";
        }
    }
}

TEST_F(Playback, RowsOfLinesThatRepeatArePlacedByPositionOrNotAtAll)
{
    // Rows of 2 + 2 numbers: TI101 and A, then FIC200 and B. Their lines
    // look alike, so the start says once that a lost line could not be
    // found. Rows whose lines are all there play by their position, a line
    // with a number missing losing its row only.
    const std::string header = "Col_1= TI101\nCol_2= A\nCol_3= FIC200\nCol_4= B\n\n";
    ASSERT_NE(Start(header + "1 0\n10 0\n2\n20 0\n3 0\n30 0\n"), nullptr);
    const char* note = "rows over 2 lines of 2 + 2 numbers: a line lost or added could not be found between such "
                       "lines; the 6 lines of its data make 3 whole rows, each placed by its position";
    EXPECT_EQ(Count(h.Log(), note), 1) << h.Log();
    EXPECT_EQ(EngineHarness::Texts(h.Box("play")).back(),
              "Rows of FdtaProc file data.dta cannot be checked line by line, see the log");
    const double bad = std::nan("");
    for (double ti : {1.0, bad, 3.0}) {
        h.Step();
        EXPECT_EQ(Meas("TI101").status & 1, std::isnan(ti) ? 0 : 1);
        if (!std::isnan(ti)) {
            EXPECT_EQ(Meas("TI101").value, ti);
        }
    }
    EXPECT_NE(h.Log().find("line 8 holds 1 number where line 1 of a row holds 2, row skipped"), std::string::npos);
    h.Step();
    EXPECT_EQ(Stops(), 1);
    h.Step(4);
    EXPECT_EQ(Count(h.Log(), note), 1) << "said once, not at each pass through the file";

    // A line lost at row 40 of 80: no row can be told from the rows after
    // it, so none is played.
    std::string data;
    for (int row = 1; row <= 80; ++row) {
        data += std::to_string(row) + " " + std::to_string(1000 + row) + "\n";
        if (row != 40)
            data += std::to_string(2000 + row) + " " + std::to_string(3000 + row) + "\n";
    }
    h.Delete(0);
    h.mainForm.calls.clear();
    ASSERT_NE(Start(header + data), nullptr);
    EXPECT_NE(h.Log().find("rows over 2 lines of 2 + 2 numbers, and the 159 lines of its data make no whole number of "
                           "rows: a line is lost or added (or the last row cut short), and these rows cannot show "
                           "where; nothing is played"),
              std::string::npos)
        << h.Log();
    EXPECT_EQ(EngineHarness::Texts(h.Box("play")).back(),
              "Rows of FdtaProc file data.dta cannot be placed, nothing is played");
    for (int k = 0; k < 80; ++k) {
        h.Step();
        ASSERT_EQ(Meas("TI101").status & 1, 0) << "step " << root->N;
        ASSERT_EQ(Meas("FIC200").status & 1, 0) << "step " << root->N;
    }
}

TEST_F(Playback, ALineLongerThanARowCanBeIsReportedAndPassedOverUnread)
{
    // Rows of two numbers: a line is read up to RowLineCap(2) characters.
    // One of exactly that many plays; one longer, or of megabytes, takes
    // its step without data and is reported once.
    const size_t cap = FdtaProc::RowLineCap(2);
    const auto padded = [](const std::string& row, size_t size) { return row + std::string(size - row.size(), ' '); };
    std::string longRow;
    for (int i = 0; longRow.size() < 8 * 1024 * 1024; ++i)
        longRow += std::to_string(i) + " ";
    const std::string file = "Col_1= TI101\nCol_2= FIC200\n\n1 10\n" + padded("2 20", cap) + "\n" +
                             padded("3 30", cap + 1) + "\n4 40\n" + longRow + "\n6 60\n";
    ASSERT_NE(Start(file), nullptr);
    const double bad = std::nan("");
    for (double ti : {1.0, 2.0, bad, 4.0, bad, 6.0}) {
        h.Step();
        EXPECT_EQ(Meas("TI101").status & 1, std::isnan(ti) ? 0 : 1) << root->N;
        if (!std::isnan(ti)) {
            EXPECT_EQ(Meas("TI101").value, ti);
        }
    }
    h.Step();
    EXPECT_EQ(Stops(), 1);
    const std::string log = h.Log();
    const std::string tooLong = " is longer than a row of 2 numbers can be (more than " + std::to_string(cap) +
                                " characters), row skipped **\n";
    EXPECT_EQ(Count(log, tooLong), 2) << log.substr(0, 4000);
    EXPECT_NE(log.find("line 6" + tooLong), std::string::npos);
    EXPECT_NE(log.find("line 8" + tooLong), std::string::npos);
    EXPECT_LT(log.size(), 4000u) << "nothing of the line itself in the log";
}

TEST_F(Playback, AMissingFileIsPostedAndNothingIsPlayed)
{
    root = h.Start(std::string("System: play\nFdtaProc: nofile.dta Mode= Playback\n") + Variables);
    ASSERT_NE(root, nullptr);
    h.Step(3);
    EXPECT_EQ(EngineHarness::Texts(h.Box("play")).back(), "Cannot open FdtaProc file nofile.dta");
    EXPECT_EQ(Stops(), 0);
}

TEST_F(Playback, AFileThatIsNoFileIsRefusedWithOneLine)
{
    int k = 0;
    for (const NotAFile& c : NotAFileCases()) {
        SCOPED_TRACE(c.name);
        const std::string system = "play" + std::to_string(k);
        const std::string file = "odd" + std::to_string(k) + ".dta";
        ASSERT_TRUE(c.make(h.dir.Path(file)));
        ASSERT_NE(h.Start("System: " + system + "\nFdtaProc: " + file + " Mode= Playback\n" + Variables, k), nullptr);
        h.Step(2, k);
        EXPECT_EQ(EngineHarness::Texts(h.Box(system.c_str(), k)).back(), "Cannot open FdtaProc file " + file);
        EXPECT_NE(h.Log().find("** FdtaProc " + file + " not played: it " + c.what + " **"), std::string::npos)
            << h.Log();
        ++k;
    }
}

TEST_F(Playback, AFileWithoutColumnsPlaysNothing)
{
    ASSERT_NE(Start("1 2 3\n"), nullptr);
    h.Step(2);
    EXPECT_NE(h.Log().find("FdtaProc data.dta: no column lines in the header"), std::string::npos);
    EXPECT_EQ(Stops(), 0);
}

TEST_F(Playback, ADataLogOfTheSystemPlaysBackIntoTheSameVariables)
{
    // A system logs four steps of a disturbance (state, mode), a two-way
    // variable (model value) and a trend variable...
    const std::string vars = "DmmyAppl: a1\nNhist= 50\nNpred= 0\nDvr: FI101\nMode= TRACKING\nSvr: LI201\nTvr: TI104\n";
    Appl* logger = h.Start("System: plant\n" + vars);
    ASSERT_NE(logger, nullptr);
    logger->SysCommand(6); // data logging on
    std::vector<std::vector<double>> logged;
    auto* fi = dynamic_cast<Xvr*>(logger->FindXvr("FI101"));
    auto* li = dynamic_cast<Svr*>(logger->FindXvr("LI201"));
    auto* ti = dynamic_cast<Xvr*>(logger->FindXvr("TI104"));
    for (int i = 0; i < 4; ++i) {
        const int k = logger->N + 1;
        fi->Meas.put(k, [&] { smpl s; s.Set(10.5 + i, i == 2 ? 0x41 : 1); return s; }());
        li->Meas.put(k, [&] { smpl s; s.Set(50.25 - i, 1); return s; }());
        li->ModelValue.put(k, [&] { smpl s; s.Set(49 + 0.5 * i, 1); return s; }());
        ti->Meas.put(k, [&] { smpl s; s.Set(-1.5 * i, 1); return s; }());
        fi->Mode = i == 3 ? XvrMode::STOPPED : XvrMode::TRACKING;
        h.Step();
        logged.push_back({fi->Meas(k).value, double(fi->Meas(k).status), double(fi->Mode), li->Meas(k).value,
                          li->ModelValue(k).value, ti->Meas(k).value});
    }
    h.Delete(0);

    // ... and another system with the same variables replays the table.
    Appl* replay = h.Start("System: replay\nFdtaProc: plant_1.dta Mode= Playback\n" + vars, 1);
    ASSERT_NE(replay, nullptr);
    replay->SysCommand(6);
    h.Step(1, 1);
    fi = dynamic_cast<Xvr*>(replay->FindXvr("FI101"));
    li = dynamic_cast<Svr*>(replay->FindXvr("LI201"));
    ti = dynamic_cast<Xvr*>(replay->FindXvr("TI104"));
    for (const std::vector<double>& row : logged) {
        h.Step(1, 1);
        const int k = replay->N;
        EXPECT_EQ((std::vector<double>{fi->Meas(k).value, double(fi->Meas(k).status), double(fi->Mode),
                                       li->Meas(k).value, li->ModelValue(k).value, ti->Meas(k).value}),
                  row)
            << "step " << k;
    }
    h.Step(1, 1);
    EXPECT_EQ(Stops(), 1);
    EXPECT_EQ(h.Log().find("** FdtaProc"), std::string::npos) << h.Log();
    // The replay's own data log records the step that stopped it as read
    // from no row: the last values, not good.
    const std::string own = h.ReadFile("replay_1.dta");
    EXPECT_EQ(LastRowValue(own, "N.sample"), replay->N) << own;
    EXPECT_EQ(LastRowValue(own, "FI101"), logged.back()[0]) << own;
    EXPECT_EQ(LastRowValue(own, "FI101.STATE"), 0.0) << own;
}
