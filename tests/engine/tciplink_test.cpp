// The shared outgoing message stream of the link and the "MODL" body.
#include "cnfg_testclasses.h"
#include "tciplink.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Checks the one output stream shared by outgoing link messages and the buffer behind it.
// TcipBeginMsg rewinds that stream and hands it out, callers write their text and end it with a
// NUL, and TcipMsgBody reads the same buffer. Beginning a message therefore discards the previous
// one, along with any failed state it left.
TEST(TcipMessage, EachMessageStartsAtTheBeginningOfTheBody)
{
    std::ostream& first = TcipBeginMsg();
    first << " /Appls/A1.Nhist= 50" << '\0';
    EXPECT_EQ(int(first.tellp()), 21);
    EXPECT_STREQ(TcipMsgBody(), " /Appls/A1.Nhist= 50");

    std::ostream& second = TcipBeginMsg();
    EXPECT_EQ(&second, &first);
    second << " N= 1" << '\0';
    EXPECT_EQ(int(second.tellp()), 6);
    EXPECT_STREQ(TcipMsgBody(), " N= 1");
}

TEST(TcipMessage, ABodyLargerThanTheBufferFailsTheStreamWithoutOverrunningIt)
{
    std::ostream& out = TcipBeginMsg();
    // Ten characters more than the body size, so this single write has to run out of room.
    const std::string big(TcipBodySize + 10, 'x');
    out << big;
    EXPECT_FALSE(out.good());
    EXPECT_LE(int(out.tellp()), TcipBodySize);
    // The next message starts afresh.
    std::ostream& again = TcipBeginMsg();
    EXPECT_TRUE(again.good());
    again << "ok" << '\0';
    EXPECT_STREQ(TcipMsgBody(), "ok");
}

TEST(TcipMessage, AModelBodyIsTheNameLineTheKeywordLinesAndANul)
{
    RegisterTestClasses();
    TestSystem sys;
    TestVar* element = new TestVar;
    element->SetName("FC101_TI200");
    element->kind |= Kind::FromText;
    element->Value = 2.5;
    sys.List("Procs")->Append(element);

    std::ostream& out = TcipBeginMsg();
    TcipPutModl(out, element);
    const int len = int(out.tellp());
    // Built with the length from tellp, because a plain C-string copy would stop before the NUL
    // checked below.
    const std::string body(TcipMsgBody(), size_t(len));
    ASSERT_GT(len, 0);
    EXPECT_EQ(body.back(), '\0');
    EXPECT_EQ(int(std::strlen(TcipMsgBody())) + 1, len);
    EXPECT_EQ(body.rfind(" FC101_TI200\n", 0), 0u) << body;
    EXPECT_NE(body.find("Value="), std::string::npos) << body;
    EXPECT_EQ(body.find("TestVar:"), std::string::npos) << "no header line: " << body;
}
