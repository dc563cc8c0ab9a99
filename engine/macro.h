// Macros of the configuration language.
//
//   Macro: Cvr(name,hi)  Text= "Cvr: #name  HighOn= #hi"
//   #Cvr(FIC101,50)
//
// A macro lives in the Macros list of the file being read. Its parameters
// are child macros named after them; a call stores the values in them, so
// that "#name" inside the body inserts the value.
#pragma once

#include "cnfg.h"
#include "node.h"

#include <iosfwd>
#include <memory>
#include <sstream>

class Macro : public CnfgClass<Macro, node> {
public:
    static constexpr const char* Keyword = "Macro:";
    // Never written: a macro exists only while its file is read.
    static constexpr int HeaderFlags = 0;
    static node* OwnerList() { return Macros; }

    explicit Macro(const char* name = nullptr, bool argument = false);
    ~Macro() override;
    int Keywords() override;


    // Run after every header on the object it returned: a new macro gets its
    // name and parameters from the header name and replaces an older macro
    // of the same name. Returns obj.
    static node* DefineArgs(node* obj);
    // Expands the call text (starting with "#") found by CnfgSkipBlanks.
    static void Call(const char* call);

    bool IsArgument() const { return argument; }
    bool IsActive() const { return bool(stream); }

    cstr body;                 // "Text="
    bool argument = false;     // a parameter of another macro
    Macro* prevStack = nullptr; // MacroStack before this expansion
    std::istream* prevIn = nullptr; // CnfgIn before this expansion
    std::unique_ptr<std::istringstream> stream; // the body being read

    // Limits that keep a misbehaving file from running without end.
    static constexpr int MaxNameLength = 99;
    static constexpr int MaxDepth = 64;
    static constexpr long long MaxExpandedChars = 1LL << 24;
};

// The macros of one ReadCnfg call: creates the Macros list and deletes it
// with every macro at the end; the state of an enclosing call is kept and
// given back.
class MacroSession {
public:
    MacroSession();
    ~MacroSession();
    MacroSession(const MacroSession&) = delete;
    MacroSession& operator=(const MacroSession&) = delete;

private:
    node* list_;
    node* retired_;
    long long expanded_;
};
