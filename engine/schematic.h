// Legacy schematic drawing objects and the tutor.
//
// The configuration language can describe a schematic drawing of a system:
// lines, texts, member values, graphs, a probe and a coordinate mapping,
// each in one or more numbered plot groups ("PlotGrp=", bit i = group i).
// They are read into the root's "Draws" list, written back with the system
// and take part in the collection of the shown plot groups
// (Appl::BuildDrawList); nothing draws them. Tutor pages ("Tutor:", in the
// root's "Evnts" list) step a demonstration through the plot groups: at a
// configured event step a page switches the shown plot groups and can stop
// the run.
//
// Boxes of Graph, MapTo and Tutor are in thousandths of the window set by
// the root's "WdwDx=" and "WdwDy="; points of Line, Text and Mmbr are in
// hundredths of a MapTo box.
#pragma once

#include "cnfg.h"
#include "node.h"
#include "vector.h"

#include <string>
#include <vector>

// The root's "Draws" list, the owner of the drawing objects (null without a
// current system).
node* SchematicDraws();

// Shared declarations of the schematic classes. A class's header is written
// in keyword files and positional data and appends a new object to the
// root's "Draws" list, unless the class says otherwise (HeaderFlags,
// OwnerList).
class SchematicObj : public dobj {
public:
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return SchematicDraws(); }

    explicit SchematicObj(const char* name = nullptr) : dobj(name) { PlotGrp = 1; }

protected:
    // "PlotGrp=", written as 31 digits.
    int ParmPlotGrp(int attr);
    // An int listed to every user level and changed by none.
    int ParmCoord(int attr, const char* key, int* value);
};

// The drawing objects with a box (X1, Y1)-(X2, Y2).
class SchematicBox : public SchematicObj {
public:
    using SchematicObj::SchematicObj;
    int X1 = 0;
    int Y1 = 0;
    int X2 = 100;
    int Y2 = 100;

protected:
    // "PlotGrp=" and the box "X1=", "Y1=", "X2=", "Y2=" as state values.
    void ParmPlotGrpBox();
};

// "Line:": from (X1, Y1) to (X2, Y2), "Fat=" thick, with an arrow head at the
// end point when "Arrow=" is ON.
class Line : public CnfgClass<Line, SchematicBox> {
public:
    static constexpr const char* Keyword = "Line:";
    int Keywords() override;

    int Fat = 1;
    int Arrow = 0; // ON 1, OFF 0
};

// "Text:": a text of at most 255 characters at (X1, Y1).
class Text : public CnfgClass<Text, SchematicObj> {
public:
    static constexpr const char* Keyword = "Text:";
    static constexpr int TxtSize = 256; // 255 characters and the end
    int Keywords() override;

    int X1 = 0;
    int Y1 = 0;
    int Font = 5;
    char Txt[TxtSize] = {0};

protected:
    // The keys after the header; a text that is too long is cut to 255
    // characters and reported.
    void TextKeys();
};

// "Mmbr:": the value of the parameter of "Obj=" whose keyword is the
// object's own name, shown as a text.
class Mmbr : public CnfgClass<Mmbr, Text> {
public:
    static constexpr const char* Keyword = "Mmbr:";
    int Keywords() override;

    node* Obj = nullptr; // written as its path from the system root
};

// "Graph:": a graph of one or more objects in the box (X1, Y1)-(X2, Y2).
class Graph : public CnfgClass<Graph, SchematicBox> {
public:
    static constexpr const char* Keyword = "Graph:";
    int Keywords() override;

    int Type = 1; // TOP 1, BAR 2, MEAS 3, CHLD 4, TBLE 5
    // The objects shown; one empty reference after construction. "Cvr=",
    // "Mvr=", "Dvr=" (by name in the lists of the application read last),
    // "Xvr=" and "Grph=" (paths from the root) set the first one; "Grphs="
    // replaces them all.
    std::vector<node*> Refs{nullptr};

protected:
    void GraphKeys();

private:
    void SetFirstRef(node* ref);
};

// "Probe:": a graph in no plot group, never collected, with no keys and
// never written. Every system root carries one as its last child.
class Probe : public CnfgClass<Probe, Graph> {
public:
    static constexpr const char* Keyword = "Probe:";
    static constexpr int HeaderFlags = 0;
    Probe();
    int Draw(int type) override;
    int Keywords() override;

    int Active = 0;
    int ProbeWord1 = 0;
    int ProbeWord2 = 0;
};

// "MapTo:": the box (thousandths of the window) into which the points of
// lines, texts and member values are mapped.
class MapTo : public CnfgClass<MapTo, SchematicBox> {
public:
    static constexpr const char* Keyword = "MapTo:";
    int Keywords() override;
};

// "Tutor:": one page of a scripted demonstration, written in keyword files
// only. While "TutorOn=" is ON it becomes active when the root's event
// counter equals "N=": it shows its plot groups ("Xgroup=" of the root)
// and, with "dN=" of 0 or less, stops the run ("Nmax=" = "N=" of the root).
// It becomes inactive when the counter passes "N=" + "dN=" or the tutor
// switch goes off.
class Tutor : public CnfgClass<Tutor, SchematicObj> {
public:
    static constexpr const char* Keyword = "Tutor:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;
    static constexpr int LineSize = 64; // 63 characters and the end
    static node* OwnerList();
    Tutor();
    int Calc(int flags) override;
    // On every request: a second corner below 1 becomes the first corner
    // plus 250; on the collection request an active page of a shown plot
    // group joins the draw list.
    int Draw(int type) override;
    int Keywords() override;
    // The page's lines.
    std::vector<std::string> Lines() const;

    int Xa = 0;
    int Ya = 0;
    int X1 = 100;
    int Y1 = 100;
    int X2 = 0;
    int Y2 = 0;
    CMatrix Txt; // lines of at most 63 characters
    int N = 0;
    int dN = 0;
    int Active = 0;

private:
    void ParmLines();
};

// Registers the schematic classes and the tutor with the configuration
// reader.
void RegisterSchematicClasses();
