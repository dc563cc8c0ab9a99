// The documentation of a configured system: the example configuration's
// pages, their names, titles and headings, and every link between them.
#include "engineharness.h"
#include "testsupport.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Every page of the "adoc" folder by file name (the bytes of the name as
// they are, Latin-1 letters included).
std::map<std::string, std::string> Pages(const std::string& folder)
{
    std::map<std::string, std::string> pages;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0)
                pages[file] = ReadTextFile(folder + "/" + file);
        }
        closedir(dir);
    }
    return pages;
}

// A link's file name as the browser opens it: "%" and two hex digits
// stand for that byte.
std::string Decoded(const std::string& link)
{
    std::string file;
    for (size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size() && std::isxdigit((unsigned char)link[i + 1]) &&
            std::isxdigit((unsigned char)link[i + 2])) {
            file += char(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            file += link[i];
        }
    }
    return file;
}

// The files a page's links open: each link's target up to its anchor (an
// unquoted link also ends at a blank or ">"), decoded.
std::vector<std::string> Links(const std::string& page)
{
    std::vector<std::string> links;
    for (size_t at = page.find("href="); at != std::string::npos; at = page.find("href=", at + 1)) {
        size_t start = at + 5;
        const bool quoted = page[start] == '"';
        if (quoted)
            ++start;
        const size_t end = page.find_first_of(quoted ? "#\"" : "# >", start);
        links.push_back(Decoded(page.substr(start, end - start)));
    }
    return links;
}

// The pages the engine leaves to be supplied beside its own.
bool Supplied(const std::string& link)
{
    const std::string gen = "_GenDok.html";
    return link == "KorvanParams.html" ||
           (link.size() > gen.size() && link.compare(link.size() - gen.size(), gen.size(), gen) == 0);
}

// The example's model files, copied beside the harness's configuration.
void CopyExampleModels()
{
    QDir().mkpath("models");
    const QDir examples(QString::fromStdString(TestDataPath("../../examples/models")));
    for (const QString& f : examples.entryList({"*.pdf"}, QDir::Files))
        QFile::copy(examples.filePath(f), "models/" + f);
}

} // namespace

