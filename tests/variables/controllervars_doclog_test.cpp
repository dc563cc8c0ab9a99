// What the data logs and the documentation show of the controller's
// variables: the extra columns of controlled and manipulated variables, and
// the model tables of their pages (and of a disturbance's) under an MPC
// application running a transfer-function model.
#include "basemodl.h"
#include "cvr.h"
#include "dvr.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "mvr.h"
#include "testsupport.h"
#include "varfixtures.h"
#include "tablelines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a small controller system through the engine harness and compares the text it writes, data
// log lines and documentation pages, with expected strings put together by Pad and Row. The first
// three tests start from this configuration, the last from its own with a configured ExprModl. The
// page tests keep an order: start the system, attach a model to the application and settle what it
// can list, write the documentation, then read the pages back. TwoElementModl hands over its rows
// through DocModelRows, so table contents can be checked without step-response coefficients.
const char* const ControllerText = "System: plant\n"
                                   "TestVmpc: a\n"
                                   "Nhist= 20\n"
                                   "Npred= 10\n"
                                   "Cvr: FIC101\n"
                                   "Text1= \"Flow \xd8st\"\n"
                                   "Mode= TRACKING\n"
                                   "Mvr: FV101\n"
                                   "Text1= \"Valve\"\n"
                                   "Mode= ACTIVE\n"
                                   "Dvr: FI9\n"
                                   "Text1= \"Feed\"\n";

// n must not be negative: the cast to size_t would turn it into a huge length and the string
// constructor would throw.
std::string Pad(int n)
{
    return std::string(size_t(n), ' ');
}

// A transfer-function model in miniature: two step-response elements into
// FIC101, from FV101 and from FI9, both with an active model.
class TwoElementModl : public BaseModl {
public:
    TwoElementModl()
    {
        // The model tables depend on this value: the test that overwrites it before writing the
        // pages expects no table at all.
        kind = 0x500100;
        // The name becomes part of the page names, which is why the default path in Row ends in
        // "Modls_m_".
        SetName("m");
        fromMvr = new node("FIC101_FV101");
        fromDvr = new node("FIC101_FI9");
        Append(fromMvr);
        Append(fromDvr);
    }
    // Each row pairs the variable at the other end with the element between the two, so fromMvr is
    // listed for both FIC101 and FV101, with the partner swapped. The push order is the row order
    // the page test expects, Mvr before Dvr. A variable that matches none of the three pointers
    // adds nothing to rows.
    void DocModelRows(node* var, std::vector<DocModelRow>& rows) override
    {
        if (var == cvr) {
            rows.push_back({mvr, fromMvr});
            rows.push_back({dvr, fromDvr});
        } else if (var == mvr) {
            rows.push_back({cvr, fromMvr});
        } else if (var == dvr) {
            rows.push_back({cvr, fromDvr});
        }
    }
    // These stay null until a test looks up the variables in the started system. The comparisons
    // in DocModelRows use addresses, so an unset pointer matches no real variable.
    node* cvr = nullptr;
    node* mvr = nullptr;
    node* dvr = nullptr;
    node* fromMvr;
    node* fromDvr;
};

// A row of a model table; the element's page lies under the model m, or
// under its link in the model (the prefix path).
std::string Row(const std::string& label, const std::string& file, const std::string& name, const std::string& text,
                const std::string& element, const std::string& path = "Appls_a_Modls_m_")
{
    // Only the link takes the path; the link text and the image use the bare element name. With
    // element C1_M1 and path Appls_a_Modls_m_C1_ the link is Appls_a_Modls_m_C1_C1_M1.html, with
    // C1 in it twice.
    return "<tr>\n<td width=50%>" + label + "<a href=" + file + "#_top_>" + name + "</a> <br>" + text +
           "<br><br>Modell: <a href=" + path + element + ".html#_top_>" + element +
           "</a> </td><td width=50%><img src=" + element + ".png width=120 height=70></a>\n</td></tr>\n";
}

} // namespace

