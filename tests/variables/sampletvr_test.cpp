// Lab-sample variables: manual samples with their steps and info code, the
// settings of the lab validation and how they travel over a link.
#include "enginefakes.h"
#include "engineharness.h"
#include "cnfg.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "sampletvr.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Null for a null root, for an unknown name and for a variable of another type, so a test checks
// the result before using it.
SampleTvr* Sample(Appl* root, const char* name = "lab")
{
    return root ? dynamic_cast<SampleTvr*>(root->FindXvr(name)) : nullptr;
}

} // namespace

TEST(SampleTvr, KindDefaultsAndKeywords)
{
    EngineHarness h;
    // SampleTime, RecievedTime, InfoCode and ManualSample get values here on purpose: the checks
    // below expect the unset state, which shows that the lines were read without effect.
    Appl* root = h.Start("System: plant\nDmmyAppl: a\n"
                         "SampleTvr: lab\nHighLimit= 12.5\nLowLimit= -1\nMaxDiff= 0.75\n"
                         "SampleTime= 5\nRecievedTime= 7\nInfoCode= 5\nManualSample= 1 2 3\n"
                         "SampleTvr: bare\n");
    SampleTvr* lab = Sample(root);
    SampleTvr* bare = Sample(root, "bare");
    ASSERT_TRUE(lab && bare);
    // The mask keeps the low 24 bits of kind, so whatever stands above them does not matter here.
    EXPECT_EQ(lab->kind & 0xffffff, 0x702100u);
    EXPECT_TRUE(lab->IsKind(XvrKind::Tvr)) << "a Tvr test matches a lab-sample variable";
    EXPECT_EQ(lab->GetHighLimit(), 12.5);
    EXPECT_EQ(lab->GetLowLimit(), -1.0);
    EXPECT_EQ(lab->GetMaxDiff(), 0.75);
    // Steps, info code and manual samples are not configuration values.
    EXPECT_EQ(lab->GetSampleTime(), -1);
    EXPECT_EQ(lab->GetRecievedTime(), -1);
    EXPECT_EQ(lab->GetInfoCode(), SampleInfo::NoHistory);
    EXPECT_EQ(lab->GetManualStep(), -1);
    // Refusals are logged between double asterisks, so finding none means that the ignored lines
    // were accepted without complaint.
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    // Without settings every positive lab value is above the high limit 0.
    EXPECT_EQ(bare->GetRampTime(), 1.0);
    EXPECT_EQ(bare->GetUpdateFrac(), 1.0);
    EXPECT_EQ(bare->GetHighLimit(), 0.0);
    EXPECT_EQ(bare->GetLowLimit(), 0.0);

    // The settings are written back; the steps and the manual sample never.
    const std::string text = ListParams(lab, Cnfg::ListValues);
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    const std::string written = dump.str();
    EXPECT_NE(written.find("HighLimit=  12.5"), std::string::npos) << written;
    EXPECT_NE(written.find("MaxDiff=  0.75"), std::string::npos) << written;
    // RampTime was not configured for lab, yet its default of 1 is written too.
    EXPECT_NE(written.find("RampTime=  1"), std::string::npos) << written;
    EXPECT_EQ(written.find("SampleTime="), std::string::npos);
    EXPECT_EQ(written.find("RecievedTime="), std::string::npos);
    EXPECT_EQ(written.find("ManualSample="), std::string::npos);
    // Only the sample step is listed for the operator.
    EXPECT_NE(text.find("SampleTime="), std::string::npos) << text;
    EXPECT_EQ(text.find("RecievedTime="), std::string::npos) << text;

    // The info texts the forms show.
    EXPECT_STREQ(SampleInfo::Text(0), "");
    EXPECT_STREQ(SampleInfo::Text(7), "BAD SAMPLE");
    // A code without a text gives an empty string, not null, so a form can show the result
    // directly.
    EXPECT_STREQ(SampleInfo::Text(9), "");
    EXPECT_FALSE(SampleInfo::IsAlarm(8));
    EXPECT_TRUE(SampleInfo::IsAlarm(5));
}

