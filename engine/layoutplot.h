// Plot, image and matrix layout objects: the grid items of a display group
// other than the table. Some name one engine object whose form the main
// window shows; the others carry a description of their own (a trend plot
// of several variables, an XY plot with its curves, a picture with live
// elements, a matrix of variables, a model gain matrix).
#pragma once

#include "displaylayout.h"
#include "vector.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Items that name an engine object: only the grid fields, with or without
// the spans.

template <class T, bool Spans>
class NamedItem : public LayoutClass<T, GridItem> {
protected:
    explicit NamedItem(const char* name) : LayoutClass<T, GridItem>(name) {}
    void DeclareFields() override { this->ParmGrid(Spans); }
};

// "XvrPlot:": the trend plot of the variable named by the item's name.
class XvrPlot : public NamedItem<XvrPlot, true> {
public:
    static constexpr const char* Keyword = "XvrPlot:";
    static constexpr int Id = LayoutKind::XvrPlot;
    explicit XvrPlot(const char* name = nullptr) : NamedItem(name) {}
};

// "SystemPlot:": the system's own plot form; the name is a label.
class SystemPlot : public NamedItem<SystemPlot, false> {
public:
    static constexpr const char* Keyword = "SystemPlot:";
    static constexpr int Id = LayoutKind::SystemPlot;
    explicit SystemPlot(const char* name = nullptr) : NamedItem(name) {}
};

// "ApplPlot:": the status strip of the application named by the name.
class ApplPlot : public NamedItem<ApplPlot, true> {
public:
    static constexpr const char* Keyword = "ApplPlot:";
    static constexpr int Id = LayoutKind::ApplPlot;
    explicit ApplPlot(const char* name = nullptr) : NamedItem(name) {}
};

// "MessageView:": the lines of the message box named by the name.
class MessageViewCfg : public NamedItem<MessageViewCfg, false> {
public:
    static constexpr const char* Keyword = "MessageView:";
    static constexpr int Id = LayoutKind::MessageViewCfg;
    explicit MessageViewCfg(const char* name = nullptr) : NamedItem(name) {}
};

// "ModelPlot:": a step-response model element (Cvr name, "_", Mvr or Dvr
// name).
class ModelPlot : public NamedItem<ModelPlot, false> {
public:
    static constexpr const char* Keyword = "ModelPlot:";
    static constexpr int Id = LayoutKind::ModelPlot;
    explicit ModelPlot(const char* name = nullptr) : NamedItem(name) {}
};

// "BrekkvikBlendMatrix:": the blend matrix of the blending model named by
// the name.
class BrekkvikBlendMatrixCfg : public NamedItem<BrekkvikBlendMatrixCfg, false> {
public:
    static constexpr const char* Keyword = "BrekkvikBlendMatrix:";
    static constexpr int Id = LayoutKind::BrekkvikBlendMatrixCfg;
    explicit BrekkvikBlendMatrixCfg(const char* name = nullptr) : NamedItem(name) {}
};

// "GenericUI:": the generic form of an object given as two names separated
// by a slash.
class GenericUI : public NamedItem<GenericUI, false> {
public:
    static constexpr const char* Keyword = "GenericUI:";
    static constexpr int Id = LayoutKind::GenericUI;
    explicit GenericUI(const char* name = nullptr) : NamedItem(name) {}
};

// "PvrPlot:": the plot of the calculated variable named by the name (a path
// below its calculation model).
class PvrPlotCfg : public NamedItem<PvrPlotCfg, false> {
public:
    static constexpr const char* Keyword = "PvrPlot:";
    static constexpr int Id = LayoutKind::PvrPlotCfg;
    explicit PvrPlotCfg(const char* name = nullptr) : NamedItem(name) {}
};

// "CalcModelTable:": the table of the calculation model named by the name.
class CalcModelTableCfg : public NamedItem<CalcModelTableCfg, false> {
public:
    static constexpr const char* Keyword = "CalcModelTable:";
    static constexpr int Id = LayoutKind::CalcModelTableCfg;
    explicit CalcModelTableCfg(const char* name = nullptr) : NamedItem(name) {}
};