TEST(ControllerVariables, DataLogColumnsOfAControlledAndAManipulatedVariable)
{
    RegisterVariableFixtures();
    EngineHarness h;
    Appl* root = h.Start(ControllerText);
    ASSERT_NE(root, nullptr);
    // The cast gives null both for a variable that was not found and for one of another type, so
    // the assertions below cover both before the pointers are used.
    auto* cvr = dynamic_cast<Cvr*>(root->FindCvr("FIC101"));
    auto* mvr = dynamic_cast<Mvr*>(root->FindMvr("FV101"));
    ASSERT_NE(cvr, nullptr);
    ASSERT_NE(mvr, nullptr);
    root->SysCommand(6);
    // The samples are put one step ahead of the current one, so that the Step below works on them
    // and the last log row shows them.
    const int k = root->N + 1;
    // The status is logged in decimal: 0x41 comes out as 65 in the STATE column.
    cvr->Meas.put(k, Sample(48.5, 0x41));
    cvr->NomVal.put(k, Sample(49.25, 1));
    cvr->SetPnt.put(k, Sample(50, 1));
    cvr->High.put(k, Sample(90, 1));
    cvr->Low.put(k, Sample(10, 1));
    mvr->Meas.put(k, Sample(33, 1));
    mvr->Iv.put(k, Sample(30, 1));
    mvr->High.put(k, Sample(100, 1));
    // The status 0 does not keep the limit out of the log: its column still shows -5, and the
    // limits have no status column of their own.
    mvr->Low.put(k, Sample(-5, 0));
    h.Step();

    const std::vector<std::string> lines = SplitLines(h.ReadFile("plant_1.dta"));
    ASSERT_GE(lines.size(), 23u);
    // The padding is written out line by line because the name parts do not share one width: with
    // its blanks Col_5 takes 38 characters up to the slashes, Col_10 takes 39. The byte \xd8 is
    // expected unchanged here, while the pages show it as an HTML entity. The hex escape ends at
    // the s, which is no hex digit; a letter from a to f there would be read as part of it.
    const std::vector<std::string> expected = {
        "   Col_3= FIC101" + Pad(22) + "// TagFIC101 = 3;" + Pad(21) + "% Flow \xd8st",
        "   Col_4= FIC101.STATE" + Pad(16) + "// TagFIC101State = 4;" + Pad(15) + "% Flow \xd8st",
        "   Col_5= FIC101.NV" + Pad(19) + "// TagFIC101NomVal = 5;" + Pad(15) + "% Flow \xd8st",
        "   Col_6= FIC101.SP" + Pad(19) + "// TagFIC101SetPnt = 6;" + Pad(15) + "% Flow \xd8st",
        "   Col_7= FIC101.HI" + Pad(19) + "// TagFIC101High = 7;" + Pad(17) + "% Flow \xd8st",
        "   Col_8= FIC101.LO" + Pad(19) + "// TagFIC101Low = 8;" + Pad(18) + "% Flow \xd8st",
        "   Col_9= FIC101.MODE" + Pad(17) + "// TagFIC101Mode = 9;" + Pad(17) + "% Flow \xd8st",
        "   Col_10= FIC101.FS" + Pad(19) + "// TagFIC101FinalStatus = 10;" + Pad(10) + "% Flow \xd8st",
        "   Col_11= FV101" + Pad(22) + "// TagFV101 = 11;" + Pad(21) + "% Valve",
        "   Col_12= FV101.STATE" + Pad(16) + "// TagFV101State = 12;" + Pad(15) + "% Valve",
        "   Col_13= FV101.IV" + Pad(19) + "// TagFV101Iv = 13;" + Pad(19) + "% Valve",
        "   Col_14= FV101.HI" + Pad(19) + "// TagFV101High = 14;" + Pad(17) + "% Valve",
        "   Col_15= FV101.LO" + Pad(19) + "// TagFV101Low = 15;" + Pad(18) + "% Valve",
        "   Col_16= FV101.MODE" + Pad(17) + "// TagFV101Mode = 16;" + Pad(17) + "% Valve",
        "   Col_17= FV101.FS" + Pad(19) + "// TagFV101FinalStatus = 17;" + Pad(10) + "% Valve",
        "   Col_18= FI9" + Pad(24) + "// TagFI9 = 18;" + Pad(23) + "% Feed",
    };
    // Line and column numbers coincide: lines[3] describes Col_3, so the offset 3 serves both the
    // index and the message.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i + 3], expected[i]) << "column " << i + 3;

    const std::vector<std::string> row = Words(lines.back());
    ASSERT_EQ(row.size(), 21u);
    // Column n is word n - 1 of the row, so the words 2 to 16 are Col_3 to Col_17: eight values of
    // FIC101 and seven of FV101. The range stops before FI9 in Col_18. The size check above keeps
    // both iterators inside the row.
    const std::vector<std::string> values(row.begin() + 2, row.begin() + 17);
    // The configured modes appear as numbers, TRACKING as 1 and ACTIVE as 3. The final statuses
    // are taken from the objects after the step, so the test fixes their place in the row and not
    // their value.
    const std::vector<std::string> want = {"48.5", "65", "49.25", "50", "90", "10", "1", std::to_string(cvr->Status),
                                           "33",   "1",  "30",    "100", "-5", "3", std::to_string(mvr->Status)};
    EXPECT_EQ(values, want);
}

