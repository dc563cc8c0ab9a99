// The asynchronous group of an OPC connection on the simulated server:
// data changes stored by the sink between steps and taken once, converted
// in the step; ages from time stamps on the injected clock; the write
// items apart from the sampled ones; the hourly refresh.
#include "opcfixture.h"

#include <gtest/gtest.h>

namespace {

// A fixed instant (2026-03-02 12:00 UTC) and the clock set to t seconds
// after it.
constexpr long long Epoch = 1772452800000LL;
void ClockAt(double seconds)
{
    ComStandIn::SetClock([seconds] { return Epoch + (long long)(seconds * 1000.0); });
}
DATE DateAt(double seconds) { return ComStandIn::DateFromMsecs(Epoch + (long long)(seconds * 1000.0)); }

// A client with the asynchronous group made active (its first reports
// taken), as at the end of a connection.
struct AsyncClient : OpcClient {
    explicit AsyncClient(int site, float nsecs = 60.0f) : OpcClient(site)
    {
        sys.root->Nsecs = nsecs;
        ClockAt(0.0);
        EXPECT_TRUE(Connect());
    }
    // The item under its ID at the site (the name when none is given).
    OPCHANDLE Sample(const std::string& name, VARTYPE vt, double value, const std::string& id = std::string())
    {
        sim.AddItem(id.empty() ? name : id, vt, value);
        OPCHANDLE h = 9999;
        EXPECT_TRUE(proc->AddAsyncSampleItem(name.c_str(), &h));
        return h;
    }
    void Activate()
    {
        BOOL active = TRUE;
        DWORD revised = 0;
        ASSERT_NE(proc->AsyncGroupState, nullptr);
        proc->AsyncGroupState->SetState(nullptr, &revised, &active, nullptr, nullptr, nullptr, nullptr);
        sim.Pump();
        for (auto& entry : proc->AsyncTags)
            entry.second->pending = 0;
    }
};

} // namespace

TEST(OpcAsync, ATakeConvertsOnlyTheNewestReportAndHandsItOutOnce)
{
    AsyncClient c(VELMAR);
    const OPCHANDLE h = c.Sample("LAB1", VT_R8, 1.0);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(c.Listing(), "\nAdded group KORVAN_ASYNC, datarate = 1000 ms\n\t LAB1\t Datatype=Double\n");
    c.Activate();

    // A bad report, then a good one, before the link runs: only the second
    // is converted (no bad quality logged).
    c.sim.SetValue("LAB1", 2.0);
    c.sim.SetQuality("LAB1", OPC_QUALITY_COMM_FAILURE);
    EXPECT_EQ(c.sim.Pump(), 1);
    c.sim.SetValue("LAB1", 3.5);
    EXPECT_EQ(c.sim.Pump(), 1);
    EXPECT_EQ(c.proc->AsyncTags[h]->pending, 1) << "the sink only stores";
    double v = -7.0;
    int good = -7;
    EXPECT_EQ(c.proc->TakeAsyncValue(h, &v, &good), 1);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(good, 1);
    EXPECT_FALSE(Has(c.Log(), "OPC BAD"));

    // Nothing new: the outputs stay as they are.
    v = -7.0;
    good = -7;
    EXPECT_EQ(c.proc->TakeAsyncValue(h, &v, &good), 0);
    EXPECT_EQ(v, -7.0);
    EXPECT_EQ(good, -7);
    EXPECT_EQ(c.proc->TakeAsyncValue(h + 1, &v, &good), 0) << "unknown handle";

    // A bad report is handed out with its quality and logged.
    c.sim.SetQuality("LAB1", OPC_QUALITY_COMM_FAILURE);
    c.sim.Pump();
    EXPECT_EQ(c.proc->TakeAsyncValue(h, &v, &good), 1);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(good, 0);
    EXPECT_TRUE(Has(c.Log(), ": LAB1: OPC BAD quality, Communication failure, value= 3.5\n"));
}