TEST(DocumentationPages, TheExampleSystemIsDocumentedWithLinksThatResolve)
{
    EngineHarness h;
    CopyExampleModels();
    h.SetConfiguration(0, TestDataPath("../../examples/column.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(2);
    root->WriteDocTo("");

    const std::map<std::string, std::string> pages = Pages(h.dir.Path("adoc"));
    // One page for the system, the application, each variable, the
    // simulating process connection and each of its step-response elements,
    // with the type word each class gives its heading.
    std::map<std::string, std::string> headings = {
        {"column.html", "Korvan system column"},
        {"Appls_monitor.html", "Applikasjon monitor"},
        {"Appls_monitor_Mvrs_Reflux.html", "Manipulert variabel  Reflux"},
        {"Appls_monitor_Mvrs_Steam.html", "Manipulert variabel  Steam"},
        {"Appls_monitor_Cvrs_TopComp.html", "Kontrollert variabel  TopComp"},
        {"Appls_monitor_Cvrs_BottomComp.html", "Kontrollert variabel  BottomComp"},
        {"Appls_monitor_Dvrs_FeedFlow.html", "M&aring;lt forstyrrelse  FeedFlow"},
        {"Appls_monitor_Xvrs_TrayTemp.html", "Trendet variabel  TrayTemp"},
        {"Appls_monitor_Xvrs_Separation.html", "Trendet variabel  Separation"},
        {"Appls_monitor_Xvrs_RefluxDrum.html", "To-veis variabel  RefluxDrum"},
        {"Appls_monitor_Xvrs_TopComposition.html", "Estimert variabel  TopComposition"},
        {"Procs_monitor.html", "Prosesskobling monitor"},
    };
    for (const char* cvr : {"TopComp", "BottomComp"})
        for (const char* input : {"Reflux", "Steam", "FeedFlow"}) {
            const std::string element = std::string(cvr) + "_" + input;
            headings["Procs_monitor_" + std::string(cvr) + "_" + element + ".html"] = "Sprangresponsmodell " + element;
        }
    std::set<std::string> names;
    for (const auto& p : pages)
        names.insert(p.first);
    std::set<std::string> expected;
    for (const auto& hd : headings)
        expected.insert(hd.first);
    EXPECT_EQ(names, expected);

    for (const auto& p : pages) {
        SCOPED_TRACE(p.first);
        const std::string stem = p.first.substr(0, p.first.find('.'));
        const std::string& page = p.second;
        EXPECT_EQ(page.find("<html>\n<head>\n<title>\n KorvanDoc " + stem + "\n</title>\n"), 0u);
        EXPECT_NE(page.find("<h1>\n" + headings.at(p.first) + "\n</h1>\n"), std::string::npos);
        EXPECT_NE(page.find("<p align=right>System: <a href=column.html#_top_>column</a></p>"), std::string::npos);
        const std::string tail = "<hr size=5>\n</body>\n";
        EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
        for (const std::string& link : Links(page)) {
            if (Supplied(link))
                continue;
            EXPECT_EQ(pages.count(link), 1u) << "link to " << link;
        }
    }

    // The system page lists the application and the process connection;
    // the application page its four lists of variables.
    const std::string& system = pages.at("column.html");
    EXPECT_NE(system.find("<a href=Appls_monitor.html#_top_>monitor</a> </td><td width=70%>Column monitor"),
              std::string::npos);
    EXPECT_NE(system.find("Prosesskoblinger:<br>"), std::string::npos);
    EXPECT_NE(system.find("<a href=Procs_monitor.html#_top_>monitor</a> </td><td width=70%>Wood-Berry column model"),
              std::string::npos);
    const std::string& appl = pages.at("Appls_monitor.html");
    EXPECT_NE(appl.find("<b>Utfyllende dokumentasjon: <a href=monitor_GenDok.html#_top_>monitor_GenDok</a><br><br>\n"),
              std::string::npos);
    for (const char* list : {"manipulerte variable<br>", "kontrollerte variable<br>", "m&aring;lte forstyrrelser<br>",
                             "trend-variable<br>"})
        EXPECT_NE(appl.find(list), std::string::npos) << list;
    // A dummy application shows no model tables on its variables' pages.
    EXPECT_EQ(pages.at("Appls_monitor_Cvrs_TopComp.html").find("Denne variabelen"), std::string::npos);
    // A step-response element's page shows its image.
    EXPECT_NE(pages.at("Procs_monitor_TopComp_TopComp_Reflux.html")
                  .find("<hr size=5>\n<img src=TopComp_Reflux.png width=120 height=70></a>\n<br><hr>\n"),
              std::string::npos);
    EXPECT_NE(appl.find("<a href=\"KorvanParams.html#Nhist\">Nhist</a></td><td width=70%>200</td>"), std::string::npos);
    // A variable page shows its texts and its parameters.
    const std::string& temp = pages.at("Appls_monitor_Xvrs_TrayTemp.html");
    EXPECT_NE(temp.find("\nTemperature of tray 4\n<br>\nTI-104\n<hr size=5>\n"), std::string::npos);
    EXPECT_NE(temp.find("<a href=\"KorvanParams.html#Unit\">Unit</a></td><td width=70%>&quot;degF&quot;</td>"),
              std::string::npos);
    EXPECT_EQ(h.Log(), "");
}

// Names may hold characters that mean something in a link ("#" starts
// the anchor, "%" an escape, "?" a query, "&" an entity): every link still
// opens the page it names.
TEST(DocumentationPages, LinksResolveForNamesWithCharactersThatMeanSomethingInALink)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant#1\n"
                         "DmmyAppl: a%1\nTvr: T#1\nTvr: P%25\nTvr: Q?3\nTvr: A&B\nTvr: \xd8st\n"
                         "Dvr: D#2\nCvr: C?2\nMvr: M%2\n");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->FindXvr("T#1"), nullptr) << h.Log();
    root->WriteDocTo("");
    const std::map<std::string, std::string> pages = Pages(h.dir.Path("adoc"));
    EXPECT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages.count("Appls_a%1_Xvrs_T#1.html"), 1u);
    size_t links = 0;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.first);
        for (const std::string& link : Links(p.second)) {
            if (Supplied(link))
                continue;
            ++links;
            EXPECT_EQ(pages.count(link), 1u) << "link to " << link;
        }
    }
    // Each page's system link, the system's link to the application and
    // the application's to its eight variables.
    EXPECT_EQ(links, 19u);
    EXPECT_NE(pages.at("Appls_a%1.html").find("<a href=Appls_a%251_Xvrs_T%231.html#_top_>T#1</a>"),
              std::string::npos);
    EXPECT_NE(pages.at("Appls_a%1.html").find("<a href=Appls_a%251_Xvrs_%D8st.html#_top_>&Oslash;st</a>"),
              std::string::npos);
    // The temporary folder's clean-up reads names as UTF-8: the Latin-1
    // one goes here.
    std::remove(h.dir.Path("adoc/Appls_a%1_Xvrs_\xd8st.html").c_str());
}

