// Macros of the configuration language.
#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "macro.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Finds a child of the list Procs by name. The result is null when no such child exists or when it
// is of another class, so a check can also use it to prove that an object was not made. The list
// itself must exist, as its pointer is used unchecked.
TestAll* All(TestSystem& sys, const char* name)
{
    return dynamic_cast<TestAll*>(sys.List("Procs")->Child(name));
}

// A null owner is passed through as null, so a failed All() inside the call shows up as a failed
// expectation on the variable instead of a crash.
TestVar* Var(TestAll* owner, const char* name)
{
    return owner ? dynamic_cast<TestVar*>(owner->Child(name)) : nullptr;
}

// One row of the table. The log is compared as a whole, so an additional line fails the case just
// as a missing one does. The check may be null where the log is the only expectation.
struct MacroCase {
    const char* name;
    std::string text;
    std::string log;
    std::function<void(TestSystem&)> check;
};

class Macros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(Macros, ExpandAndReportExactly)
{
    const MacroCase& c = GetParam();
    ScratchDir dir;
    TestSystem sys;
    ReadCnfgText(c.text, Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), c.log);
    // A null check converts to false here; calling it would throw std::bad_function_call.
    if (c.check)
        c.check(sys);
    // The leading :: is needed: inside this test the plain name Macros means the fixture class,
    // not the global pointer.
    EXPECT_EQ(::Macros, nullptr); // the macros end with the file
    EXPECT_EQ(MacroStack, nullptr);
}