TEST(OpcAsync, ReportsConvertByTheirType)
{
    AsyncClient c(VINTERBERG);
    c.sim.AddTextItem("plant.KORVANID", "plant");
    const OPCHANDLE h = c.Sample("LAB1", VT_R8, 1.0);
    c.Activate();
    struct Case {
        VARTYPE vt;
        double number;   // the reported number (or a text for VT_BSTR)
        WORD quality;
        double expected; // the value taken
        int good;
    } const cases[] = {
        {VT_I2, 12, OPC_QUALITY_GOOD, 12.0, 1},
        {VT_I4, -40000, OPC_QUALITY_GOOD, -40000.0, 1},
        {VT_R4, 0.5, OPC_QUALITY_GOOD, 0.5, 1},
        {VT_BOOL, 1, OPC_QUALITY_GOOD, 1.0, 1},
        {VT_BSTR, 0, OPC_QUALITY_GOOD, -1.0, 0}, // no number: bad whatever the quality
        {VT_UI1, 200, OPC_QUALITY_GOOD, 200.0, 1},
        {VT_R8, 8.0, OPC_QUALITY_COMM_FAILURE, 0.0, 0}, // VINTERBERG: a bad value is 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.vt);
        VARIANT v;
        VariantInit(&v);
        v.vt = k.vt;
        switch (k.vt) {
        case VT_I2: v.iVal = SHORT(k.number); break;
        case VT_I4: v.lVal = LONG(k.number); break;
        case VT_R4: v.fltVal = float(k.number); break;
        case VT_BOOL: v.boolVal = VARIANT_TRUE; break;
        case VT_BSTR: v.bstrVal = SysAllocString(u"RUNNING"); break;
        case VT_UI1: v.bVal = BYTE(k.number); break;
        default: v.dblVal = k.number; break;
        }
        c.sim.SetVariant("LAB1", v);
        VariantClear(&v);
        c.sim.SetQuality("LAB1", k.quality);
        c.sim.Pump();
        double value = -7.0;
        int good = -7;
        ASSERT_EQ(c.proc->TakeAsyncValue(h, &value, &good), 1);
        EXPECT_EQ(value, k.expected);
        EXPECT_EQ(good, k.good);
    }
}

TEST(OpcAsync, TheAgeComesFromTheItemsTimeStampOrElseFromTheReport)
{
    AsyncClient c(VELMAR, 60.0f);
    const OPCHANDLE h = c.Sample("LAB1", VT_R8, 1.0);
    c.Activate();
    c.sim.SetValue("LAB1", 4.0); // stamped at the clock: 0 s
    c.sim.Pump();
    ClockAt(150.0);
    double v = 0;
    int age = -7, good = 0;
    ASSERT_EQ(c.proc->TakeAsyncSample(h, &v, &age, &good), 1);
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(age, 2) << "150 s at 60 s a step";

    // The item's time stamp cannot be read: the report's own stamp serves.
    c.sim.SetValue("LAB1", 5.0); // stamped at 150 s
    c.sim.Pump();
    c.sim.SetPropertyError("LAB1", E_FAIL);
    ClockAt(150.0 + 3 * 60.0);
    ASSERT_EQ(c.proc->TakeAsyncSample(h, &v, &age, &good), 1);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(age, 3);
    EXPECT_TRUE(Has(c.Log(), "Error reading timestamp for - LAB1 :Function failed\n"));
    EXPECT_TRUE(Has(c.Log(), "Item: LAB1, age from the time stamp of the data change\n"));

    // Neither: the report is lost.
    VARIANT nothing;
    VariantInit(&nothing);
    nothing.vt = VT_R8;
    nothing.dblVal = 6.0;
    c.proc->StoreAsyncData(h, nothing, FILETIME{0, 0}, OPC_QUALITY_GOOD);
    age = -7;
    EXPECT_EQ(c.proc->TakeAsyncSample(h, &v, &age, &good), 0);
    EXPECT_EQ(age, -7);
    EXPECT_TRUE(Has(c.Log(), "Item: LAB1, no time stamp, the value is not taken\n"));
}

TEST(OpcAsync, DateItemsGiveTheirAgeInLocalTime)
{
    ScopedTimeZone tz("CET-1");
    AsyncClient c(BREKKVIK, 30.0f);
    const OPCHANDLE h = c.Sample("LAB1.TIME", VT_DATE, 0.0);
    c.Activate();
    ClockAt(1000.0);
    // A sample taken 95 s ago by the plant's (local) clock: 3 steps.
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DATE;
    d.date = DateAt(1000.0 - 95.0 + 3600.0);
    c.sim.SetVariant("LAB1.TIME", d);
    c.sim.Pump();
    int age = -7, good = -7;
    ASSERT_EQ(c.proc->TakeAsyncAge(h, &age, &good), 1);
    EXPECT_EQ(age, 3);
    EXPECT_EQ(good, 1);

    // A date of 0 gives nothing new; a type that holds no date gives -1.
    d.date = 0.0;
    c.sim.SetVariant("LAB1.TIME", d);
    c.sim.Pump();
    age = -7;
    EXPECT_EQ(c.proc->TakeAsyncAge(h, &age, &good), 0);
    EXPECT_EQ(age, -7);
    c.sim.SetValue("LAB1.TIME", 0.0);
    VARIANT i4;
    VariantInit(&i4);
    i4.vt = VT_I4;
    i4.lVal = 5;
    c.sim.SetVariant("LAB1.TIME", i4);
    c.sim.Pump();
    EXPECT_EQ(c.proc->TakeAsyncAge(h, &age, &good), 0);
    EXPECT_EQ(c.proc->AsyncTags[h]->ageSteps, -1);
    EXPECT_TRUE(Has(c.Log(), "Item: LAB1.TIME, unknown datatype for time\n"));
}