TEST(DocumentationPages, PasswordsAndOperatorMarkupNeverReachThePages)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nRootPwd= \"pw4root\"\nRoot= \"pw4root\"\nOperPwd= \"pw4oper\"\n"
                         "DmmyAppl: a1\nTvr: T1\n");
    ASSERT_NE(root, nullptr);
    auto* t1 = dynamic_cast<Xvr*>(root->FindXvr("T1"));
    ASSERT_NE(t1, nullptr);
    t1->SetText1("<script>alert(1)</script> & <b>");
    root->SysCommand(2);
    const std::map<std::string, std::string> pages = Pages(h.dir.Path("adoc"));
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.first);
        EXPECT_EQ(p.second.find("pw4"), std::string::npos);
        EXPECT_EQ(p.second.find("Pwd"), std::string::npos);
        EXPECT_EQ(p.second.find("<script>"), std::string::npos);
    }
    EXPECT_NE(pages.at("Appls_a1_Xvrs_T1.html").find("\n&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;\n<br>"),
              std::string::npos);
    EXPECT_EQ(h.Log().find("pw4"), std::string::npos);
}

TEST(DocumentationPages, SubApplicationRowsMarkMembersAndCriticalVariables)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nDmmyAppl: a1\nTvr: T1\nTvr: T2\n");
    ASSERT_NE(root, nullptr);
    auto* t1 = dynamic_cast<Xvr*>(root->FindXvr("T1"));
    auto* t2 = dynamic_cast<Xvr*>(root->FindXvr("T2"));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    t1->GrpMask = 0x40000005; // sub-applications 1, 3 and 31
    t1->GrpType = 0x40000004; // critical for 3 and 31
    t2->GrpMask = 0;
    t2->GrpType = 0x2; // critical without membership counts for nothing
    std::ostringstream out;
    Xvr::HtmlRow(out, t1->Parent());
    auto cells = [](const std::vector<std::string>& marks) {
        std::string row;
        for (const std::string& m : marks)
            row += "<td size=10%>" + m + "</td>";
        return row;
    };
    std::vector<std::string> first(31), second(31);
    first[0] = "medlem";
    first[2] = "kritisk";
    first[30] = "kritisk";
    EXPECT_EQ(out.str(), "<tr><td size=20%><a href=Appls_a1_Xvrs_T1.html#_top_>T1</a></td>" + cells(first) +
                             "</tr>\n<tr><td size=20%><a href=Appls_a1_Xvrs_T2.html#_top_>T2</a></td>" +
                             cells(second) + "</tr>\n");
}
