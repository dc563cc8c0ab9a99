// The statement loop of the configuration reader: what it creates and the
// exact lines it writes to the log.
#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "globals.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>
#include <string>

namespace {

// An object of another class under the same name also gives null, so a non-null result proves both
// name and class.
TestAll* All(TestSystem& sys, const char* name)
{
    return dynamic_cast<TestAll*>(sys.List("Procs")->Child(name));
}

// The log must match to the letter, including the order of its lines. A row without a check is
// judged by its log alone.
struct ReadCase {
    const char* name;
    std::string text;
    std::string log;
    std::function<void(TestSystem&)> check;
};

class ReaderStatements : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderStatements, CreateReadAndReportExactly)
{
    const ReadCase& c = GetParam();
    ScratchDir dir;
    TestSystem sys;
    ReadCnfgText(c.text, Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), c.log);
    if (c.check)
        c.check(sys);
}

// Must stay above the table: objects of one source file are initialised in the order they are
// defined, and the table copies this string.
const std::string k300(300, 'K');

// In the expected logs a word in square brackets was dropped alone, so its value is reported next
// as a word of its own; a keyword in angle brackets took its value with it. Compare Int= 5 without
// an object, which gives [Int=] and [5], with Nope= 5 inside one, which gives <Nope=> only. The
// 300-character keyword is cut to 255, loses its equals sign and so falls under the first kind.
const ReadCase readCases[] = {
    {"EmptyFileReadsNothing", "", "", [](TestSystem& s) { EXPECT_EQ(s.List("Procs")->First(), nullptr); }},
    {"KeywordsReadValues", "TestAll: a\n  Int= 5  Float= 2.5\n  Text1= \"x y\"\n", "",
     [](TestSystem& s) {
         ASSERT_NE(All(s, "a"), nullptr);
         EXPECT_EQ(All(s, "a")->Int, 5);
         EXPECT_EQ(All(s, "a")->Float, 2.5f);
         EXPECT_STREQ(All(s, "a")->GetText1(), "x y");
         // Of the top four bits the two middle ones must be set and the outer two clear, so a
         // further flag among them fails the test too.
         EXPECT_EQ(All(s, "a")->kind & 0xf0000000u, 0x60000000u);
     }},
    {"QuotedTextOverLinesAndSingleQuotes",
     "TestAll: a\nText1= \"first line\n      second line\"\nCstr= 'it is \"x\"'\nInt= 2\n", "",
     [](TestSystem& s) {
         // A line end inside quotes and the indentation behind it are read as one blank. Text in
         // single quotes may hold double quotes.
         EXPECT_STREQ(All(s, "a")->GetText1(), "first line second line");
         EXPECT_STREQ(All(s, "a")->Cstr.Get(), "it is \"x\"");
         EXPECT_EQ(All(s, "a")->Int, 2);
     }},
    {"BlankBeforeEquals", "TestAll: a\nInt = 5\nFloat= 1\n",
     "** ILLEGAL keyword [Int] **\n** ILLEGAL keyword <=> **\n",
     [](TestSystem& s) {
         // The blank splits the keyword: Int is dropped as a stray word, then = is refused as an
         // unknown keyword and takes the 5 with it.
         EXPECT_EQ(All(s, "a")->Int, 0);
         EXPECT_EQ(All(s, "a")->Float, 1.0f);
     }},
    {"WordBeforeAKeywordIsReportedAndTheKeywordRead", "TestAll: a\nstray Int= 5\nnote \t Float= 2\nlast\nDouble= 3\n",
     "** ILLEGAL keyword [stray] **\n** ILLEGAL keyword [note] **\n** ILLEGAL keyword [last] **\n",
     [](TestSystem& s) {
         // A stray word costs only itself. The keyword behind it, on the same line or the next, is
         // read with its value.
         EXPECT_EQ(All(s, "a")->Int, 5);
         EXPECT_EQ(All(s, "a")->Float, 2.0f);
         EXPECT_EQ(All(s, "a")->Double, 3.0);
     }},
    {"KeywordOf300CharactersIsCutAndLosesItsEquals", "TestAll: a\n" + k300 + "= 5\n",
     "** ILLEGAL keyword [" + std::string(255, 'K') + "] **\n** ILLEGAL keyword [5] **\n", nullptr},
    {"UnknownHeaderThenParameterLines", "Nope: x\n  Int= 5\n  Float= 2\nTestAll: a\nInt= 1\n",
     "** ILLEGAL object type Nope: **\n** ILLEGAL keyword [Int=] **\n** ILLEGAL keyword [5] **\n"
     "** ILLEGAL keyword [Float=] **\n** ILLEGAL keyword [2] **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Int, 1); }},
    {"UnknownKeywordDropsItsValue", "TestAll: a\nNope= 5\nInt= 3\n", "** ILLEGAL keyword <Nope=> **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Int, 3); }},
    {"TrailingCharactersRefuseTheValueAndAreDropped", "TestAll: a\nInt= 10x\nFloat= 2\n",
     "** ILLEGAL keyword <Int=> **\n",
     [](TestSystem& s) {
         // Int stays 0, not 10: a number with characters attached is refused as a whole. The x is
         // dropped with it, so that Float= is the next word.
         EXPECT_EQ(All(s, "a")->Int, 0);
         EXPECT_EQ(All(s, "a")->Float, 2.0f);
     }},
    {"NotANumberEndsTheFileAndSaysWhere", "TestAll: a\n\nInt= abc\nFloat= 2\n",
     "** ILLEGAL keyword <Int=> **\n** ILLEGAL Int= value **\n"
     "** Configuration read only up to line 3: the value of Int= is not a number; the rest is not read **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Float, 0.0f); }},
    {"NumberOutOfRangeIsRefusedAndReadingGoesOn", "TestAll: a\nInt= 99999999999\nFloat= 2\n",
     "** ILLEGAL keyword <Int=> **\n",
     [](TestSystem& s) {
         // 99999999999 does not fit an int, whose largest value is commonly 2147483647. Nothing is
         // stored, not even the limit, and unlike the text abc it does not end the reading.
         EXPECT_EQ(All(s, "a")->Int, 0);
         EXPECT_EQ(All(s, "a")->Float, 2.0f);
     }},
    {"KeywordWithoutValueAtTheEnd", "TestAll: a\nInt=", "** ILLEGAL keyword <Int=> **\n** ILLEGAL Int= value **\n",
     nullptr},
    {"LastValueWithoutLineEnd", "TestAll: a\nInt= 7", "", [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Int, 7); }},
    {"EnumerationWordOfNoDeclaration", "TestAll: a\nAuto= MAYBE\nMode= ACTIVE\n", "** ILLEGAL Auto= MAYBE **\n",
     [](TestSystem& s) {
         // The unknown word is used up when it is reported, so Mode= on the next line is read
         // normally.
         EXPECT_EQ(All(s, "a")->Auto, 0);
         EXPECT_EQ(All(s, "a")->Mode, 3); // matched by the second call
     }},
    {"EnumerationMatchedByALaterCallAtTheEndOfTheText", "TestAll: a\nMode= ACTIVE", "",
     [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Mode, 3); }},
    {"KeywordWithoutCurrentObject", "Int= 5\n", "** ILLEGAL keyword [Int=] **\n** ILLEGAL keyword [5] **\n",
     nullptr},
    {"MissingOwnerList", "TestVar: v\nValue= 1\n",
     "** CNFG ERROR missing/wrong list for TestVar: **\n** ILLEGAL object type TestVar: **\n"
     "** ILLEGAL keyword [Value=] **\n** ILLEGAL keyword [1] **\n",
     nullptr},
    {"MembersGoToTheCurrentOwner", "TestAll: a\nTestVar: v\nValue= 1.5\n", "",
     [](TestSystem& s) {
         // TestVar: goes to the list of the object read last, a, and then becomes the current
         // object itself, so Value= reaches v.
         auto* v = dynamic_cast<TestVar*>(All(s, "a")->Child("v"));
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(v->Value, 1.5);
     }},
    {"NestedBlockComments", "/* outer /* inner */ TestAll: x */\nTestAll: a\n", "",
     [](TestSystem& s) {
         // The inner closer ends only the inner comment. If comments did not nest, x would be
         // created.
         EXPECT_EQ(All(s, "x"), nullptr);
         EXPECT_NE(All(s, "a"), nullptr);
     }},
    {"StrayCommentCloserCommentsOutUntilAnOpener", "*/\nTestAll: x\n/*\nTestAll: a\n", "",
     [](TestSystem& s) {
         // The roles are reversed here: a closer with no comment open starts the skipping and the
         // next opener ends it.
         EXPECT_EQ(All(s, "x"), nullptr);
         EXPECT_NE(All(s, "a"), nullptr);
     }},
    {"TokensEndingInSlashOrBackslashAreLineComments",
     "TestAll: a\nInt= 1 // Int= 2\nnote/ Int= 3\nx\\ Int= 4\n//\nFloat= 5\n", "",
     [](TestSystem& s) {
         // The values 2, 3 and 4 all stand behind a word that comments out the rest of its line,
         // so Int stays 1. A line holding only // must not take the next line with it, which
         // Float= 5 proves.
         EXPECT_EQ(All(s, "a")->Int, 1);
         EXPECT_EQ(All(s, "a")->Float, 5.0f);
     }},
    {"LongCommentLineIsSkippedWhole", "TestAll: a\n// " + std::string(30000, 'c') + "\nInt= 1\n", "",
     [](TestSystem& s) { EXPECT_EQ(All(s, "a")->Int, 1); }},
    {"NotReadableDeclarationSkipsItsValueSilently", "TestAll: a\nSpare= 6\nInt= 1\n", "",
     [](TestSystem& s) {
         // The 6 is consumed without being stored or reported; left in the stream it would be
         // taken for the next statement.
         EXPECT_EQ(All(s, "a")->Spare, 0);
         EXPECT_EQ(All(s, "a")->Int, 1);
     }},
    {"OpenQuoteIsReportedAndStoresNothing", "TestAll: a\nCstr= \"abc\nInt= 5\n",
     "** ILLEGAL keyword <Cstr=> **\n** ILLEGAL Cstr= value **\n"
     "** Configuration read only up to line 2: the value of Cstr= opens a quote or parenthesis that is never "
     "closed; the rest is not read **\n",
     [](TestSystem& s) {
         // The part read so far, abc, is not stored. Int= 5 lies inside the open quote and so is
         // never seen as a statement.
         EXPECT_FALSE(All(s, "a")->Cstr.IsSet());
         EXPECT_EQ(All(s, "a")->Int, 0);
     }},
    {"StrayQuoteAsStatementIsReported", "TestAll: a\n\"oops\nInt= 5\n",
     "** ILLEGAL keyword [oops Int= 5 ] **\n"
     "** Configuration read only up to line 2: a quote or parenthesis opened on line 2 is never closed; the rest "
     "is not read **\n",
     nullptr},
    {"ApostropheInABlockCommentSaysWhereTheQuoteOpened",
     "TestAll: a\nInt= 1\n/* the pump's\n   limits */\nTestAll: b\n",
     "** ILLEGAL keyword [pumps\n   limits */\nTestAll: b\n] **\n"
     "** Configuration read only up to line 3: a quote or parenthesis opened on line 3 is never closed; the rest "
     "is not read **\n",
     [](TestSystem& s) {
         EXPECT_EQ(All(s, "a")->Int, 1);
         EXPECT_EQ(All(s, "b"), nullptr);
     }},
    {"ValueAtTheEndIsNoStop", "TestAll: a\nInt=\n\n", "** ILLEGAL keyword <Int=> **\n** ILLEGAL Int= value **\n",
     nullptr},
    {"DuplicateNameIsKeptAndReported", "TestAll: a\nInt= 1\nTestAll: b\nTestAll: a\nInt= 2\n",
     "** TestAll: a: the name is already used in Procs; changes by path reach the first one only **\n",
     [](TestSystem& s) {
         // The second a is created and takes Int= 2, but Child() stops at the first match.
         EXPECT_EQ(All(s, "a")->Int, 1) << "lookup by name reaches the first";
         // Comparing with a std::string compares the characters; two plain pointers would be
         // compared as addresses.
         EXPECT_EQ(All(s, "b")->Next()->Name(), std::string("a"));
     }},
    {"DuplicateNamesAreReportedOnceEachWithACount", "TestAll: a\nTestAll: b\nTestAll: a\nTestAll: a\nTestAll: b\n",
     "** TestAll: a: the name is already used in Procs, 2 times; changes by path reach the first one only **\n"
     "** TestAll: b: the name is already used in Procs; changes by path reach the first one only **\n",
     nullptr},
    {"CommentLeftOpenAtTheEndIsReported", "TestAll: a\nInt= 1\n/* later\n/* */\nTestAll: b\n",
     "** Configuration read only up to line 3: a comment opened on line 3 is never closed; the rest is not read "
     "**\n",
     [](TestSystem& s) {
         EXPECT_EQ(All(s, "a")->Int, 1);
         EXPECT_EQ(All(s, "b"), nullptr);
     }},
    {"StrayCommentEndAtTheEndIsReported", "TestAll: a\n*/\nTestAll: b\n",
     "** Configuration read only up to line 2: a comment end on line 2 closes no comment; the rest is not read **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "b"), nullptr); }},
    {"SystemHeaderReopensTheRoot", "TestSystem: plant\nNsecs= 2\nTestSystem: plant2\n", "",
     [](TestSystem& s) {
         // A second system header makes no new root: it renames the existing one, and the Nsecs
         // read under the first name is kept.
         EXPECT_STREQ(s.root->Name(), "plant2");
         EXPECT_EQ(s.root->Nsecs, 2.0f);
         // Only the two named bits are tested here, so other flags of the root do not matter.
         EXPECT_EQ(s.root->kind & 0x60000000u, 0x60000000u);
     }},
    {"LongNameIsCut", "TestAll: " + std::string(300, 'n') + "\n",
     "** Name after TestAll: longer than 255 characters, cut to " + std::string(255, 'n') + " **\n",
     [](TestSystem& s) { EXPECT_NE(All(s, std::string(255, 'n').c_str()), nullptr); }},
};

INSTANTIATE_TEST_SUITE_P(Cnfg, ReaderStatements, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadCnfg, FileErrors)
{
    ScratchDir dir;
    TestSystem sys;
    // Both failures go to the same log, in the order of the calls, and neither may stop the
    // program.
    ReadCnfg(nullptr, Cnfg::ReadFile);
    ReadCnfg("no_such_file.cfg", Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), "** ERROR no configuration **\n** Unable to open no_such_file.cfg **\n");
}

TEST(ReadCnfg, WindowsPathsAndLineEndsOfAFile)
{
    ScratchDir dir;
    TestSystem sys;
    // The carriage return must count as a blank; otherwise the object would be named "a\r" and the
    // lookup of a would fail.
    ASSERT_TRUE(WriteTextFile(dir.Path("plant.cfg"), "TestAll: a\r\n  Int= 4\r\n"));
    // The name is relative, so the scratch directory has to be the current one. The backslash must
    // be taken as a separator even where the system would treat it as part of a file name.
    ReadCnfg(".\\plant.cfg", Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), "");
    ASSERT_NE(All(sys, "a"), nullptr);
    EXPECT_EQ(All(sys, "a")->Int, 4);
    // The file's stream ends with the call, so the global pointer must not go on pointing to it.
    EXPECT_EQ(CnfgIn, nullptr);
}

