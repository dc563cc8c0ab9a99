// The HTML documentation pieces: text escaping, page file names, the page
// head and tail, member tables, parameter tables and member-parameter
// tables, and where the pages go.
#include "appl.h"
#include "bffr.h"
#include "engineharness.h"
#include "globals.h"
#include "htmldoc.h"
#include "parm.h"
#include "vector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sstream>
#include <string>

namespace {

// An object with parameters of every listing shape: a vector over several
// listing lines (with negative values), a history with on and off keywords,
// and parameters that ROOT may not see or nobody may.
class DocThing : public cell {
public:
    explicit DocThing(const char* name) : cell(name)
    {
        kind |= Kind::FromText;
        // The values come out as 0, -0.5, 3, -1.5, 6, -2.5, 9: even indexes give 1.5 * i, odd ones
        // -0.5 * i. The Coef row expected from DocParams() is built from exactly these.
        Coef.Resize(7);
        for (int i = 0; i < 7; ++i)
            Coef[i] = i % 2 ? -0.5 * i : 1.5 * i;
        smpl s;
        Limit.Init(4, s);
    }
    int Keywords() override
    {
        // The base class declares its own keywords first, so the Text1 and Text2 rows stand ahead
        // of Count in the parameter table.
        cell::Keywords();
        constexpr int RW = ParmUse::ReadWrite;
        ParmInt(RW, 0, 0x0f, "Count=", &Count);
        ParmDoubleVec(RW, 0, 0x0f, "Coef=", &Coef);
        // The listing joins the name with the keyword of the sample's status: status 1 gives the
        // row LimitOn. DocMemberParams() is asked for the plain name Limit instead.
        ParmHist(RW, 0, 0x0f, "Limit", &Limit, "On=", 1, "Off=", 0, -1.0f);
        // The third argument decides who sees a parameter. In the table made with ROOT's sight,
        // 0x0f and 0x08 give a row, while 0x01 and 0 give none.
        ParmInt(RW, 0, 0x01, "UserOnly=", &UserOnly);
        ParmInt(RW, 0, 0x08, "RootOnly=", &RootOnly);
        ParmInt(RW, 0, 0, "Hidden=", &Hidden);
        // Declared after the parameters that are left out, so its row shows that the listing goes
        // on past them.
        ParmInt(RW, 0, 0x0f, "Last=", &Last);
        return 0;
    }
    // Stores the sample at the current step index CurN(). A status of 1 matches the "On=" keyword
    // of Limit and 0 matches "Off=".
    void SetLimit(double v, int status)
    {
        smpl s;
        s.Set(v, status);
        Limit.put(CurN(), s);
    }

    // The plain numbers differ from each other, so a value under the wrong key would show. Count
    // equals the length of Coef, which is why both columns read 7 for TI101 in the
    // member-parameter table.
    int Count = 7;
    Vector Coef;
    bffr Limit;
    int UserOnly = 11;
    int RootOnly = 12;
    int Hidden = 13;
    int Last = 14;
};

std::string Read(const std::string& path)
{
    return ReadTextFile(path);
}

// Counts overlapping matches too, since the search resumes one character after the last hit: "aa"
// is found twice in "aaa". An empty what matches at each position and at the end, giving
// text.size() + 1.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A small tree: /Appls/Appl1/Cvrs/TI101 under the bare system "plant".
class DocTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts are Latin-1 bytes: \xd8 is the letter that the page must show as &Oslash;.
        sys.root->Text1.Set("Anlegg \xd8st");
        appl = new node("Appl1");
        sys.root->appls->Append(appl);
        list = new node("Cvrs");
        appl->Append(list);
        thing = new DocThing("TI101");
        // Mixes a Latin-1 letter, markup and a ready-made entity. The entity must not pass
        // through: its "&" is escaped again, so the reader sees the text as it was typed.
        thing->Text1.Set("Temperatur \xe5 <b>m&aring;lt</b>");
        thing->Text2.Set("\"quoted\" text");
        list->Append(thing);
        other = new DocThing("TI102");
        list->Append(other);
    }

    // Declared before sys, so it is built first and destroyed last: the scratch directory exists
    // for as long as the system does.
    ScratchDir dir;
    BareSystem sys{"plant"};
    node* appl = nullptr;
    node* list = nullptr;
    DocThing* thing = nullptr;
    DocThing* other = nullptr;
};

} // namespace

