// The sixteen kinds of display-group item, the item for a configured grid
// item (MakeGroupItem) and the name rules of the model and generic items.
#pragma once

#include "displaylayout.h"
#include "guigroup.h"

class Appl;
class Image;
class ModelMatrix;
class MultiXvrPlot;
class ParamSet;
class Table;
class XYPlot;
class XvrMatrix;
class node;

// Items that name an engine object and hold nothing more: their kind, the
// layout object they are saved as, and whether they keep spans (the others
// span one cell whatever they are given).
template <int Kind, int LayoutId, bool Spans>
class NamedGroupItem : public GroupItem {
public:
    NamedGroupItem(const QString& name, int row, int col, int rowSize = 1, int colSize = 1)
        : GroupItem(name, row, col, Spans ? rowSize : 1, Spans ? colSize : 1)
    {
    }
    GridItem* writeConfig(Appl*) const override { return savedAs(LayoutId, Spans); }
    int kind() const override { return Kind; }
};

class SystemGroupItem : public NamedGroupItem<KorvanGui::DtSystem, LayoutKind::SystemPlot, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class ApplGroupItem : public NamedGroupItem<KorvanGui::DtAppl, LayoutKind::ApplPlot, true> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class XvrPlotGroupItem : public NamedGroupItem<KorvanGui::DtXvr, LayoutKind::XvrPlot, true> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    // Null when the system has no such variable.
    GridItem* writeConfig(Appl* system) const override;
};

class ModelPlotGroupItem : public NamedGroupItem<KorvanGui::DtModel, LayoutKind::ModelPlot, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class MessageViewGroupItem : public NamedGroupItem<KorvanGui::DtMessages, LayoutKind::MessageViewCfg, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class PvrPlotGroupItem : public NamedGroupItem<KorvanGui::DtCalcPvr, LayoutKind::PvrPlotCfg, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class CalcModelTableGroupItem : public NamedGroupItem<KorvanGui::DtCalcModl, LayoutKind::CalcModelTableCfg, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class ApplPriorityTableGroupItem : public NamedGroupItem<KorvanGui::DtPriorityTable, LayoutKind::PriorityTableCfg, true> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class BrekkvikBlendMatrixGroupItem : public NamedGroupItem<KorvanGui::DtBlendMatrix, LayoutKind::BrekkvikBlendMatrixCfg, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

class GenericUIGroupItem : public NamedGroupItem<KorvanGui::DtGeneric, LayoutKind::GenericUI, false> {
public:
    using NamedGroupItem::NamedGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
};

// Items with their own copy of a layout object, which their form shows and
// edits; the name is the layout object's own. Spans are 1.
template <class L>
class CopyGroupItem : public GroupItem {
public:
    CopyGroupItem(const L& obj, const QString& name, int row, int col);
    // The copy the form shows.
    L& layout() const { return *copy; }
    // A copy of the item's copy as it is now, at the item's place.
    GridItem* writeConfig(Appl* system) const override;

protected:
    std::unique_ptr<L> copy;
};

class MultiXvrPlotGroupItem : public CopyGroupItem<MultiXvrPlot> {
public:
    MultiXvrPlotGroupItem(const MultiXvrPlot& obj, const QString& name, int row, int col);
    // A new plot named by the time of day ("hhmmss"), placed automatically;
    // its layout object has Row row and Col col and no variables.
    MultiXvrPlotGroupItem(int row, int col);
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtMultiXvrPlot; }

private:
    MultiXvrPlotGroupItem(const QString& name, int row, int col);
};

// A table: its own copies of the entries and the four column widths. A
// table is always placed automatically.
class TableGroupItem : public CopyGroupItem<Table> {
public:
    TableGroupItem(const Table& obj, const QString& name, int row, int col);
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtTable; }
};

class XYPlotGroupItem : public CopyGroupItem<XYPlot> {
public:
    using CopyGroupItem::CopyGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtXYPlot; }
};

class ModelMatrixGroupItem : public CopyGroupItem<ModelMatrix> {
public:
    using CopyGroupItem::CopyGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtModelMatrix; }
};

class ImageGroupItem : public CopyGroupItem<Image> {
public:
    using CopyGroupItem::CopyGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtImage; }
};

class XvrMatrixGroupItem : public CopyGroupItem<XvrMatrix> {
public:
    using CopyGroupItem::CopyGroupItem;
    QWidget* createWidget(FormHost& host, QWidget* parent) override;
    int kind() const override { return KorvanGui::DtXvrMatrix; }
};

// The item for a configured grid item: by its layout kind, with a copy of
// it kept for the save; null for a kind that makes no item.
GroupItem* MakeGroupItem(const GridItem& obj);

// ---------------------------------------------------------------------------
// Name rules of the model and generic items

namespace GroupRules {
// The path of a model element below its ExprModl: the shortest prefix of
// the name ending before a "_" that names a Cvr (else the whole name), "/",
// the name.
QString modelPath(Appl* sys, const QString& name);
// The model element the name stands for: modelPath tried under every
// ExprModl of every application; null when none.
node* findModel(Appl* sys, const QString& name);
// The parameter set of "A/B": a model B with the generic bit in
// application A, else a unit B (controller, pressure node, flow) with the
// generic bit in the process simulator A. simulatorUnit tells which.
ParamSet* findGeneric(Appl* sys, const QString& name, bool* simulatorUnit = nullptr);
// The calculated variable of that path below the first CalcModl that has
// it; the calculation model of that name.
node* findCalcPvr(Appl* sys, const QString& name);
node* findCalcModel(Appl* sys, const QString& name);
} // namespace GroupRules

// The view of a blending model in a group ("BrekkvikBlendMatrix:"), shown
// in the window host: the site models' GUI registers its maker (null for a
// model it does not show).
using BlendViewMaker = QWidget* (*)(FormHost& host, node* model, QWidget* parent);
void SetBlendViewMaker(BlendViewMaker maker);