TEST(ControllerVariables, PagesShowTheActiveModelsOfATransferFunctionModel)
{
    RegisterVariableFixtures();
    EngineHarness h;
    Appl* root = h.Start(ControllerText);
    ASSERT_NE(root, nullptr);
    auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    ASSERT_NE(appl, nullptr);
    auto* model = new TwoElementModl;
    appl->Modls->Append(model);
    // Being in the Modls list is not the same as being the application's model; the test sets both
    // before the pages are written.
    appl->model = model;
    // DocModelRows recognises variables by address, so these must be the objects of the running
    // system and must be set before WriteDocTo.
    model->cvr = root->FindCvr("FIC101");
    model->mvr = root->FindMvr("FV101");
    model->dvr = root->FindDvr("FI9");
    root->WriteDocTo("");

    const std::string table = "<center><table width=90% border=2>\n";
    const std::string end = "</table></center>\n<br><hr>\n";
    const std::string cvrPage = h.ReadFile("adoc/Appls_a_Cvrs_FIC101.html");
    EXPECT_NE(cvrPage.find("<h1>\nKontrollert variabel  FIC101\n</h1>\nFlow &Oslash;st\n"), std::string::npos);
    // Heading, rows and closing tags are searched as one unbroken string, so an extra row, a
    // missing one or a changed order fails the test. The page is printed on failure.
    EXPECT_NE(cvrPage.find("<hr size=5>\n<b>Denne variabelen p&aring;virkes av f&oslash;lgende  aktive eksperimentelle "
                           "modeller:</b><br><br>\n" +
                           table + Row("Mvr: ", "Appls_a_Mvrs_FV101.html", "FV101", "Valve", "FIC101_FV101") +
                           Row("Dvr: ", "Appls_a_Dvrs_FI9.html", "FI9", "Feed", "FIC101_FI9") + end),
              std::string::npos)
        << cvrPage;

    const std::string mvrPage = h.ReadFile("adoc/Appls_a_Mvrs_FV101.html");
    EXPECT_NE(mvrPage.find("<h1>\nManipulert variabel  FV101\n</h1>\n"), std::string::npos);
    EXPECT_NE(mvrPage.find("<b>Denne variabelen har aktive eksperimentelle modeller mot f&oslash;lgende regulerte "
                           "variable:</b><br><br>\n" +
                           table +
                           Row("Cvr: ", "Appls_a_Cvrs_FIC101.html", "FIC101", "Flow &Oslash;st", "FIC101_FV101") + end),
              std::string::npos)
        << mvrPage;

    const std::string dvrPage = h.ReadFile("adoc/Appls_a_Dvrs_FI9.html");
    EXPECT_NE(dvrPage.find("<b>Denne variabelen har aktive eksperimentelle modeller mot f&oslash;lgende regulerte "
                           "variable:<b><br><br>\n" +
                           table + Row("Cvr: ", "Appls_a_Cvrs_FIC101.html", "FIC101", "Flow &Oslash;st", "FIC101_FI9") +
                           end),
              std::string::npos)
        << dvrPage;

    // The application page lists the three kinds of variable.
    const std::string applPage = h.ReadFile("adoc/Appls_a.html");
    // When a heading is absent, find gives npos, the largest size_t, so a missing left-hand
    // heading fails the comparison.
    EXPECT_LT(applPage.find("manipulerte variable<br>"), applPage.find("kontrollerte variable<br>"));
    EXPECT_LT(applPage.find("kontrollerte variable<br>"), applPage.find("m&aring;lte forstyrrelser<br>"));
    EXPECT_EQ(applPage.find("trend-variable"), std::string::npos);
}