// "ApplPriorityTable:": the control priority table of the application
// named by the name.
class PriorityTableCfg : public NamedItem<PriorityTableCfg, true> {
public:
    static constexpr const char* Keyword = "ApplPriorityTable:";
    static constexpr int Id = LayoutKind::PriorityTableCfg;
    explicit PriorityTableCfg(const char* name = nullptr) : NamedItem(name) {}
};

// ---------------------------------------------------------------------------
// "MultiXvrPlot:": a trend plot of several variables, each with a colour
// name by position.

class MultiXvrPlot : public LayoutClass<MultiXvrPlot, GridItem> {
public:
    static constexpr const char* Keyword = "MultiXvrPlot:";
    static constexpr int Id = LayoutKind::MultiXvrPlot;
    explicit MultiXvrPlot(const char* name = nullptr, int r = -1, int c = -1);

    std::string GetTitle() const { return title; }
    double GetPlotMin() const { return plotMin; }
    void SetPlotMin(double v) { plotMin = v; }
    double GetPlotMax() const { return plotMax; }
    void SetPlotMax(double v) { plotMax = v; }
    const std::vector<std::string>& GetXvrs() const { return xvrs; }
    const std::vector<std::string>& GetColors() const { return colors; }
    // Appends a variable and its colour; duplicates are not looked for.
    void AddXvr(const std::string& xvr, const std::string& color);
    // Removes the first variable of this name (exact) and the colour at its
    // position, when there is one; an absent name changes nothing.
    void RemoveXvr(const std::string& xvr);

protected:
    void DeclareFields() override;

private:
    std::string title;
    double plotMax = 0.0; // declared before the lower end
    double plotMin = 0.0;
    std::vector<std::string> xvrs;
    std::vector<std::string> colors;
};

// ---------------------------------------------------------------------------
// "XYPlot:" and its curves.

// The pen colours of the curves ("Color="); any other value draws black.
namespace CurveColor {
constexpr int Black = 0;
constexpr int Blue = 1;
constexpr int Green = 2;
constexpr int Red = 3;
constexpr int Yellow = 4;
constexpr int Magenta = 5;
} // namespace CurveColor

// Base of the curves of an XY plot; a curve read from text goes to the last
// item of the last display group when that is an XY plot.
class CurveItem : public LayoutObj {
public:
    CurveItem(const char* name, int id) : LayoutObj(name, id) {}
    static void Place(LayoutObj* obj);

protected:
    // "Color=": the six colour words, written as the word (keyword form) or
    // the number (positional form).
    int ParmColor(int* value);
};

class XYPlot : public LayoutClass<XYPlot, GridItem> {
public:
    static constexpr const char* Keyword = "XYPlot:";
    static constexpr int Id = LayoutKind::XYPlot;
    explicit XYPlot(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetTitle() const { return title; }
    std::string GetXTitle() const { return xTitle; }
    std::string GetYTitle() const { return yTitle; }
    int GetXMin() const { return xMin; }
    int GetXMax() const { return xMax; }
    int GetYMin() const { return yMin; }
    int GetYMax() const { return yMax; }
    const LayoutList<CurveItem>& GetChildren() const { return children; }
    // Appends a curve; the plot owns it from then on.
    void AddLayoutChild(CurveItem* curve) { children.Add(curve); }

protected:
    void DeclareFields() override;
    void ChildKeywords(int mode) override { LayoutChildKeywords(children, mode); }

private:
    LayoutList<CurveItem> children;
    std::string title; // kept and written, not shown
    std::string xTitle;
    std::string yTitle;
    int xMin = 0;
    int xMax = 0;
    int yMin = 0;
    int yMax = 0;
};

// A list of points that copies with its owner.
class LayoutPoints : public FVector {
public:
    LayoutPoints() = default;
    LayoutPoints(const LayoutPoints& other) : FVector() { Assign(other); }
    LayoutPoints& operator=(const LayoutPoints& other)
    {
        Assign(other);
        return *this;
    }
};

// "Curve:": a fixed curve given by its points; "Text=" is its title.
class Curve : public LayoutClass<Curve, CurveItem> {
public:
    static constexpr const char* Keyword = "Curve:";
    static constexpr int Id = LayoutKind::Curve;
    explicit Curve(const char* name = nullptr) : LayoutClass(name) {}