// Each case runs one kind of character through the conversion. "&Oslash;" as input becomes
// "&amp;Oslash;", so text that looks like an entity is treated as plain text. A null pointer gives
// the same empty result as an empty string.
TEST(HtmlLatin1, LettersBecomeEntitiesAndMarkupIsEscaped)
{
    struct Case {
        const char* text;
        const char* html;
    } const cases[] = {
        {"\xc6\xe6\xd8\xf8\xc5\xe5", "&AElig;&aelig;&Oslash;&oslash;&Aring;&aring;"},
        {"Niv\xe5 i t\xe5rn \xd8", "Niv&aring; i t&aring;rn &Oslash;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b", "a &amp; b"},
        {"&Oslash;", "&amp;Oslash;"},
        {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
        {"plain text 1.5 %", "plain text 1.5 %"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlLatin1(c.text), c.html) << c.text;
    EXPECT_EQ(HtmlLatin1(nullptr), "");
}

// The name is the path without its leading "/", with "_" for each separator and ".html" at the
// end. The root has an empty path, so its page takes the system's own name.
TEST_F(DocTree, PageFileNamesFollowThePathFromTheRoot)
{
    EXPECT_STREQ(thing->DocFile(), "Appls_Appl1_Cvrs_TI101.html");
    EXPECT_STREQ(appl->DocFile(), "Appls_Appl1.html");
    EXPECT_STREQ(sys.root->DocFile(), "plant.html");
    // A separator in a name never leads out of the folder.
    auto* odd = new node("..\\..\\etc");
    // The name follows the position in the tree, so the node is appended before DocFile() is
    // asked. Only the backslashes are replaced, the dots stay: "..\..\etc" ends up as ".._.._etc",
    // a single file name.
    list->Append(odd);
    EXPECT_STREQ(odd->DocFile(), "Appls_Appl1_Cvrs_.._.._etc.html");
}

TEST_F(DocTree, PageHeadShowsTitleSystemLinkHeadingAndEscapedTexts)
{
    WholeFile out;
    // The title is passed with a trailing blank and the head puts one more before the object's
    // name, hence the two blanks in the expected heading.
    ASSERT_TRUE(thing->DocHead(out, "Kontrollert variabel "));
    // The tail adds the last rule and the closing body tag, so the page is read back only after
    // this call. The two rules in a row are the end of the head and the start of the tail.
    EXPECT_TRUE(node::DocTail(out));
    EXPECT_EQ(Read("adoc/Appls_Appl1_Cvrs_TI101.html"),
              "<html>\n<head>\n<title>\n KorvanDoc Appls_Appl1_Cvrs_TI101\n</title>\n<body>\n<a name=_top_></a>\n"
              "<p align=right>System: <a href=plant.html#_top_>plant</a></p><hr size=5>\n"
              "<img src=logo.png width=100 height=75 align=right></a>\nDokumentasjon for:\n"
              "<h1>\nKontrollert variabel  TI101\n</h1>\n"
              "Temperatur &aring; &lt;b&gt;m&amp;aring;lt&lt;/b&gt;\n<br>\n"
              "&quot;quoted&quot; text\n<hr size=5>\n"
              "<hr size=5>\n</body>\n");
}

TEST_F(DocTree, MemberTablesLinkEveryMemberAndSkipAnEmptyList)
{
    // TI102 has no texts, so its second cell holds only the line break while the row itself is
    // still written.
    std::ostringstream out;
    node::DocMembers(list, out, "kontrollerte variable");
    EXPECT_EQ(out.str(),
              "kontrollerte variable<br>\n<center><table width=90% border=0>\n"
              "<tr>\n<td width=30%><img src=red-ball.png width=12 height=12> "
              "<a href=Appls_Appl1_Cvrs_TI101.html#_top_>TI101</a> </td><td width=70%>"
              "Temperatur &aring; &lt;b&gt;m&amp;aring;lt&lt;/b&gt;\n</td></tr>\n"
              "<tr>\n<td width=30%><img src=red-ball.png width=12 height=12> "
              "<a href=Appls_Appl1_Cvrs_TI102.html#_top_>TI102</a> </td><td width=70%>\n</td></tr>\n"
              "</table></center>\n");
    std::ostringstream none;
    node* empty = new node("Xvrs");
    appl->Append(empty);
    // With no members even the heading text is left out, so a page shows no title above an empty
    // table.
    node::DocMembers(empty, none, "trend-variable");
    EXPECT_EQ(none.str(), "");
}

TEST_F(DocTree, ParameterTableShowsWhatRootMaySeeWithVectorsInOneRow)
{
    // The logged-on level is USER, yet RootOnly is expected and UserOnly is not: the table is made
    // as ROOT sees it, and the level must be restored afterwards.
    sys.root->LogOn = UserLevel::USER;
    thing->SetLimit(42.5, 1);
    std::ostringstream out;
    thing->DocParams(out);
    const std::string page = out.str();
    EXPECT_EQ(sys.root->LogOn, UserLevel::USER); // given back

    // Builds one expected row; the key serves both as the anchor in KorvanParams.html and as the
    // visible text.
    auto row = [](const std::string& key, const std::string& value) {
        return "<tr>\n<td width=30%><a href=\"KorvanParams.html#" + key + "\">" + key + "</a></td><td width=70%>" +
               value + "</td></tr>\n";
    };
    // Text1 is listed between double quotes, but Text2 contains double quotes and is therefore
    // listed between single ones, which escape to &#39;. For Coef the leading 7 is the element
    // count and the seven values follow, with the padding of the listing lines kept between them.
    const std::string expected =
        "<br><hr>\n<b>TI101 har f&oslash;lgende parameterverdier:</b><br>\n<br>\n"
        "<center><table width=90% border=2>\n" +
        row("Text1", "&quot;Temperatur &aring; &lt;b&gt;m&amp;aring;lt&lt;/b&gt;&quot;") +
        row("Text2", "&#39;&quot;quoted&quot; text&#39;") + row("Count", "7") +
        // The count, then each further line of values as its first word and
        // the rest of the line.
        row("Coef", "7 0 -0.5" + std::string(13, ' ') + "3" + std::string(10, ' ') + "-1.5" + std::string(13, ' ') +
                        "6 -2.5 9") +
        row("LimitOn", "42.5") + row("RootOnly", "12") +
        row("Last", "14") + "</table></center>\n";
    EXPECT_EQ(page, expected);
}

TEST_F(DocTree, AListingLongerThanTheBufferIsCutAtItsEnd)
{
    // The text alone is longer than the listing buffer, so the cut falls inside the Text2 row and
    // nothing declared after it, such as Count, can appear.
    thing->Text2.Set(std::string(25000, 'x').c_str());
    std::ostringstream out;
    thing->DocParams(out);
    const std::string page = out.str();
    EXPECT_NE(page.find("#Text2\">"), std::string::npos);
    // The letters "x" in the keys Text1 and Text2 are counted as well, so the text that was kept
    // is a little shorter than this figure.
    EXPECT_LT(Count(page, "x"), size_t(19999));
    EXPECT_EQ(page.find("#Count\">"), std::string::npos);
    // The row and the table must still be closed after the cut, or whatever follows on the page
    // would land inside the table.
    const std::string end = "</td></tr>\n</table></center>\n";
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

TEST_F(DocTree, MemberParameterTableKeepsCellsUnderTheirColumns)
{
    thing->SetLimit(42.5, 1);
    other->SetLimit(10, 0); // off: no value shown
    other->Count = 3;
    std::ostringstream out;
    // An object without the named parameter gets an empty cell, and so does a Limit that is off.
    // Without these, the Coef value would slide left under Missing. Only the first word of a
    // vector is shown, here its count 7.
    node::DocMemberParams(list, out, "Count Limit Missing Coef");
    EXPECT_EQ(out.str(),
              "<center><table width=90% border=2>\n<tr><td></td>"
              "<td><a href=\"KorvanParams.html#Count\">Count</a></td>"
              "<td><a href=\"KorvanParams.html#Limit\">Limit</a></td>"
              "<td><a href=\"KorvanParams.html#Missing\">Missing</a></td>"
              "<td><a href=\"KorvanParams.html#Coef\">Coef</a></td></tr>\n"
              "<tr><td><a href=Appls_Appl1_Cvrs_TI101.html#_top_>TI101</a></td>"
              "<td>7</td><td>42.5</td><td></td><td>7</td></tr>\n"
              "<tr><td><a href=Appls_Appl1_Cvrs_TI102.html#_top_>TI102</a></td>"
              "<td>3</td><td></td><td></td><td>7</td></tr>\n"
              "</table></center>\n");
}

TEST_F(DocTree, TheSystemPageGoesIntoTheAdocFolderOfTheGivenDirectory)
{
    // The argument is used as a prefix, so it needs its closing slash: "out/" leads to
    // "out/adoc/plant.html". The test does not create the folders itself.
    sys.root->WriteDocTo("out/");
    EXPECT_EQ(sys.root->DocDir(), "out/");
    const std::string page = Read("out/adoc/plant.html");
    EXPECT_NE(page.find("<h1>\nKorvan system plant\n</h1>\nAnlegg &Oslash;st\n"), std::string::npos);
    EXPECT_NE(page.find("Applikasjoner:<br>"), std::string::npos);
    EXPECT_NE(page.find("<a href=Appls_Appl1.html#_top_>Appl1</a>"), std::string::npos);
    // No process connections: no table for them.
    EXPECT_EQ(page.find("Prosesskoblinger:"), std::string::npos);
    EXPECT_NE(page.find("<b>plant har f&oslash;lgende parameterverdier:</b>"), std::string::npos);
    // The parameter table comes last, directly followed by the page tail.
    const std::string end = "</table></center>\n<hr size=5>\n</body>\n";
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

TEST_F(DocTree, APageThatCannotBeOpenedIsSkippedSilently)
{
    // A directory with the page's own name makes opening the file for writing fail. An empty
    // argument means the adoc folder of the current directory, so WriteDocTo("") runs into it.
    ASSERT_TRUE(QDir().mkpath("adoc/plant.html"));
    sys.root->WriteDocTo("");
    EXPECT_TRUE(QFileInfo("adoc/plant.html").isDir());
    EXPECT_TRUE(sys.Messages().empty());
    EXPECT_EQ(dir.LogText(), "");
}

TEST(HtmlImage, TheElementsImageLine)
{
    // The element stands in no tree; the image file is named from its bare name, without a path.
    node element("FIC101_FV101");
    std::ostringstream out;
    HtmlImage(out, &element);
    EXPECT_EQ(out.str(), "<img src=FIC101_FV101.png width=120 height=70></a>\n");
}
