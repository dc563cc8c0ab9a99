/*
 * Each layout class lists its configuration fields in DeclareFields, and the same list serves
 * reading and writing, so a field's keyword, member and place are stated once. The order of the
 * calls is part of the format, since fields can also be given by position. Curves and picture
 * elements are separate objects that their Place functions hand to the system through Appl.
 * RegisterPlotClasses registers the concrete classes.
 */
#include "layoutplot.h"

#include "appl.h"
#include "parm.h"

#include <algorithm>
#include <ostream>

// ---------------------------------------------------------------------------
// MultiXvrPlot

MultiXvrPlot::MultiXvrPlot(const char* name, int r, int c)
    : LayoutClass(name)
{
    SetRowCol(r, c);
}

void MultiXvrPlot::DeclareFields()
{
    // True takes in the span fields; the other grid items defined below pass false.
    ParmGrid(true);
    ParmLayoutText("Title=", &title);
    ParmLayoutDouble("PlotMax=", &plotMax);
    ParmLayoutDouble("PlotMin=", &plotMin);
    ParmNames("Xvrs=", &xvrs);
    ParmNames("Colors=", &colors);
}

void MultiXvrPlot::AddXvr(const std::string& xvr, const std::string& color)
{
    // A colour belongs to the variable at the same index, so the two lists grow together.
    xvrs.push_back(xvr);
    colors.push_back(color);
}

void MultiXvrPlot::RemoveXvr(const std::string& xvr)
{
    const auto it = std::find(xvrs.begin(), xvrs.end(), xvr);
    if (it == xvrs.end())
        return;
    // The index is worked out before the erase, which invalidates the iterator.
    const size_t at = size_t(it - xvrs.begin());
    xvrs.erase(it);
    // The colour list may be shorter than the variable list; a variable without a colour leaves it
    // untouched.
    if (at < colors.size())
        colors.erase(colors.begin() + long(at));
}

// ---------------------------------------------------------------------------
// XYPlot and its curves

void CurveItem::Place(LayoutObj* obj)
{
    PlaceInSystem(obj, &Appl::AddPlotCurve);
}

int CurveItem::ParmColor(int* value)
{
    // The six colour words are spread over three ParmEnum calls for one field. Both is masked out
    // so that First can be set on the opening call alone and Last on the closing one; a further
    // colour pair belongs between them, without either flag.
    constexpr int RW = ParmUse::ReadWrite & ~ParmUse::Both;
    constexpr int State = ParmAttr::State;
    ParmEnum(RW | ParmUse::First, State, 0, "Color=", value, "BLACK", CurveColor::Black, "BLUE", CurveColor::Blue);
    ParmEnum(RW, State, 0, "Color=", value, "GREEN", CurveColor::Green, "RED", CurveColor::Red);
    // The result of this closing call stands for the whole field; those of the two before it are
    // dropped.
    return ParmEnum(RW | ParmUse::Last, State, 0, "Color=", value, "YELLOW", CurveColor::Yellow, "MAGENTA",
                    CurveColor::Magenta);
}

void XYPlot::DeclareFields()
{
    ParmGrid(false);
    ParmLayoutText("Title=", &title);
    ParmLayoutText("xTitle=", &xTitle);
    ParmLayoutText("yTitle=", &yTitle);
    ParmLayoutInt("xMin=", &xMin);
    ParmLayoutInt("xMax=", &xMax);
    ParmLayoutInt("yMin=", &yMin);
    ParmLayoutInt("yMax=", &yMax);
}

int Curve::GetPointCount() const
{
    // Any index below this count is valid in both lists: with 3 x values and 5 y values it is 3,
    // and with either list empty it is 0.
    return std::min(xPoints.Size(), yPoints.Size());
}

void Curve::DeclareFields()
{
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int State = ParmAttr::State;
    ParmColor(&color);
    ParmLayoutText("Text=", &text);
    ParmLayoutInt("Width=", &width);
    // Points are written as every configuration number is, whatever an
    // earlier declaration left in the stream.
    if (CnfgOut && (CnfgMode & Cnfg::Write))
        CnfgOut->precision(5);
    ParmFloatVec(RW, State, 0, "xPoints=", &xPoints);
    ParmFloatVec(RW, State, 0, "yPoints=", &yPoints);
    ParmLayoutInt("Style=", &style);
    ParmLayoutInt("Option=", &option);
}

void DynCurve::DeclareFields()
{
    ParmLayoutText("ObjId=", &objId);
    ParmColor(&color);
    ParmLayoutText("Text=", &text);
    ParmLayoutInt("Width=", &width);
    ParmLayoutInt("Type=", &type);
    ParmLayoutInt("Style=", &style);
    ParmLayoutInt("Option=", &option);
}

void DynPoint::DeclareFields()
{
    ParmColor(&color);
    ParmLayoutText("Text=", &text);
    ParmLayoutInt("Width=", &width);
    ParmLayoutInt("HistSize=", &histSize);
    ParmLayoutText("xXvr=", &xXvr);
    ParmLayoutText("yXvr=", &yXvr);
}

// ---------------------------------------------------------------------------
// Image and its elements

void ImageElement::Place(LayoutObj* obj)
{
    PlaceInSystem(obj, &Appl::AddImageItem);
}

void ImageElement::DeclareFields()
{
    ParmLayoutInt("X1=", &x1);
    ParmLayoutInt("Y1=", &y1);
    ParmLayoutInt("X2=", &x2);
    ParmLayoutInt("Y2=", &y2);
}

void Image::DeclareFields()
{
    ParmGrid(false);
    ParmLayoutText("FileName=", &fileName);
}

std::string Image::GetNativeFileName() const
{
    std::string path = fileName;
    // The change is made in a copy, so fileName is still written as it was configured:
    // "pics\a.png" is returned as "pics/a.png" while the member keeps its backslash.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// ---------------------------------------------------------------------------
// Matrices

void XvrMatrix::DeclareFields()
{
    ParmGrid(false);
    ParmLayoutText("Heading=", &heading);
    ParmNames("ColIds=", &colIds);
    ParmInts("ColSizes=", &colSizes);
    ParmNames("RowIds=", &rowIds);
    // The line length used here was set by an earlier pass through this method, because
    // namesPerLine is updated only after this call. The first pass uses -1; once 3 column ids are
    // known, later passes ask for 3 names to a line.
    ParmNames("Xvrs=", &xvrs, namesPerLine);
    if (!colIds.empty())
        namesPerLine = int(std::min<size_t>(colIds.size(), 0x7fffffff));
}

void ModelMatrix::DeclareFields()
{
    ParmGrid(false);
    ParmNames("CvrIds=", &cvrIds);
    ParmNames("MvrDvrIds=", &mvrDvrIds);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterPlotClasses()
{
    // Every class in the header with a Keyword of its own has its line here, and a new one needs
    // one too. Bases such as NamedItem, CurveItem and ImageElement have no keyword and are not
    // registered.
    XvrPlot::Register();
    MultiXvrPlot::Register();
    SystemPlot::Register();
    ApplPlot::Register();
    MessageViewCfg::Register();
    ModelPlot::Register();
    XYPlot::Register();
    Curve::Register();
    DynCurve::Register();
    DynPoint::Register();
    BrekkvikBlendMatrixCfg::Register();
    Image::Register();
    ImageXvr::Register();
    ImageXvrPlot::Register();
    GenericImageItem::Register();
    XvrMatrix::Register();
    ModelMatrix::Register();
    GenericUI::Register();
    PvrPlotCfg::Register();
    CalcModelTableCfg::Register();
    PriorityTableCfg::Register();
}
