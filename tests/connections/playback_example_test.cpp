// The bundled playback example: the column's data log, written by the
// program, played back into the same variables row by row until the run
// stops at its end.
#include "connregister.h"
#include "engineharness.h"
#include "testsupport.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

TEST(PlaybackExample, TheColumnLogPlaysRowByRowAndStopsAtItsEnd)
{
    EngineHarness h;
    RegisterConnectionClasses();
    const std::string log = ReadTextFile(TestDataPath("../../examples/column_log.dta"));
    ASSERT_FALSE(log.empty());
    h.WriteFile("column_log.dta", log);

    // The rows as the file holds them: after the empty line ending the header.
    std::vector<std::vector<double>> rows;
    std::istringstream in(log);
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        if (header) {
            header = !line.empty();
            continue;
        }
        std::istringstream words(line);
        std::vector<double> row;
        for (double v; words >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 61u);

    h.SetConfiguration(0, TestDataPath("../../examples/column_playback.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(); // step 0 plays nothing
    auto var = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); };
    // Columns: 3 TopComp, 11 BottomComp, 19 Reflux, 33 FeedFlow, 41 Separation.
    for (const std::vector<double>& row : rows) {
        h.Step();
        const int n = root->N;
        ASSERT_EQ(row.size(), 41u);
        EXPECT_EQ(var("TopComp")->Meas(n).value, row[2]) << n;
        EXPECT_EQ(var("BottomComp")->Meas(n).value, row[10]) << n;
        EXPECT_EQ(var("Reflux")->Meas(n).value, row[18]) << n;
        EXPECT_EQ(var("FeedFlow")->Meas(n).value, row[32]) << n;
        EXPECT_EQ(var("Separation")->Meas(n).value, row[40]) << n;
    }
    auto stops = [&h] { return std::count(h.mainForm.calls.begin(), h.mainForm.calls.end(), "stopRun"); };
    EXPECT_EQ(stops(), 0);
    h.Step();
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
}

TEST(PlaybackExample, ARowThatDoesNotFitItsLineIsLostAndEveryOtherPlaysAtItsOwnStep)
{
    EngineHarness h;
    RegisterConnectionClasses();
    std::string log = ReadTextFile(TestDataPath("../../examples/column_log.dta"));
    // The rows after the empty line ending the header, one a line; row 5
    // loses its last number, and row 9 is written over two lines.
    const size_t dataStart = log.find("\n\n") + 2;
    std::vector<std::string> lines;
    std::istringstream in(log.substr(dataStart));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 61u);
    std::vector<std::vector<double>> rows;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::vector<double> row;
        for (double v; words >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    lines[4].erase(lines[4].find_last_not_of(" \t") + 1);
    lines[4].erase(lines[4].find_last_of(" \t"));
    const size_t cut = lines[8].find(' ', lines[8].size() / 2);
    const std::string firstHalf = lines[8].substr(0, cut);
    lines[8] = firstHalf + "\n" + lines[8].substr(cut + 1);
    std::string damaged = log.substr(0, dataStart);
    for (const std::string& line : lines)
        damaged += line + "\n";
    h.WriteFile("column_log.dta", damaged);

    h.SetConfiguration(0, TestDataPath("../../examples/column_playback.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step();
    auto var = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); };
    // The file's rows are one a line: each line plays at its own step. The
    // fifth line's step and those of the two halves of the ninth row set
    // nothing; every whole row plays, the reflux move at the step of its
    // line.
    std::vector<int> rowOfLine; // -1: a line that is no whole row
    for (int k = 0; k < 61; ++k) {
        rowOfLine.push_back(k == 4 || k == 8 ? -1 : k);
        if (k == 8)
            rowOfLine.push_back(-1);
    }
    const int first = root->N + 1;
    for (size_t line = 0; line < rowOfLine.size(); ++line) {
        h.Step();
        const int n = root->N;
        ASSERT_EQ(n, first + int(line));
        const int k = rowOfLine[line];
        if (k < 0) {
            // A step without data: the values of the step before, bad.
            for (const char* name : {"TopComp", "Reflux", "Separation"}) {
                EXPECT_EQ(var(name)->Meas(n).status & 1, 0) << name << " line " << line + 1;
                EXPECT_EQ(var(name)->Meas(n).value, var(name)->Meas(n - 1).value) << name;
            }
            continue;
        }
        EXPECT_EQ(var("TopComp")->Meas(n).status & 1, 1) << "row " << k + 1;
        EXPECT_EQ(var("TopComp")->Meas(n).value, rows[size_t(k)][2]) << "row " << k + 1;
        EXPECT_EQ(var("Reflux")->Meas(n).value, rows[size_t(k)][18]) << "row " << k + 1;
        EXPECT_EQ(var("Separation")->Meas(n).value, rows[size_t(k)][40]) << "row " << k + 1;
    }
    h.Step();
    EXPECT_EQ(std::count(h.mainForm.calls.begin(), h.mainForm.calls.end(), "stopRun"), 1);
    std::istringstream halves(firstHalf);
    int inFirstHalf = 0;
    for (std::string w; halves >> w;)
        ++inFirstHalf;
    for (const std::string& text : {std::string("line 48 holds 40 of the 41 numbers of a row, row skipped"),
                                    "line 52 holds " + std::to_string(inFirstHalf) + " of the 41 numbers of a row, row skipped",
                                    "line 53 holds " + std::to_string(41 - inFirstHalf) +
                                        " of the 41 numbers of a row, row skipped"})
        EXPECT_NE(h.Log().find(text), std::string::npos) << text << "\n" << h.Log();
}