// A manual sample of 5.0 taken 3 steps ago, entered at step 100.
TEST(SampleTvr, ManualSampleStepsAndInfoCode)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nNhist= 200\nSampleTvr: lab\n");
    SampleTvr* lab = Sample(root);
    ASSERT_NE(lab, nullptr);
    // The first step is number 0, so 101 steps leave N at 100.
    h.Step(101);
    ASSERT_EQ(root->N, 100);
    // Set first so that the later check proves something: the manual sample must replace High with
    // Manual.
    lab->SetInfoCode(SampleInfo::High);
    lab->SetManualSample(5.0, 3);
    // With N at 100 the sample counts as received at the next step, 100 + 1 = 101, and as taken at
    // 100 - 3 = 97. The value itself is stored at the current step, 100.
    EXPECT_EQ(lab->GetRecievedTime(), 101);
    EXPECT_EQ(lab->GetSampleTime(), 97);
    EXPECT_EQ(lab->GetManualStep(), 101);
    EXPECT_EQ(lab->GetInfoCode(), SampleInfo::Manual);
    EXPECT_EQ(lab->Meas(100).value, 5.0);
    EXPECT_EQ(lab->Meas(100).status & 1, 1);
    // The validation takes it at the next step.
    EXPECT_FALSE(lab->IsReceivedNow());
    // N is moved by hand, without running a step, so only the comparison with the received step
    // can change the answer: false at 100, true at 101 and false again at 102.
    root->N = 101;
    EXPECT_TRUE(lab->IsReceivedNow());
    root->N = 102;
    EXPECT_FALSE(lab->IsReceivedNow());
}

// On a remote display the manual sample goes to the master as one line,
// which the master applies the same way.
TEST(SampleTvr, RemoteManualSampleReachesTheMaster)
{
    // Declared outside the block because it carries the message from the remote system to the
    // second one. The first harness is gone by the time the second starts a system of the same
    // name.
    std::string line;
    {
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start("System: plant\nRecLink: up\nRole= REMOTE\nDmmyAppl: a\nSampleTvr: lab\n");
        SampleTvr* lab = Sample(root);
        ASSERT_NE(lab, nullptr);
        root->N = 100;
        lab->SetManualSample(5.0, 3);
        EXPECT_EQ(lab->GetRecievedTime(), 101);
        auto* up = dynamic_cast<RecLink*>(root->xmsgs->Child("up"));
        ASSERT_NE(up, nullptr);
        ASSERT_EQ(up->sent.size(), 1u);
        // The three numbers are the received step, the sample step and the value. The closing null
        // character is part of the message and counts in its size.
        EXPECT_EQ(up->sent[0], std::string("UPDT  /Appls/a/Xvrs/lab.ManualSample= 101 97 5") + '\0');
        // Drops the 6 characters of "UPDT" with its two spaces and the null at the end, 7 in all,
        // which leaves the plain update line.
        line = up->sent[0].substr(6, up->sent[0].size() - 7);
    }
    EngineHarness h;
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nNhist= 200\nSampleTvr: lab\n");
    SampleTvr* lab = Sample(root);
    ASSERT_NE(lab, nullptr);
    h.Step(101);
    // No object is passed, so the variable is found by the path in the line. The steps come from
    // the line as well, which keeps sender and receiver in agreement.
    EXPECT_EQ(MmbrUpdt(line.c_str(), nullptr, MmbrFlag::Apply), 0);
    EXPECT_EQ(lab->GetRecievedTime(), 101);
    EXPECT_EQ(lab->GetSampleTime(), 97);
    EXPECT_EQ(lab->GetManualStep(), 101);
    EXPECT_EQ(lab->GetInfoCode(), SampleInfo::Manual);
    EXPECT_EQ(lab->Meas(100).value, 5.0);

    // An incomplete or unreadable line changes nothing.
    for (const char* bad : {"ManualSample= 7 6", "ManualSample= 7 x 1", "ManualSample= 7 6 1z"}) {
        // These lines have no path, so the variable is passed instead. Each begins with a readable
        // 7; that the received step stays 101 shows that nothing is stored before the whole line
        // has been read.
        EXPECT_NE(MmbrUpdt(bad, lab, MmbrFlag::Apply), 0) << bad;
        EXPECT_EQ(lab->GetRecievedTime(), 101) << bad;
        EXPECT_EQ(lab->Meas(100).value, 5.0) << bad;
    }
}