    int GetColor() const { return color; }
    std::string GetText() const { return text; }
    int GetWidth() const { return width; }
    const FVector& GetXPoints() const { return xPoints; }
    const FVector& GetYPoints() const { return yPoints; }
    // The number of points: the shorter of the two lists.
    int GetPointCount() const;
    int GetStyle() const { return style; }
    int GetOption() const { return option; }

protected:
    void DeclareFields() override;

private:
    int color = CurveColor::Black;
    std::string text;
    int width = 0;
    LayoutPoints xPoints; // a list read again replaces the one there
    LayoutPoints yPoints;
    int style = 1;  // curve style number of the plot library
    int option = 0; // curve option bits of the plot library
};

// "DynCurve:": a curve whose points the engine object "ObjId=" (a path from
// the system root) computes; "Type=" is handed to its CurveX and CurveY.
class DynCurve : public LayoutClass<DynCurve, CurveItem> {
public:
    static constexpr const char* Keyword = "DynCurve:";
    static constexpr int Id = LayoutKind::DynCurve;
    explicit DynCurve(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetObjId() const { return objId; }
    int GetColor() const { return color; }
    std::string GetText() const { return text; }
    int GetWidth() const { return width; }
    int GetType() const { return type; }
    int GetStyle() const { return style; }
    int GetOption() const { return option; }

protected:
    void DeclareFields() override;

private:
    std::string objId;
    int color = CurveColor::Black;
    std::string text; // kept and written, not shown
    int width = 0;
    int type = 0;
    int style = 0;    // kept and written, not used
    int option = 0;
};

// "DynPoint:": the moving point of the variables "xXvr=" and "yXvr=" with a
// trail of its last "HistSize=" steps.
class DynPoint : public LayoutClass<DynPoint, CurveItem> {
public:
    static constexpr const char* Keyword = "DynPoint:";
    static constexpr int Id = LayoutKind::DynPoint;
    explicit DynPoint(const char* name = nullptr) : LayoutClass(name) {}

    int GetColor() const { return color; }
    std::string GetText() const { return text; }
    int GetWidth() const { return width; }
    int GetHistSize() const { return histSize; }
    std::string GetXXvr() const { return xXvr; }
    std::string GetYXvr() const { return yXvr; }

protected:
    void DeclareFields() override;

private:
    int color = CurveColor::Black;
    std::string text;
    int width = 0;
    int histSize = 1;
    std::string xXvr;
    std::string yXvr;
};

// ---------------------------------------------------------------------------
// "Image:" and its elements.

// Base of the elements placed on a picture: a rectangle in pixels of the
// picture (right and bottom are the last column and row covered). An element
// read from text goes to the last item of the last display group when that
// is an image.
class ImageElement : public LayoutObj {
public:
    ImageElement(const char* name, int id) : LayoutObj(name, id) {}
    int GetX1() const { return x1; }
    int GetY1() const { return y1; }
    int GetX2() const { return x2; }
    int GetY2() const { return y2; }
    static void Place(LayoutObj* obj);

protected:
    void DeclareFields() override;

private:
    int x1 = -1;
    int y1 = -1;
    int x2 = -1;
    int y2 = -1;
};

template <class T>
class ImageElementOf : public LayoutClass<T, ImageElement> {
protected:
    explicit ImageElementOf(const char* name) : LayoutClass<T, ImageElement>(name) {}
};

// "ImageXvr:": the current value of the variable named by the name.
class ImageXvr : public ImageElementOf<ImageXvr> {
public:
    static constexpr const char* Keyword = "ImageXvr:";
    static constexpr int Id = LayoutKind::ImageXvr;
    explicit ImageXvr(const char* name = nullptr) : ImageElementOf(name) {}
};

// "ImageXvrPlot:": a small trend plot of the variable named by the name.
class ImageXvrPlot : public ImageElementOf<ImageXvrPlot> {
public:
    static constexpr const char* Keyword = "ImageXvrPlot:";
    static constexpr int Id = LayoutKind::ImageXvrPlot;
    explicit ImageXvrPlot(const char* name = nullptr) : ImageElementOf(name) {}
};

// "GenericImageItem:": the information text of the model block named by the
// name.
class GenericImageItem : public ImageElementOf<GenericImageItem> {
public:
    static constexpr const char* Keyword = "GenericImageItem:";
    static constexpr int Id = LayoutKind::GenericImageItem;
    explicit GenericImageItem(const char* name = nullptr) : ImageElementOf(name) {}
};

// A picture file with live elements on it.
class Image : public LayoutClass<Image, GridItem> {
public:
    static constexpr const char* Keyword = "Image:";
    static constexpr int Id = LayoutKind::Image;
    explicit Image(const char* name = nullptr) : LayoutClass(name) {}