// Configuration text is Latin-1 without NUL bytes: a file saved as UTF-16
// (with or without its byte-order mark) or holding a NUL is reported with
// the offset of the first NUL or the mark by name, and nothing of it is
// read (a NUL would cut a name, and everything after it would be lost).
TEST(ReadCnfg, AFileWithNulBytesOrAUtf16MarkIsReportedAndNotRead)
{
    auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string out;
        // The braces build a string of two bytes. In parentheses the same values would mean a
        // count and a fill character, which is no bytes at all for '\0' and c.
        for (char c : text)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    // 18 characters long. With the 12 of "TestAll: Ref" behind it the first NUL is at offset 30.
    // As little-endian UTF-16 without a mark the T comes first and its NUL at offset 1. With a
    // mark in front, the mark is reported instead of the NUL.
    const std::string plain = "TestAll: a\nInt= 4\n";
    struct Case {
        std::string bytes;
        std::string log;
    } const cases[] = {
        {plain + "TestAll: Ref" + std::string(1, '\0') + "lux\n",
         "** CNFG ERROR plant.cfg holds a NUL byte at offset 30, the file is not read **\n"},
        {std::string(1, '\0') + plain, "** CNFG ERROR plant.cfg holds a NUL byte at offset 0, the file is not read **\n"},
        {utf16(plain, false), "** CNFG ERROR plant.cfg holds a NUL byte at offset 1, the file is not read **\n"},
        {"\xff\xfe" + utf16(plain, false),
         "** CNFG ERROR plant.cfg begins with a UTF-16LE byte-order mark (a configuration is Latin-1 text), "
         "the file is not read **\n"},
        {"\xfe\xff" + utf16(plain, true),
         "** CNFG ERROR plant.cfg begins with a UTF-16BE byte-order mark (a configuration is Latin-1 text), "
         "the file is not read **\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        ScratchDir dir;
        TestSystem sys;
        ASSERT_TRUE(WriteTextFile(dir.Path("plant.cfg"), c.bytes));
        ReadCnfg("plant.cfg", Cnfg::ReadFile);
        EXPECT_EQ(dir.LogText(), c.log);
        // In the first case valid statements stand before the NUL. That Procs is still empty shows
        // the bytes are checked before any statement is carried out.
        EXPECT_EQ(sys.List("Procs")->First(), nullptr);
    }
}

TEST(ReadCnfg, RestoresTheCurrentApplicationAndModel)
{
    ScratchDir dir;
    TestSystem sys;
    // Two plain nodes act as the application and model that were current before the reading; they
    // must outlive it.
    node appl("appl");
    node modl("modl");
    CurAppl = &appl;
    CurModl = &modl;
    ReadCnfgText("TestVar: v\n", Cnfg::ReadFile); // no owner while reading
    EXPECT_EQ(CurAppl, &appl);
    EXPECT_EQ(CurModl, &modl);
    // Had the old application stayed current while reading, v could have been added to it.
    EXPECT_EQ(appl.First(), nullptr);
}

TEST(ReadCnfg, NewestRegistrationIsOfferedFirst)
{
    ScratchDir dir;
    TestSystem sys;
    // Static because a member function of a local class cannot use the ordinary local variables
    // around it.
    static int calls = 0;
    struct Twin {
        static node* DefKeyword(node* obj)
        {
            // The function may be offered other words and modes as well, so only this header,
            // offered for matching, is counted.
            if ((CnfgMode & Cnfg::MatchHeader) && std::string(CnfgTokenBuf) == "TestAll:")
                ++calls;
            // Declines the header, so that the reader goes on to the next class, which creates the
            // object.
            return nullptr;
        }
    };
    // A registrar of its own, outside the class list, taken off again.
    CnfgRegistrar* saved = CnfgFactories;
    {
        CnfgRegistrar twin(&Twin::DefKeyword);
        ReadCnfgText("TestAll: a\n", Cnfg::ReadFile);
        // Creating the registrar put it at the head of the global list. It must be unlinked before
        // the block ends, or the list would point to a destroyed object.
        CnfgFactories = saved;
    }
    EXPECT_EQ(calls, 1);                 // offered to the newest first,
    EXPECT_NE(All(sys, "a"), nullptr);   // then to the older class
}

} // namespace