// Runs the same setters without and with a link. The values must be stored either way, while
// messages go out only in the second turn.
TEST(SampleTvr, SettersStoreAndForwardOnlyOverALink)
{
    for (bool withLink : {false, true}) {
        SCOPED_TRACE(withLink);
        EngineHarness h;
        RegisterEngineFakes();
        const std::string link = withLink ? "RecLink: master\nRole= MASTER\n" : "";
        // The change log is switched on so that the absence of HighLimit from it means something.
        Appl* root = h.Start("System: plant\nChngLogOn= 1\n" + link + "DmmyAppl: a\nSampleTvr: lab\n");
        SampleTvr* lab = Sample(root);
        ASSERT_NE(lab, nullptr);
        lab->SetHighLimit(9.5);
        lab->SetLowLimit(1.5);
        lab->SetMaxDiff(0.5);
        lab->SetRampTime(4);
        lab->SetUpdateFrac(0.25);
        EXPECT_EQ(lab->GetHighLimit(), 9.5);
        EXPECT_EQ(lab->GetLowLimit(), 1.5);
        EXPECT_EQ(lab->GetMaxDiff(), 0.5);
        EXPECT_EQ(lab->GetRampTime(), 4.0);
        EXPECT_EQ(lab->GetUpdateFrac(), 0.25);
        EXPECT_EQ(h.ReadFile("plant.chg").find("lab.HighLimit="), std::string::npos) << "not applied again";
        auto* master = dynamic_cast<RecLink*>(root->xmsgs->Child("master"));
        if (!withLink) {
            EXPECT_EQ(master, nullptr);
            continue;
        }
        ASSERT_NE(master, nullptr);
        const std::vector<std::string> expected = {
            std::string("UPDT  /Appls/a/Xvrs/lab.HighLimit= 9.5") + '\0',
            std::string("UPDT  /Appls/a/Xvrs/lab.LowLimit= 1.5") + '\0',
            std::string("UPDT  /Appls/a/Xvrs/lab.MaxDiff= 0.5") + '\0',
            std::string("UPDT  /Appls/a/Xvrs/lab.RampTime= 4") + '\0',
            std::string("UPDT  /Appls/a/Xvrs/lab.UpdateFrac= 0.25") + '\0',
        };
        // The whole list is compared, so each setter sends exactly one message, in the order of
        // the calls. Whole numbers go without decimals: 4, not 4.0.
        EXPECT_EQ(master->sent, expected);
    }
}

// The documentation page: the type word, then the parameter table.
TEST(SampleTvr, DocumentationPage)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nSampleTvr: lab\nText1= \"Naphtha 95 % point\"\n");
    ASSERT_NE(root, nullptr);
    root->WriteDocTo("");
    // The page is named after the variable's path, with the slashes turned into underscores.
    const std::string page = ReadTextFile(h.dir.Path("adoc") + "/Appls_a_Xvrs_lab.html");
    EXPECT_NE(page.find("Sample variabel  lab"), std::string::npos) << page;
    EXPECT_NE(page.find("Naphtha 95 % point"), std::string::npos);
    // Without a sample the table shows the unset step, -1.
    EXPECT_NE(page.find(">SampleTime</a></td><td width=70%>-1"), std::string::npos) << "the listed sample step";
    EXPECT_EQ(page.find("RecievedTime"), std::string::npos);
}