// The bodies are read as if they stood in place of the call: #var(v1,1.5) becomes a TestVar: v1
// header followed by Value= 1.5. In the last row definition and call both carry 120 characters;
// cut to the same 99, they still meet.
const MacroCase macroCases[] = {
    {"StatementsWithArguments",
     "Macro: var(name,value) Text= \"TestVar: #name\n      Value= #value\"\n"
     "TestAll: a\n#var(v1,1.5)\n#var(v2,2.5)\n",
     "",
     [](TestSystem& s) {
         // The assertion returns from the lambda only, which must therefore return void; it keeps
         // the next lines from using a null pointer.
         ASSERT_NE(Var(All(s, "a"), "v1"), nullptr);
         EXPECT_EQ(Var(All(s, "a"), "v1")->Value, 1.5);
         EXPECT_EQ(Var(All(s, "a"), "v2")->Value, 2.5);
     }},
    {"CallStandsForAValue", "Macro: five Text= \"5\"\nTestAll: a\nInt= #five\nFloat= 1\n", "",
     [](TestSystem& s) {
         // The body "5" supplies the value of Int=, and when it is used up reading goes on in the
         // file with Float=.
         EXPECT_EQ(All(s, "a")->Int, 5);
         EXPECT_EQ(All(s, "a")->Float, 1.0f);
     }},
    {"CallStandsForAName", "Macro: nm Text= \"b\"\nTestAll: #nm\n", "",
     [](TestSystem& s) { EXPECT_NE(All(s, "b"), nullptr); }},
    {"MissingArgumentsAreEmpty", "Macro: m(a,b) Text= \"Int= #a  #b Float= 2\"\nTestAll: x\n#m(7)\n", "",
     [](TestSystem& s) {
         // With 7 for a and nothing for b the body reads as Int= 7 Float= 2, so the empty argument
         // does not take the place of a word.
         EXPECT_EQ(All(s, "x")->Int, 7);
         EXPECT_EQ(All(s, "x")->Float, 2.0f);
     }},
    {"ExtraValuesAreIgnored", "Macro: m(a) Text= \"Int= #a\"\nTestAll: x\n#m(3,4,5)\n", "",
     [](TestSystem& s) { EXPECT_EQ(All(s, "x")->Int, 3); }},
    {"RedefinitionReplacesForLaterCalls",
     "Macro: m Text= \"Int= 1\"\nTestAll: x\n#m\n"
     "Macro: m Text= \"Int= 2\"\nTestAll: y\n#m\n",
     "",
     [](TestSystem& s) {
         // A call is expanded when it is met, so x keeps the value of the first body although m is
         // defined anew further down.
         EXPECT_EQ(All(s, "x")->Int, 1);
         EXPECT_EQ(All(s, "y")->Int, 2);
     }},
    {"EmptyBodyDoesNothing", "Macro: m\nTestAll: x\n#m Int= 4\n", "",
     [](TestSystem& s) { EXPECT_EQ(All(s, "x")->Int, 4); }},
    {"UndefinedCall", "TestAll: x\n#nope(1,2) Int= 4\n", "** Macro nope not defined **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "x")->Int, 4); }},
    {"UndefinedCallAsAValueTakesTheNextWord", "TestAll: x\nInt= #nope 4\nFloat= 1\n",
     "** Macro nope not defined **\n",
     [](TestSystem& s) {
         // The refused call yields no word at all. Int= therefore takes the 4 behind it, and
         // Float= on the next line stays in step.
         EXPECT_EQ(All(s, "x")->Int, 4);
         EXPECT_EQ(All(s, "x")->Float, 1.0f);
     }},
    {"DirectRecursionIsReported", "Macro: r Text= \"Int= 1 #r Float= 2\"\nTestAll: x\n#r\n",
     "** Macro r called recursively **\n",
     [](TestSystem& s) {
         // Only the inner call is dropped; the rest of the body, Float= 2, is still read.
         EXPECT_EQ(All(s, "x")->Int, 1);
         EXPECT_EQ(All(s, "x")->Float, 2.0f);
     }},
    {"IndirectRecursionIsReported", "Macro: a Text= \"#b\"\nMacro: b Text= \"Int= 3 #a\"\nTestAll: x\n#a\n",
     "** Macro a called recursively **\n", [](TestSystem& s) { EXPECT_EQ(All(s, "x")->Int, 3); }},
    {"RecursionThroughAnArgumentIsReported", "Macro: m(a) Text= \"#a\"\nTestAll: x\n#m(#m)\n",
     "** Macro m called recursively **\n", nullptr},
    {"RedefinitionInsideItsOwnExpansion",
     "Macro: v Text= '\"Int= 9\"'\nMacro: m Text= \"Macro: m Text= #v #m\"\nTestAll: x\n#m\nTestAll: y\n#m\n",
     "** Macro m called recursively **\n", [](TestSystem& s) { EXPECT_EQ(All(s, "y")->Int, 9); }},
    {"BadValueInsideABodyEndsOnlyTheExpansion", "Macro: m Text= \"Int= abc Float= 2\"\nTestAll: x\n#m\nDouble= 3\n",
     "** ILLEGAL keyword <Int=> **\n** ILLEGAL Int= value **\n",
     [](TestSystem& s) {
         // The value abc ends the body, so its Float= 2 is never reached. The file goes on with
         // Double= 3, whereas the same bad value in the file itself would end the reading.
         EXPECT_EQ(All(s, "x")->Float, 0.0f);
         EXPECT_EQ(All(s, "x")->Double, 3.0);
     }},
    {"LongMacroNameIsCut", "Macro: " + std::string(120, 'm') + " Text= \"Int= 6\"\nTestAll: x\n#" +
                               std::string(120, 'm') + "\n",
     "** Macro name longer than 99 characters, cut to " + std::string(99, 'm') + " **\n",
     [](TestSystem& s) { EXPECT_EQ(All(s, "x")->Int, 6); }},
};

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cnfg, Macros, ::testing::ValuesIn(macroCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MacroCall, ArgumentsKeepTheirBlanks)
{
    ScratchDir dir;
    TestSystem sys;
    // Inspect the arguments while the body is being read.
    std::istringstream in("");
    CnfgInputScope scope(&in);
    MacroSession session;
    CnfgTokenBuf[0] = 0;
    // Puts the header word where the statement loop would have left it, so that DefKeyword can be
    // called directly; the name and arguments then come from the stream.
    std::strcpy(CnfgTokenBuf, "Macro:");
    CnfgMode = Cnfg::ReadFile;
    std::istringstream header("m(a,b,c) ");
    CnfgIn = &header;
    node* m = Macro::DefineArgs(Macro::DefKeyword(nullptr));
    ASSERT_NE(m, nullptr);
    // No Text= is read in this test, so the body is set by hand.
    static_cast<Macro*>(m)->body.Set("x");
    // The values are split at the comma alone, giving "one" and " two". The third argument gets no
    // value and must be unset, which differs from holding an empty text.
    Macro::Call("#m(one, two)");
    ASSERT_EQ(MacroStack, m);
    EXPECT_STREQ(static_cast<Macro*>(m->Child("a"))->body.Get(), "one");
    EXPECT_STREQ(static_cast<Macro*>(m->Child("b"))->body.Get(), " two");
    EXPECT_FALSE(static_cast<Macro*>(m->Child("c"))->body.IsSet());
    // Ending the expansion must bring back the stream that was current before the call, here the
    // header.
    EXPECT_TRUE(CnfgEndMacro());
    EXPECT_EQ(CnfgIn, &header);
}

TEST(MacroCall, NestingAndExpansionAreBounded)
{
    ScratchDir dir;
    TestSystem sys;
    // A chain of 70 macros, each calling the next.
    std::string text;
    // The calls m0 to m63 fill the 64 permitted levels and m64 is refused, so m70 with its Int= 1
    // is never reached and Int stays 0.
    for (int i = 0; i < 70; ++i)
        text += "Macro: m" + std::to_string(i) + " Text= \"#m" + std::to_string(i + 1) + "\"\n";
    text += "Macro: m70 Text= \"Int= 1\"\nTestAll: x\n#m0\n";
    ReadCnfgText(text, Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), "** Macro m64 nested deeper than 64 calls **\n");
    EXPECT_EQ(All(sys, "x")->Int, 0);

    // Each level calls the next twice: 2^40 expansions if nothing stopped it.
    const std::string pad(4000, ' ');
    // The nesting here is at most 41 deep, below the limit of 64, so only the limit on expanded
    // characters can stop it. The 4000 blanks in each body bring that limit within some thousands
    // of expansions.
    std::string bomb;
    for (int i = 0; i < 40; ++i)
        bomb += "Macro: b" + std::to_string(i) + " Text= \"#b" + std::to_string(i + 1) + " #b" +
                std::to_string(i + 1) + pad + "\"\n";
    bomb += "Macro: b40 Text= \"Int= 2\"\nTestAll: y\n#b0\nFloat= 3\n";
    ScratchDir dir2;
    ReadCnfgText(bomb, Cnfg::ReadFile);
    EXPECT_NE(dir2.LogText().find("not expanded: more than 16777216 characters expanded"), std::string::npos);
    // Refusing the expansion does not end the file: Float= behind the call is still read.
    EXPECT_EQ(All(sys, "y")->Float, 3.0f);

    // Within the expansion limit, 2^18 objects of one name: the reading
    // stops at the call that passed the limit of objects, whose name is
    // said used once, with the count.
    std::string many = "Macro: c0 Text= \"TestVar: v\"\n";
    // Each macro doubles the one before, so c18 stands for 2^18 = 262144 objects, over the limit
    // of 200000, while nesting stays at 19 levels.
    for (int i = 1; i <= 18; ++i)
        many += "Macro: c" + std::to_string(i) + " Text= \"#c" + std::to_string(i - 1) + " #c" +
                std::to_string(i - 1) + "\"\n";
    many += "TestAll: z\n#c18\nFloat= 3\n";
    ScratchDir dir3;
    ReadCnfgText(many, Cnfg::ReadFile);
    const std::string log = dir3.LogText();
    EXPECT_NE(log.find("** Configuration read only up to line 21: it makes more than 200000 objects, the limit of "
                       "one configuration; the rest is not read **\n"),
              std::string::npos)
        << log;
    // Only the leading digits of the count are matched, as objects other than these variables may
    // count towards the limit.
    EXPECT_NE(log.find("** TestVar: v: the name is already used in z, 1999"), std::string::npos) << log;
    // Two lines in all: nearly 200000 duplicates must not give a line each.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    TestAll* z = All(sys, "z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Float, 0.0f);
    long long made = 0;
    for (node* v = z->First(); v; v = v->Next())
        ++made;
    EXPECT_GT(made, Cnfg::MaxObjects - 100);
    EXPECT_LE(made, Cnfg::MaxObjects);
}

} // namespace
