// The tree of configured objects: every object of a system is a node.
#pragma once

#include "cstr.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class WholeFile;

class Vector;
class IVector;
class FVector;
class CMatrix;
class bffr;
struct smpl;

// 32-bit kind word: attribute bits 27-31, family bits 20-26,
// sub-kind bits 8-19, identity bits 0-7.
using KindWord = uint32_t;

namespace Kind {
// Attribute bits.
constexpr KindWord FromText = 0x40000000;    // made from configuration text
constexpr KindWord KeywordRead = 0x20000000; // read from keyword text
constexpr KindWord Positional = 0x10000000;  // read from positional data
constexpr KindWord VarList = 0x08000000;     // list of variables
constexpr KindWord AttrMask = 0xf8000000;
// Family bits.
constexpr KindWord FamilyMask = 0x07f00000;
constexpr KindWord Root = 0x200000;
constexpr KindWord Application = 0x300000;
constexpr KindWord ProcessConnection = 0x400000;
constexpr KindWord Model = 0x500000;
constexpr KindWord StepElement = 0x600000;
constexpr KindWord Variable = 0x700000;
constexpr KindWord VariableLink = 0x800000;
constexpr KindWord MessageBox = 0x900000;
constexpr KindWord Event = 0xa00000;
constexpr KindWord Tutor = 0xb00000;
constexpr KindWord ExpressionNode = 0x1000000;
// Variable sub-kinds.
constexpr KindWord SubKindMask = 0x000fff00;
constexpr KindWord Tvr = 0x100;
constexpr KindWord Evr = 0x200;
constexpr KindWord Mvr = 0x400;
constexpr KindWord Cvr = 0x800;
constexpr KindWord Dvr = 0x1000;
constexpr KindWord SampleTvr = 0x2000; // always together with Tvr
constexpr KindWord Svr = 0x4000;
// Identity byte.
constexpr KindWord IdentityMask = 0xff;
} // namespace Kind

// Calc flags.
namespace CalcFlag {
constexpr int Init = 0x1;
constexpr int Reload = 0x4;
constexpr int RestoreState = 0x10;
constexpr int Step = 0x20;
constexpr int WriteOutputs = 0x40;
constexpr int ReadInputs = 0x80;
constexpr int Measure = 0x400;
constexpr int SaveState = 0x800;
constexpr int MessagePass = 0x10000;
constexpr int ColdStart = 0x80000;
} // namespace CalcFlag

// Draw types.
namespace DrawType {
constexpr int Schematic = 1;
constexpr int HitTest = 2;
constexpr int CollectPlotGroups = 16;
constexpr int RegisterMenus = 32;
} // namespace DrawType

class node {
public:
    explicit node(const char* name = nullptr);
    node(const node&) = delete;
    node& operator=(const node&) = delete;

    // Virtual operations in their fixed order.
    virtual const char* Name();
    virtual ~node();
    virtual int Calc(int flags);
    virtual int Draw(int type);
    virtual int Doc(int level);
    virtual int Keywords();
    virtual int KeywordsTree();
    virtual Vector* CurveX(int i);
    virtual Vector* CurveY(int i);

    // Tree operations.
    void Append(node* child);
    node* AddChild(node* child);
    node* InsertAfter(node* other);
    void Untie();
    void DeleteChildren();
    node* Parent() const { return parent; }
    node* First() const { return first; }
    node* Next() const { return next; }
    node* IsWithin(const node* ancestor);
    int Distance(const node* ancestor) const;

    // Kind tests against a mask.
    bool IsKind(KindWord m) const;
    bool IsNotKind(KindWord m) const { return !IsKind(m); }
    bool IsAnyKind(KindWord m) const;

    // Paths and lookup; names compared exactly.
    // Path relative to root ("" for the root, "~" for a node without parent,
    // else "/a/b/name"), whole whatever its length. The text lives in one
    // shared buffer, valid until the next call.
    const char* Path(const node* root) const;
    node* Child(const char* name);
    node* Find(const char* path);

    // The name as stored (null when the node has none).
    const char* RawName() const { return name.Get(); }
    void SetName(const char* text) { name.Set(text); }

