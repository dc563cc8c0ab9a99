// Step-response elements: model files written and read back, resampling to
// the system's step time, the file names and the "models" folder, bad model
// files, settling length, plot range and the copies between versions.
#include "stepmodl.h"

#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<float> Coefs(const FVector& v)
{
    return std::vector<float>(v.Data(), v.Data() + v.Size());
}

void Fill(FVector& v, const std::vector<float>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

// A system with a step time, in a scratch folder that holds a "models"
// folder (unless told otherwise).
class ModelFiles : public ::testing::Test {
protected:
    explicit ModelFiles(bool withModels = true)
    {
        sys.root->Nsecs = 60.0f;
        if (withModels)
            QDir().mkdir("models");
    }
    // A file in the models folder.
    void Put(const std::string& name, const std::string& text) { WriteTextFile(dir.Path("models/" + name), text); }
    std::string Get(const std::string& name) { return ReadTextFile(dir.Path("models/" + name)); }
    // An element of this name below the root's "Procs" (the root deletes it).
    StepModl* InProcs(const char* name)
    {
        auto* e = new StepModl;
        e->SetName(name);
        sys.root->procs->Append(e);
        return e;
    }
    std::vector<std::string> Messages() const { return sys.Messages(); }

    ScratchDir dir;
    BareSystem sys{"plant"};
};

class NoModelsFolder : public ModelFiles {
protected:
    NoModelsFolder() : ModelFiles(false) {}
};

} // namespace

TEST_F(ModelFiles, AWrittenFileHasTheKeywordLayoutAndReadsBackToTheSameFile)
{
    StepModl e;
    e.SetName("T1_U1");
    e.Text1.Set("top");
    e.Atext.Set("lag1=5");
    e.Btext.Set("old");
    Fill(e.A, {1.0f / 6, 11.0f / 36, 91.0f / 216, 0.5f, 0.55f, 0.6f});
    Fill(e.B, {1.0f, -2.0f});
    Fill(e.C, {9.0f});
    e.Ctext.Set("candidate");
    ASSERT_EQ(e.WriteModelFile(), 1);
    EXPECT_STREQ(e.GetFileExt(), ".mdf");
    EXPECT_EQ(e.Nsecs, 60.0f);
    const std::string expected = "//        File=  models//T1_U1.mdf\n"
                                 "         Text1=  \"top\"\n"
                                 "         Text2=  \"\"\n"
                                 "         Atext=  \"lag1=5\"\n"
                                 "         Btext=  \"old\"\n"
                                 "         Nsecs=  60\n"
                                 "         Amodl=  6\n"
                                 "       0.16667       0.30556        0.4213           0.5          0.55\n"
                                 "           0.6\n"
                                 "         Bmodl=  2\n"
                                 "             1            -2\n";
    EXPECT_EQ(Get("T1_U1.mdf"), expected);

    StepModl back;
    back.SetName("T1_U1");
    EXPECT_EQ(back.ReadModelFile(), 1);
    EXPECT_STREQ(back.GetFileExt(), ".mdf");
    EXPECT_EQ(Coefs(back.A), (std::vector<float>{0.16667f, 0.30556f, 0.4213f, 0.5f, 0.55f, 0.6f}));
    EXPECT_EQ(Coefs(back.B), (std::vector<float>{1.0f, -2.0f}));
    EXPECT_EQ(back.C.Size(), 0); // the candidate never goes to a file
    EXPECT_STREQ(back.GetText1(), "top");
    EXPECT_STREQ(back.GetAtext(), "lag1=5");
    EXPECT_STREQ(back.GetBtext(), "old");
    ASSERT_EQ(back.WriteModelFile(), 1);
    EXPECT_EQ(Get("T1_U1.mdf"), expected);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ModelFiles, SixtySecondCoefficientsAreResampledToThirtyWithOneMessage)
{
    sys.root->Nsecs = 30.0f;
    std::string text = "Nsecs= 60\nAmodl= 10\n";
    for (int k = 0; k < 10; ++k)
        text += " " + std::to_string(k + 1);
    Put("C_U.mdf", text + "\nBmodl= 2\n 4 8\n");
    StepModl e;
    e.SetName("C_U");
    ASSERT_EQ(e.ReadModelFile(), 1);
    ASSERT_EQ(e.A.Size(), 21); // 10 * 60 / 30 + 1
    EXPECT_EQ(e.A[0], 0.5f);   // half of the old first coefficient
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(e.A[2 * k + 1], float(k + 1)) << k;
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(e.A[2 * k], k + 0.5f) << k; // midpoints
    EXPECT_EQ(e.A[20], 10.0f);
    EXPECT_EQ(Coefs(e.B), (std::vector<float>{2, 4, 6, 8, 8}));
    EXPECT_EQ(e.Nsecs, 30.0f);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Model reduction: 60 -> 30"});
}