TEST(OpcAsync, AWriteItemsDataChangeNeverLandsInASampledItem)
{
    AsyncClient c(VINTERBERG_IP21);
    const OPCHANDLE sampled = c.Sample("LAB1", VT_R8, 1.0, "\"LAB1\".ip_value");
    c.sim.AddItem("\"EST1\"", VT_R4, 0.0);
    OPCHANDLE server = 0;
    VARTYPE type = VT_EMPTY;
    ASSERT_TRUE(c.proc->AddAsyncWriteItem("EST1", &server, &type));
    EXPECT_EQ(type, VT_R4);
    EXPECT_EQ(c.proc->AsyncWriteCount, 1);
    c.Activate();

    // The write and the data change it causes.
    ASSERT_TRUE(c.proc->AsyncWrite(server, 42.5, type));
    c.sim.Pump();
    double v = -7;
    int good = -7;
    EXPECT_EQ(c.proc->TakeAsyncValue(sampled, &v, &good), 0);
    ASSERT_FALSE(c.sim.Writes().empty());
    const OpcSim::WriteCall& call = c.sim.Writes().back();
    EXPECT_TRUE(call.async);
    EXPECT_EQ(call.transaction, 1u);
    ASSERT_EQ(call.items.size(), 1u);
    EXPECT_EQ(call.items[0].itemId, "\"EST1\"");
    EXPECT_EQ(call.items[0].vt, VT_R4);
    EXPECT_EQ(call.items[0].value, 42.5);

    // A refused write is logged by its result.
    c.sim.FailCall(OpcSim::Call::AsyncWrite, E_FAIL);
    EXPECT_FALSE(c.proc->AsyncWrite(server, 1.0, VT_I2));
    EXPECT_TRUE(Has(c.Log(), ": Write error: Function failed\n"));
}

TEST(OpcAsync, TheIp21SitesRefreshTheGroupAboutOnceAnHour)
{
    for (int site : {BREKKVIK_IP21, VINTERBERG_IP21, BREKKVIK}) {
        SCOPED_TRACE(site);
        AsyncClient c(site, 7.0f);
        ASSERT_TRUE(c.proc->AddAsyncGroup());
        std::vector<int> refreshed;
        for (int n : {0, 1, 513, 514, 515, 1028}) {
            const int before = c.sim.CallCount(OpcSim::Call::Refresh2);
            c.sys.SetN(n);
            c.proc->Calc(CalcFlag::ReadInputs);
            if (c.sim.CallCount(OpcSim::Call::Refresh2) > before)
                refreshed.push_back(n);
        }
        EXPECT_EQ(refreshed, site == BREKKVIK ? std::vector<int>{} : (std::vector<int>{514, 1028}));
    }
}

TEST(OpcAsync, AFailedAddIsReportedAndEndsTheProgramAtVinterberg)
{
    AsyncClient c(BREKKVIK_IP21);
    c.sim.AddItem("IP_AnalogDef.LAB11 IP_TREND_VALUE", VT_R8, 1.0);
    OPCHANDLE h = 0;
    EXPECT_TRUE(c.proc->AddAsyncSampleItem("LAB1", &h));
    EXPECT_FALSE(c.proc->AddAsyncSampleItem("LAB2", &h));
    EXPECT_EQ(c.proc->AsyncSampleCount, 2) << "counted also when the add fails";
    EXPECT_TRUE(Has(c.Listing(), "\nERROR adding Item: IP_AnalogDef.LAB21 IP_TREND_VALUE\n"));

    AsyncClient v(VINTERBERG);
    EXPECT_THROW(v.proc->AddAsyncSampleItem("LAB2", &h), ConnectionsExitScope::Exited);
    EXPECT_EQ(v.exits.codes, std::vector<int>{0});
}