    // Parameter declarations, called in Keywords() (parm.h): use bits,
    // attribute bits, access mask, keyword, address of the value, extras.
    // Each returns the ParmResult it acted on; a null address does nothing.
    int Parm(int use, int attr, int access, const char* key, void* value);
    // The same dispatch for values the caller exchanges itself; never listed.
    int ParmText(int use, int attr, int access, const char* key);
    // Writes " C_N= n" in mode Cnfg::Counts.
    void ParmCount(int n);
    int ParmInt(int use, int attr, int access, const char* key, int* value);
    // An int that only takes values from lo to hi: a value read from text,
    // positional data or a member update outside that range is logged with
    // the keyword and the range and not stored; a member update is refused
    // (Cnfg::Unreadable), a file or positional read goes on.
    int ParmIntRange(int use, int attr, int access, const char* key, int* value, int lo, int hi);
    int ParmFloat(int use, int attr, int access, const char* key, float* value);
    int ParmDouble(int use, int attr, int access, const char* key, double* value);
    // digits 0 or 1, bit digits-1 first (at most 32; bit 31 is never changed).
    int ParmBits(int use, int attr, int access, const char* key, uint32_t* value, int digits);
    int ParmBits(int use, int attr, int access, const char* key, int* value, int digits);
    // A character array of length characters (texts cut to length-1).
    int ParmChars(int use, int attr, int access, const char* key, char* text, int length);
    // An owned text of up to 32000 characters.
    int ParmCstr(int use, int attr, int access, const char* key, cstr* text);
    // A growing text (never listed).
    int ParmString(int use, int attr, int access, const char* key, std::string* text);
    // An int named by words; a keyword with more than two names is declared
    // in several calls, the first with use ParmUse::First, the last with
    // ParmUse::Last. A name may be null.
    int ParmEnum(int use, int attr, int access, const char* key, int* value, const char* name1,
                 int value1, const char* name2, int value2);
    // A history: the keywords are stem+suffix1 (status1) and stem+suffix2
    // (status2); changeLimit (negative: none) bounds a member update.
    // own, when given, is the operator's own sample that stands behind the
    // current one (a plant station's tightened limit): a configuration
    // written out (a save, a data log's or the change log's configuration)
    // holds it in place of the current one, and a member update's change
    // limit is measured from it; listings and the peer link show the
    // current one.
    int ParmHist(int use, int attr, int access, const char* stem, bffr* history, const char* suffix1,
                 int status1, const char* suffix2, int status2, float changeLimit,
                 const smpl* own = nullptr);
    // An object reference, written as its path from root.
    int ParmObj(int use, int attr, int access, const char* key, node** ref, node* root);
    int ParmIntVec(int use, int attr, int access, const char* key, IVector* values);
    int ParmFloatVec(int use, int attr, int access, const char* key, FVector* values);
    int ParmDoubleVec(int use, int attr, int access, const char* key, Vector* values);
    int ParmObjVec(int use, int attr, int access, const char* key, std::vector<node*>* refs, node* root);
    // Texts of at most width-1 characters, one per matrix row.
    int ParmTextVec(int use, int attr, int access, const char* key, CMatrix* texts, int width);
    // Growing texts (never listed); widthLimit is kept for the callers, the
    // texts are not cut; perLine texts per written line (5 when not positive).
    int ParmStringVec(int use, int attr, int access, const char* key, std::vector<std::string>* texts,
                      int widthLimit, int perLine);
    // A plain list of ints (never listed).
    int ParmIntVector(int use, int attr, int access, const char* key, std::vector<int>* values);

    // Parameter access by keyword (key ends in "="), through a listing of
    // the object (Cnfg::ListCounts). ParamLine: the listed line, its blanks
    // after "=" reduced to one; ParamValue: the text after "= "; ParamPtr:
    // the address of the value; ParamType: its ParmType bits. Null or 0 when
    // the object lists no such keyword. The texts live in shared buffers,
    // valid until the next call.
    const char* ParamLine(const char* key);
    const char* ParamValue(const char* key);
    void* ParamPtr(const char* key);
    int ParamType(const char* key);

    // HTML documentation pieces (htmldoc.cpp), used by the classes that
    // write a page in Doc(): DocHead, their own tables, DocParams, DocTail,
    // then node::Doc for the children.
    // The page file name: the path from the current system root with its
    // leading "/" dropped and every "/" (and "\") as "_", then ".html"; the
    // root's own name for the root. One shared buffer, valid until the
    // next call.
    const char* DocFile();
    // Opens the object's page under the documentation directory's "adoc"
    // folder (created when missing) and writes the page head with the
    // heading text and the object's name and free texts. The page replaces
    // an old one only when DocTail has written it whole. False, with
    // nothing written, when the page cannot be opened.
    bool DocHead(WholeFile& out, const char* heading);
    // "<hr size=5>" and "</body>", then the page replaces the old one; a
    // page that cannot be written whole is logged and the old one kept.
    static bool DocTail(WholeFile& out);
    // The member table of a list (each member linked to its page, with its
    // first free text); nothing for an empty list.
    static void DocMembers(node* list, std::ostream& out, const char* heading);
    // The table of the object's parameters that ROOT may see, each linked to
    // the parameter reference page.
    void DocParams(std::ostream& out);
    // A table of the list's members against the parameters named in columns
    // (blank-separated, at most 256 characters).
    static void DocMemberParams(node* list, std::ostream& out, const char* columns);

    node* parent = nullptr;
    node* first = nullptr;
    node* next = nullptr;
    KindWord kind = 0;
    cstr name;

private:
    // Child by the first len characters of text ("~" gives this node).
    node* ChildN(const char* text, size_t len);

    // The last child, so that a list of any length grows in constant time
    // (a configuration may append thousands of objects to one list).
    node* lastChild = nullptr;
};

// The node's name, or "0" for a null pointer.
const char* NameOf(node* obj);

// Plot-group mask and the draw list.
class dobj : public node {
public:
    explicit dobj(const char* name = nullptr) : node(name) {}
    // Leaves the current system's draw list.
    ~dobj() override;
    // Type 16 (collect the shown plot groups, Appl::BuildDrawList): the
    // mask is cleared of the root's hidden groups and, unless "Xgroup="
    // has it, of bit 31; when what is left shares a bit with "Xgroup=" the
    // object links itself into the draw list. Then the children, as every
    // type does.
    int Draw(int type) override;
    // Appends the object to the current system's draw list.
    virtual void DrawLink();

    uint32_t PlotGrp = 0;
    int dobjAux = 0;

protected:
    // The type 16 work on this object alone; true when it was linked.
    bool CollectShown();
};

// Two free texts.
class cell : public dobj {
public:
    explicit cell(const char* name = nullptr) : dobj(name) {}
    // As dobj, and a linked object is counted in the system's draw count.
    int Draw(int type) override;
    // "Text1=" and "Text2=": read and written for objects made from
    // configuration text and for step elements, else listed only.
    int Keywords() override;
    const char* GetText1() const { return Text1.Text(); }
    const char* GetText2() const { return Text2.Text(); }

    cstr Text1;
    cstr Text2;
};

// Plot scale.
class grph : public cell {
public:
    explicit grph(const char* name = nullptr) : cell(name) {}

    int grphInt = 0;
    float PlotMax = 100.0f;
    void* grphPtr = nullptr;
};