TEST(ControllerVariables, NoModelTableWithoutATransferFunctionModel)
{
    RegisterVariableFixtures();
    EngineHarness h;
    Appl* root = h.Start(ControllerText);
    ASSERT_NE(root, nullptr);
    auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    ASSERT_NE(appl, nullptr);
    auto* model = new TwoElementModl;
    // Replaces the kind set by the constructor; the rest of the model stays able to deliver rows.
    model->kind = 0x500212; // another kind of model
    appl->Modls->Append(model);
    appl->model = model;
    // With cvr set, DocModelRows would offer two rows for FIC101, so a page without a table is not
    // explained by a model that has nothing to list.
    model->cvr = root->FindCvr("FIC101");
    root->WriteDocTo("");
    for (const char* page : {"adoc/Appls_a_Cvrs_FIC101.html", "adoc/Appls_a_Mvrs_FV101.html", "adoc/Appls_a_Dvrs_FI9.html"}) {
        SCOPED_TRACE(page);
        const std::string text = h.ReadFile(page);
        // The two searches below expect to find nothing and would also pass on an empty text, so
        // the page must first be shown to have content.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("Denne variabelen"), std::string::npos);
        EXPECT_EQ(text.find("border=2>\n<tr>\n<td width=50%>"), std::string::npos);
    }
}

TEST(ControllerVariables, TheTransferFunctionModelListsItsActiveElements)
{
    RegisterVariableFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\nTestVmpc: a\nCvr: C1\nMvr: M1\nMvr: M2\nDvr: D1\nExprModl: m\n");
    ASSERT_NE(root, nullptr);
    auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    ASSERT_NE(appl, nullptr);
    auto* model = dynamic_cast<ExprModl*>(appl->Modls->Child("m"));
    ASSERT_NE(model, nullptr);
    // The structure as the model builds it for its application.
    CurAppl = appl;
    // Calc receives only the flag, so the application is set in the global CurAppl beforehand. The
    // elements are looked up after this call, which builds them.
    model->Calc(CalcFlag::Reload);
    appl->model = model;
    for (const char* input : {"M1", "D1"}) {
        ExprIvr* e = model->FindElement("C1", input);
        ASSERT_NE(e, nullptr) << input;
        // A non-empty A is what makes an element count as active in the tables. Only the size is
        // set here, for C1 from M1 and from D1.
        e->A.Resize(3);
    }
    // M2 must have an element with an empty A. Otherwise its empty table further down could come
    // from a missing element instead of an inactive one.
    ASSERT_NE(model->FindElement("C1", "M2"), nullptr);
    ASSERT_EQ(model->FindElement("C1", "M2")->A.Size(), 0);

    root->WriteDocTo("");
    const std::string Under = "Appls_a_Modls_m_C1_";
    const std::string cvrPage = h.ReadFile("adoc/Appls_a_Cvrs_C1.html");
    // The D1 row must follow the M1 row directly and the table must end after it, which leaves no
    // room for M2 between or behind them. The description is empty because this configuration sets
    // no Text1.
    EXPECT_NE(cvrPage.find(Row("Mvr: ", "Appls_a_Mvrs_M1.html", "M1", "", "C1_M1", Under) +
                           Row("Dvr: ", "Appls_a_Dvrs_D1.html", "D1", "", "C1_D1", Under) + "</table></center>\n"),
              std::string::npos)
        << cvrPage;
    EXPECT_NE(h.ReadFile("adoc/Appls_a_Mvrs_M1.html")
                  .find(Row("Cvr: ", "Appls_a_Cvrs_C1.html", "C1", "", "C1_M1", Under) + "</table></center>\n"),
              std::string::npos);
    // An input whose element has no active model: the table stays empty.
    EXPECT_NE(h.ReadFile("adoc/Appls_a_Mvrs_M2.html").find("<center><table width=90% border=2>\n</table></center>\n"),
              std::string::npos);
    EXPECT_NE(h.ReadFile("adoc/Appls_a_Dvrs_D1.html")
                  .find(Row("Cvr: ", "Appls_a_Cvrs_C1.html", "C1", "", "C1_D1", Under) + "</table></center>\n"),
              std::string::npos);
    // The elements' own pages exist under the model.
    EXPECT_NE(h.ReadFile("adoc/Appls_a_Modls_m_C1_C1_M1.html").find("<h1>\nSprangresponsmodell C1_M1\n</h1>"),
              std::string::npos);
}