TEST_F(ModelFiles, TenSecondCoefficientsAreResampledToThirty)
{
    sys.root->Nsecs = 30.0f;
    std::ostringstream text;
    text << "Nsecs= 10\nAmodl= 90\n";
    for (int k = 0; k < 90; ++k)
        text << ' ' << 0.25 * k;
    Put("C_U.mdf", text.str() + "\n");
    StepModl e;
    e.SetName("C_U");
    ASSERT_EQ(e.ReadModelFile(), 1);
    ASSERT_EQ(e.A.Size(), 31); // 90 * 10 / 30 + 1
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(e.A[i], 0.25f * (3 * i + 2)) << i;
    EXPECT_EQ(e.A[30], 0.25f * 89); // past the end: the last value held
    EXPECT_EQ(Messages(), std::vector<std::string>{"Model reduction: 10 -> 30"});
}

TEST_F(ModelFiles, AFileWithoutStepTimeTakesTheSystemsAndIsNotResampled)
{
    Put("C_U.mdf", "Amodl= 3\n 1 2 3\n");
    StepModl e;
    e.SetName("C_U");
    ASSERT_EQ(e.ReadModelFile(), 1);
    EXPECT_EQ(e.Nsecs, 60.0f);
    EXPECT_EQ(Coefs(e.A), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ModelFiles, ProcessElementsPreferPdfFilesAndFallBackToMdf)
{
    Put("Y_U.mdf", "Amodl= 1\n 1\n");
    Put("Y_U.pdf", "Amodl= 1\n 2\n");
    Put("Y_D.mdf", "Amodl= 1\n 3\n");
    StepModl model;
    model.SetName("Y_U");
    EXPECT_EQ(model.ReadModelFile(), 1);
    EXPECT_EQ(Coefs(model.A), std::vector<float>{1});
    EXPECT_STREQ(model.GetFileExt(), ".mdf");

    StepModl* proc = InProcs("Y_U");
    EXPECT_EQ(proc->ReadModelFile(), 1);
    EXPECT_EQ(Coefs(proc->A), std::vector<float>{2});
    EXPECT_STREQ(proc->GetFileExt(), ".pdf");

    StepModl* fallback = InProcs("Y_D");
    EXPECT_EQ(fallback->ReadModelFile(), 1);
    EXPECT_EQ(Coefs(fallback->A), std::vector<float>{3});
    EXPECT_STREQ(fallback->GetFileExt(), ".mdf");

    // A process element writes its ".pdf".
    ASSERT_EQ(fallback->WriteModelFile(), 1);
    EXPECT_STREQ(fallback->GetFileExt(), ".pdf");
    EXPECT_NE(Get("Y_D.pdf").find("//        File=  models//Y_D.pdf\n"), std::string::npos);

    // No file: nothing is said and the coefficients stay.
    StepModl none;
    none.SetName("Q_U");
    Fill(none.A, {4});
    EXPECT_EQ(none.ReadModelFile(), 0);
    EXPECT_EQ(Coefs(none.A), std::vector<float>{4});
    EXPECT_STREQ(none.GetFileExt(), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(NoModelsFolder, ReadingReportsTheMissingFolderAndWritingCreatesIt)
{
    StepModl e;
    e.SetName("C_U");
    Fill(e.A, {1, 2});
    EXPECT_EQ(e.ReadModelFile(), 0);
    EXPECT_EQ(Coefs(e.A), (std::vector<float>{1, 2}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"MISSING 'models' direcory"});
    EXPECT_NE(dir.LogText().find("MISSING 'models' direcory\n"), std::string::npos);

    ASSERT_EQ(e.WriteModelFile(), 1);
    EXPECT_TRUE(QFileInfo("models/C_U.mdf").isFile());
}

TEST_F(NoModelsFolder, AFileThatCannotBeWrittenIsLogged)
{
    WriteTextFile(dir.Path("models"), "a file in the folder's place");
    StepModl e;
    e.SetName("C_U");
    Fill(e.A, {1, 2});
    EXPECT_EQ(e.WriteModelFile(), 0);
    EXPECT_NE(dir.LogText().find("** UNABLE to open file models//C_U.mdf **\n"), std::string::npos) << dir.LogText();
    EXPECT_EQ(ReadTextFile(dir.Path("models")), "a file in the folder's place");
}

TEST_F(ModelFiles, NamesThatWouldLeaveTheModelsFolderAreRefused)
{
    // Files a refused name would reach.
    Put("x.mdf", "Amodl= 1\n 7\n");
    WriteTextFile(dir.Path("up.mdf"), "Amodl= 1\n 7\n");
    for (const char* name : {"../up", "..", "sub/x", "sub\\x", "a..b", ""}) {
        SCOPED_TRACE(name);
        StepModl e;
        e.SetName(name);
        Fill(e.A, {1});
        EXPECT_EQ(e.ReadModelFile(), -1);
        EXPECT_EQ(Coefs(e.A), std::vector<float>{1});
        EXPECT_EQ(e.WriteModelFile(), 0);
        const std::vector<std::string> messages = Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().rfind("Model file name refused: ", 0), 0u) << messages.back();
    }
    EXPECT_EQ(ReadTextFile(dir.Path("up.mdf")), "Amodl= 1\n 7\n");
    EXPECT_EQ(QDir("models").entryList(QDir::Files), QStringList{"x.mdf"});
}

// A bad file is reported and leaves the element as it was; unknown words
// are reported and the rest of the file is read.
TEST_F(ModelFiles, BadModelFilesAreReportedAndTheModelStaysUsable)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<float> a; // A afterwards (it was {1, 2} before)
        std::vector<std::string> messages;
    } const cases[] = {
        {"UnknownKeyword", "Gain= 5\nAmodl= 1\n 3\n", {3}, {"UNKNOWN model file key 5"}},
        {"UnknownWord", "garbage Amodl= 1\n 3\n", {3}, {"UNKNOWN model file key garbage"}},
        {"CandidateIsSkipped", "Cmodl= 2\n 8 9\nCtext= \"x\"\nAmodl= 1\n 3\n", {3}, {}},
        {"CommentsAreSkipped", "// Amodl= 1 9\nAmodl= 1\n 3\nxx/ Amodl= 1 8\nyy\\ Amodl= 1 7\n", {3}, {}},
        {"NotANumber", "Amodl= 3\n 1 x 3\n", {1, 2}, {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"TruncatedVector", "Amodl= 5\n 1 2\n", {1, 2}, {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"VectorRunsIntoKeyword", "Amodl= 3\n 1 2\nBmodl= 1\n 1\n", {1, 2},
         {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"AbsurdLength", "Amodl= 2000000000\n 1\n", {1, 2},
         {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"NegativeLength", "Amodl= -3\n 1\n", {1, 2},
         {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"TrailingCharacters", "Amodl= 2\n 1 2x\n", {1, 2},
         {"ILLEGAL model file value for Amodl= in C_U, model kept"}},
        {"NegativeStepTime", "Nsecs= -60\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"HugeStepTime", "Nsecs= 1e30\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"StepTimeOutOfRange", "Nsecs= 1e99\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        // A step time that would leave fewer than two coefficients (10
        // coefficients of 1e-6 s on a 60 s system) collapses the model.
        {"TinyStepTime", "Nsecs= 1e-6\nAmodl= 10\n 1 2 3 4 5\n 6 7 8 9 10\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"StepTimeLeavingOneCoefficient", "Nsecs= 6\nAmodl= 9\n 1 2 3 4 5\n 6 7 8 9\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"StepTimeLeavingTwoCoefficients", "Nsecs= 6\nAmodl= 10\n 1 2 3 4 5\n 6 7 8 9 10\n", {10, 10},
         {"Model reduction: 6 -> 60"}},
        {"NotANumberStepTime", "Nsecs= nan\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"InfiniteStepTime", "Nsecs= inf\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Nsecs= in C_U, model kept"}},
        {"UnquotedTextRunsOn", "Atext= \"open\nAmodl= 1\n 3\n", {1, 2},
         {"ILLEGAL model file value for Atext= in C_U, model kept"}},
        {"Empty", "", {1, 2}, {}},
        {"CrLfLines", "Nsecs= 60\r\nAmodl= 2\r\n 5 6\r\n", {5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareSystem fresh("plant");
        fresh.root->Nsecs = 60.0f;
        Put("C_U.mdf", c.text);
        StepModl e;
        e.SetName("C_U");
        Fill(e.A, {1, 2});
        e.Nsecs = 60.0f;
        e.Atext.Set("before");
        e.ReadModelFile();
        EXPECT_EQ(Coefs(e.A), c.a);
        EXPECT_EQ(e.Nsecs, 60.0f);
        if (c.a == std::vector<float>{1, 2}) {
            EXPECT_STREQ(e.GetAtext(), "before");
        }
        EXPECT_EQ(fresh.Messages(), c.messages);
        // The element is still usable: its model text reads back cleanly.
        std::ostringstream text;
        {
            CnfgOutputScope scope(&text, Cnfg::WriteObject);
            e.Keywords();
        }
        std::istringstream in(text.str());
        StepModl again;
        EXPECT_EQ(again.ReadModl(in), 0);
        EXPECT_EQ(Coefs(again.A), c.a);
    }
}

TEST_F(ModelFiles, AModelFileThatIsNoFileIsRefusedWithOneLine)
{
    for (const NotAFile& c : NotAFileCases()) {
        SCOPED_TRACE(c.name);
        BareSystem fresh("plant");
        ASSERT_TRUE(c.make(dir.Path("models/C_U.mdf")));
        StepModl e;
        e.SetName("C_U");
        Fill(e.A, {1, 2});
        EXPECT_EQ(e.ReadModelFile(), -1);
        EXPECT_EQ(Coefs(e.A), (std::vector<float>{1, 2}));
        const std::string line = std::string("Model file models//C_U.mdf not read: it ") + c.what;
        EXPECT_EQ(fresh.Messages(), std::vector<std::string>{line});
        EXPECT_NE(dir.LogText().find("** " + line + " **\n"), std::string::npos) << dir.LogText();
        QDir().rmdir("models/C_U.mdf");
        QFile::remove("models/C_U.mdf");
    }
}

TEST_F(ModelFiles, AFileOfGarbageIsReportedInAFewLines)
{
    std::string text;
    for (int k = 0; k < 5000; ++k)
        text += "w" + std::to_string(k) + " ";
    Put("C_U.mdf", text);
    StepModl e;
    e.SetName("C_U");
    EXPECT_EQ(e.ReadModelFile(), 1);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 10u); // the box keeps the last ten
    EXPECT_EQ(messages.back(), "UNKNOWN model file keys not shown: 4990");
    EXPECT_EQ(messages.front(), "UNKNOWN model file key w1");
}

TEST_F(ModelFiles, ARemoteDisplayStopsAtTheNextModelOfABatch)
{
    const std::string batch = "Amodl= 1\n 3\nMODL  next\nAmodl= 1\n 4\n";
    {
        std::istringstream in(batch);
        StepModl e;
        e.SetName("C_U");
        EXPECT_EQ(e.ReadModl(in), 0);
        EXPECT_EQ(Coefs(e.A), std::vector<float>{4});
        EXPECT_EQ(Messages(), (std::vector<std::string>{"UNKNOWN model file key MODL", "UNKNOWN model file key next"}));
    }
    RecLink remote;
    sys.root->remoteLink = &remote;
    std::istringstream in(batch);
    StepModl e;
    e.SetName("C_U");
    EXPECT_EQ(e.ReadModl(in), 0);
    EXPECT_EQ(Coefs(e.A), std::vector<float>{3});
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "MODL  next");
    sys.root->remoteLink = nullptr;
}

TEST(StepResponses, SettleLengthOfAStepAndOfResponsesThatNeverSettle)
{
    FVector v;
    Fill(v, std::vector<float>(20, 1.0f));
    // The filtered value is 1 - 0.7^(i+1); it comes within 0.5 % at i = 14.
    EXPECT_EQ(StepModl::SettleLength(v), 15);
    Fill(v, std::vector<float>(20, 0.0f)); // flat zero: never settles
    EXPECT_EQ(StepModl::SettleLength(v), 20);
    Fill(v, {1, 1, 1, 1});
    EXPECT_EQ(StepModl::SettleLength(v), 4);
    std::vector<float> late(30, 1.0f);
    late[29] = 2.0f; // settled, then moves again at the end
    Fill(v, late);
    EXPECT_EQ(StepModl::SettleLength(v), 30);
    v.Resize(0);
    EXPECT_EQ(StepModl::SettleLength(v), 0);
}

TEST(StepResponses, CopiesBetweenTheVersionsAndThePlotRange)
{
    StepModl e;
    e.CalcPlotRange();
    EXPECT_EQ(e.GetPlotMax(), 0.0f);
    EXPECT_EQ(e.GetPlotMin(), 0.0f);

    std::vector<float> c80(80);
    for (int i = 0; i < 80; ++i)
        c80[size_t(i)] = 0.01f * i;
    Fill(e.C, c80);
    e.Ctext.Set("identified");
    e.CLength = 25;
    e.BackupCmodl();
    EXPECT_EQ(e.B.Size(), 25);
    EXPECT_EQ(e.B[24], c80[24]);
    EXPECT_EQ(e.C.Size(), 80);
    EXPECT_STREQ(e.GetBtext(), "identified");

    Fill(e.A, {2, -1});
    e.Atext.Set("active");
    e.EditAmodl();
    EXPECT_EQ(Coefs(e.C), (std::vector<float>{2, -1}));
    EXPECT_EQ(e.GetCLength(), 2);
    EXPECT_STREQ(e.GetCtext(), "active");
    e.BackupAmodl();
    EXPECT_EQ(Coefs(e.B), (std::vector<float>{2, -1}));
    e.DeleteBmodl();
    EXPECT_EQ(e.B.Size(), 0);
    EXPECT_STREQ(e.GetBtext(), "");

    Fill(e.C, {-3, 1});
    Fill(e.B, {0.5f});
    e.CalcPlotRange();
    EXPECT_EQ(e.GetPlotMax(), 2.0f);
    EXPECT_EQ(e.GetPlotMin(), -3.0f);
    e.DeleteCmodl();
    EXPECT_EQ(e.C.Size(), 0);

    std::ostringstream html;
    e.SetName("C1_U1");
    e.HtmlImage(html);
    EXPECT_EQ(html.str(), "<img src=C1_U1.png width=120 height=70></a>\n");
}
