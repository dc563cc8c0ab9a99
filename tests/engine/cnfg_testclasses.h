// Configuration classes that exist only in the tests: a system root and an
// object that declares one parameter of every exchanger type, so that the
// configuration language is tested before the real classes exist.
#pragma once

#include "appl.h"
#include "bffr.h"
#include "cnfg.h"
#include "globals.h"
#include "node.h"
#include "vector.h"

#include <string>
#include <vector>

// The system root of the tests: a system root whose header is
// "TestSystem:" and which declares only a few of its parameters, so that the
// configuration language is tested apart from the system's own keywords.
class TestRoot : public CnfgClass<TestRoot, Appl> {
public:
    static constexpr const char* Keyword = "TestSystem:";
    static node* Create() { return nullptr; } // the root is never created by its header

    TestRoot();
    int Keywords() override;
};

// "TestAll:" in the root's "Procs": every exchanger once. It becomes the
// current application, so that "TestVar:" objects after it go inside it.
class TestAll : public CnfgClass<TestAll, cell> {
public:
    static constexpr const char* Keyword = "TestAll:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();
    // A new object becomes the current application.
    static node* DefKeyword(node* obj);

    TestAll();
    int Keywords() override;

    int Int = 0;
    float Float = 0.0f;
    double Double = 0.0;
    uint32_t Bits = 0;
    char Chars[9] = {0};
    cstr Cstr;
    std::string String;
    int Mode = 0;   // STOPPED 0, TRACKING 1, ACTIVE 3 (two calls)
    int Auto = 0;   // ON 1, OFF 0
    float MaxChg = -1.0f;
    bffr Meas;      // "Meas=" good, "MeasBad=" bad
    bffr High;      // "HighOn=" good, "HighOff=" bad, limit MaxChg
    node* Ref = nullptr;
    IVector Ids;
    FVector Coef;
    Vector Gains;
    std::vector<node*> Refs;
    CMatrix Tags;   // texts of up to 8 characters
    std::vector<std::string> Names;
    std::vector<int> List;
    int Hidden = 0; // read, never written or listed
    int Spare = 0;  // placeholder: accepted and skipped
};

// "TestVar:": a small member of the current application.
class TestVar : public CnfgClass<TestVar, cell> {
public:
    static constexpr const char* Keyword = "TestVar:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurAppl; }

    TestVar();
    int Keywords() override;

    double Value = 0.0;
};

// "TestGroup:" in the root's "Procs": a class whose header is never
// written; like TestAll it takes "TestVar:" members.
class TestGroup : public CnfgClass<TestGroup, cell> {
public:
    static constexpr const char* Keyword = "TestGroup:";
    static constexpr int HeaderFlags = 0;
    static node* OwnerList();
    // A new object becomes the current application.
    static node* DefKeyword(node* obj);

    int Keywords() override;

    int Size = 0;
};

// Registers the engine's classes and the test classes.
void RegisterTestClasses();

// A fresh TestRoot as the current system (step 0, logged on as ROOT) for
// one test.
class TestSystem {
public:
    TestSystem();
    ~TestSystem();
    TestRoot* root;
    node* List(const char* name) { return root->Child(name); }
};

// The keyword dump (change-log mode) of the current system.
std::string DumpSystem(int mode);