namespace {

// A display-layout item: created by its header, owned by whoever takes it.
struct LayoutItem : cell {
    // Owns the items made by the reader, as no list does. It is static because the creating
    // function is static too and has no object to keep them in.
    static std::vector<std::unique_ptr<LayoutItem>> taken;
    static node* Create() { return new LayoutItem; }
    // Serves two callers. The reader passes null to offer a header word, which may create an item;
    // Keywords() passes the item itself, so that its header line can be written.
    static node* DefKeyword(node* obj)
    {
        node* made = CnfgLayoutHeader(obj, Cnfg::HeaderInKeywordDump, "Item:", &LayoutItem::Create);
        // Only a newly made item is taken over. Taking one that already exists would give it two
        // owners and delete it twice.
        if (made && !obj)
            taken.emplace_back(static_cast<LayoutItem*>(made));
        return made;
    }
    // The header comes before the keywords of the base class, which is the order the lines have in
    // a dump.
    int Keywords() override
    {
        DefKeyword(this);
        cell::Keywords();
        return 0;
    }
};
std::vector<std::unique_ptr<LayoutItem>> LayoutItem::taken;

TEST(CnfgLayoutHeader, CreatesItemsWithoutAnOwnerList)
{
    ScratchDir dir;
    TestSystem sys;
    CnfgRegistrar* saved = CnfgFactories;
    {
        CnfgRegistrar item(&LayoutItem::DefKeyword);
        // The second item follows TestAll: a, when a is the current object, to show that an item
        // is not attached even when an owner is at hand.
        ReadCnfgText("Item: i1\n  Text1= \"first\"\nTestAll: a\nItem: i2\n", Cnfg::ReadFile);
        CnfgFactories = saved;
    }
    EXPECT_EQ(dir.LogText(), "");
    ASSERT_EQ(LayoutItem::taken.size(), 2u);
    LayoutItem* i1 = LayoutItem::taken[0].get();
    EXPECT_STREQ(i1->Name(), "i1");
    EXPECT_STREQ(i1->GetText1(), "first");
    // The same bits as for an object kept in a list, although this one has no parent.
    EXPECT_EQ(i1->kind & 0xf0000000u, 0x60000000u);
    EXPECT_EQ(i1->Parent(), nullptr);
    EXPECT_EQ(All(sys, "a")->First(), nullptr); // not appended anywhere

    // The match leaves header matching on.
    std::strcpy(CnfgTokenBuf, "Item:");
    std::istringstream in("i3");
    CnfgInputScope scope(&in);
    CnfgMode = Cnfg::ReadFile;
    node* made = CnfgLayoutHeader(nullptr, 0, "Item:", &LayoutItem::Create);
    // This call goes past DefKeyword, so the item is not in the list of taken ones and needs an
    // owner here.
    std::unique_ptr<node> owned(made);
    EXPECT_TRUE(CnfgMode & Cnfg::MatchHeader);

    // Its header line in a keyword dump.
    std::ostringstream out;
    // From here on Keywords() writes instead of reading. Text2= was never set and still gets a
    // line, with empty quotes.
    CnfgOutputScope dump(&out, Cnfg::ChangeLogDump);
    i1->Keywords();
    EXPECT_EQ(out.str(), "\n  Item:          i1\n         Text1=  \"first\"\n         Text2=  \"\"\n");
    // Comes last because i1 points into the vector. Without it the items would live until the
    // program ends, and a repeated run of the test would find more than two.
    LayoutItem::taken.clear();
}

} // namespace
