// Temporary message routing: until message boxes exist, every message goes
// to the log file in the form a message that no box takes will have there
// (a line end, the object's name, ": " and the text; the time prefix follows
// with the system clock). Unlike the final routing, a message with a null
// object is written too (without a name), because objects that post for the
// system root have no root to pass yet.
#include "mssg.h"

#include "logfile.h"
#include "node.h"

void PostMsg(int level, node* obj, const char* text)
{
    (void)level;
    if (obj)
        LogPrintf("\n%s: %s", obj->Name(), text ? text : "");
    else
        LogPrintf("\n%s", text ? text : "");
}

void PostMsgInt(int n)
{
    LogPrintf(" %d", n);
}

void PostMsgFloat(double x)
{
    LogPrintf(" %g", x);
}

void PostMsgText(const char* text)
{
    if (text)
        LogWrite(text);
}