    // The picture file's name as configured (on a remote display as the
    // master sent it).
    std::string GetFileName() const { return fileName; }
    // The same name as the platform opens it: "\" separators of a Windows
    // path become "/". The form that opens the picture uses this one.
    std::string GetNativeFileName() const;
    const LayoutList<ImageElement>& GetChildren() const { return children; }
    // Appends an element; the image owns it from then on.
    void AddLayoutChild(ImageElement* element) { children.Add(element); }

protected:
    void DeclareFields() override;
    void ChildKeywords(int mode) override { LayoutChildKeywords(children, mode); }

private:
    LayoutList<ImageElement> children;
    std::string fileName;
};

// ---------------------------------------------------------------------------
// Matrices.

// "XvrMatrix:": a matrix of variable values; cell (r, c) shows the variable
// at position r times the number of column ids plus c of "Xvrs=".
class XvrMatrix : public LayoutClass<XvrMatrix, GridItem> {
public:
    static constexpr const char* Keyword = "XvrMatrix:";
    static constexpr int Id = LayoutKind::XvrMatrix;
    explicit XvrMatrix(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetHeading() const { return heading; }
    const std::vector<std::string>& GetColIds() const { return colIds; }
    const std::vector<int>& GetColSizes() const { return colSizes; }
    const std::vector<std::string>& GetRowIds() const { return rowIds; }
    const std::vector<std::string>& GetXvrs() const { return xvrs; }

protected:
    // After the fields: with column ids known, "Xvrs=" is written one
    // matrix row to a line.
    void DeclareFields() override;

private:
    std::string heading;
    std::vector<std::string> colIds;
    std::vector<int> colSizes; // characters, by position
    std::vector<std::string> rowIds;
    std::vector<std::string> xvrs;
    int namesPerLine = -1; // of "Xvrs=" in keyword form; not written
};

// "ModelMatrix:": the gain matrix of the models between the controlled
// variables of "CvrIds=" (rows) and the manipulated and disturbance
// variables of "MvrDvrIds=" (columns).
class ModelMatrix : public LayoutClass<ModelMatrix, GridItem> {
public:
    static constexpr const char* Keyword = "ModelMatrix:";
    static constexpr int Id = LayoutKind::ModelMatrix;
    explicit ModelMatrix(const char* name = nullptr) : LayoutClass(name) {}

    const std::vector<std::string>& GetCvrIds() const { return cvrIds; }
    const std::vector<std::string>& GetMvrDvrIds() const { return mvrDvrIds; }
    // Each replaces the whole list by a copy of the given one.
    void SetCvrIds(const std::vector<std::string>& ids) { cvrIds = ids; }
    void SetMvrDvrIds(const std::vector<std::string>& ids) { mvrDvrIds = ids; }

protected:
    void DeclareFields() override;

private:
    std::vector<std::string> cvrIds;
    std::vector<std::string> mvrDvrIds;
};

void RegisterPlotClasses();
