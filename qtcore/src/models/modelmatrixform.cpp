/*
 * Builds a table of model thumbnails from the names stored in a matrix item and keeps its cells
 * fitted to the table's size. The constructor finds one transfer-function model through the first
 * Cv and looks up each cell's element in it; if there is none, the table is hidden and the rest of
 * the setup is skipped. Mouse, key, focus and resize events of the canvases, headers and table
 * come together in the form's eventFilter, while two small helper objects answer the tool tip
 * events. Requests to open a detail view or to remove the item leave through expandDialog and the
 * host.
 */
#include "modelmatrixform.h"

#include "appl.h"
#include "baseappl.h"
#include "exprmodl.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "layoutplot.h"
#include "matrixmodelplot.h"
#include "plotformkit.h"
#include "xvr.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <qwt_plot_canvas.h>

namespace {

// The transfer-function models of an application's "Modls".
constexpr KindWord TransferModels = 0x500100;

// The order is kept, because a name's index becomes its row or column in the table.
QStringList Names(const std::vector<std::string>& ids)
{
    QStringList names;
    for (const std::string& id : ids)
        names << QString::fromStdString(id);
    return names;
}

// The first transfer-function model of the application of the variable of
// that name; null when any of them is missing.
ExprModl* ModelsOf(Appl* sys, const QString& cvName)
{
    // A missing system, an unknown name and an object that is not an Xvr all give a null cv here,
    // which the test below turns into a null result.
    auto* cv = sys ? dynamic_cast<Xvr*>(sys->FindXvr(cvName.toLatin1().constData())) : nullptr;
    BaseAppl* appl = cv ? cv->GetAppl() : nullptr;
    if (!appl || !appl->Modls)
        return nullptr;
    for (node* m = appl->Modls->First(); m; m = m->Next())
        if (m->IsKind(TransferModels))
            return dynamic_cast<ExprModl*>(m);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Tips

MatrixCellTip::MatrixCellTip(ModelMatrixForm* form, QWidget* viewport) : QObject(viewport), form(form)
{
    // The viewport is also this object's parent, so the filter is deleted together with the widget
    // it watches.
    viewport->installEventFilter(this);
}

QString MatrixCellTip::tipAt(const QPoint& viewportPos) const
{
    // indexAt expects viewport coordinates, and the event position has them because the filter
    // sits on the viewport. An invalid index, beside the cells, gives an empty text.
    const QModelIndex at = form->table()->indexAt(viewportPos);
    MatrixModelPlot* cell = at.isValid() ? form->thumbnail(at.row(), at.column()) : nullptr;
    return cell ? cell->modelText() : QString();
}

bool MatrixCellTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tipAt(help->pos());
    if (text.isEmpty())
        return false; // empty cells show no tip
    // The rectangle starts at the pointer: at (10, 30) it covers x 10 to 30 and y 30 to 50. Qt
    // hides the tip once the pointer leaves it, so another cell can then show its own.
    QToolTip::showText(help->globalPos(), text, static_cast<QWidget*>(watched), QRect(help->pos(), QSize(21, 21)));
    return true;
}

MatrixHeaderTip::MatrixHeaderTip(ModelMatrixForm* form, QHeaderView* header)
    : QObject(header), form(form), header(header)
{
    header->viewport()->installEventFilter(this);
}

QString MatrixHeaderTip::tipAt(const QPoint& pos, QRect* section) const
{
    const bool vertical = header->orientation() == Qt::Vertical;
    // Only the coordinate along the header counts: y for the row header, x for the column header.
    // The result is -1 beyond the last section.
    const int logical = header->logicalIndexAt(vertical ? pos.y() : pos.x());
    if (logical < 0)
        return QString();
    const QString label = header->model()->headerData(logical, header->orientation()).toString();
    const QString text = ModelMatrixForm::variableText(form->formHost().system(), label);
    if (section && !text.isEmpty()) {
        // The rectangle is in viewport coordinates and spans the full thickness of the header. A
        // row section at 50 with size 60 in a header 40 wide gives QRect(0, 50, 40, 60). Without a
        // text, section is left as the caller set it.
        const int at = header->sectionViewportPosition(logical);
        const int size = header->sectionSize(logical);
        *section = vertical ? QRect(0, at, header->width(), size) : QRect(at, 0, size, header->height());
    }
    return text;
}

bool MatrixHeaderTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QRect section;
    const QString text = tipAt(help->pos(), &section);
    // Unlike the cell tip, an empty text hides a tip still showing, and the event counts as
    // handled either way.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, static_cast<QWidget*>(watched), section);
    return true;
}

// ---------------------------------------------------------------------------
// ModelMatrixForm

ModelMatrixForm::ModelMatrixForm(FormHost& host, const ModelMatrix* item, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName(QStringLiteral("ModelMatrixForm"));
    // Without an item the name lists stay empty, which leads to the empty form below.
    if (item) {
        // The cast is needed because Name() cannot be called on a const item.
        itemName = QString::fromLatin1(const_cast<ModelMatrix*>(item)->Name());
        cvs = Names(item->GetCvrIds());
        inputs = Names(item->GetMvrDvrIds());
    }

    auto* toplayout = new QVBoxLayout(this);
    toplayout->setObjectName(QStringLiteral("toplayout"));
    toplayout->setContentsMargins(3, 3, 3, 3);
    itemFrame = new QFrame(this);
    itemFrame->setObjectName(QStringLiteral("matrixFrame"));
    PlotFormKit::setItemFrame(itemFrame, false);
    toplayout->addWidget(itemFrame);
    auto* framelayout = new QVBoxLayout(itemFrame);
    framelayout->setObjectName(QStringLiteral("framelayout"));
    framelayout->setContentsMargins(3, 3, 3, 3);

    tableWidget = new FormKit::Table(itemFrame, "matrixTable");
    tableWidget->setReadOnly(true);
    tableWidget->setRowCount(cvs.size());
    tableWidget->setColumnCount(inputs.size());
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->setShowGrid(false);
    framelayout->addWidget(tableWidget);

    // The menu is made before the early return below, so a matrix with nothing to show can still
    // be removed from its group.
    contextMenu = new QMenu(this);
    contextMenu->setObjectName(QStringLiteral("matrixMenu"));
    QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
    connect(remove, &QAction::triggered, this, &ModelMatrixForm::slotRemoveFromGroup);
    contextMenu->addAction(remove);

    // The first Cv decides the application for the whole matrix; the elements of the other Cvs are
    // looked up in the same model.
    models = cvs.isEmpty() ? nullptr : ModelsOf(host.system(), cvs.front());
    if (!models) {
        // Nothing to show: no Cv, no application or no transfer-function
        // model.
        tableWidget->hide();
        return;
    }

    for (int i = 0; i < cvs.size(); ++i) {
        tableWidget->setRowLabel(i, cvs[i]);
        for (int j = 0; j < inputs.size(); ++j) {
            // The column labels are the same for each row, so the first pass sets them.
            if (i == 0)
                tableWidget->setColumnLabel(j, inputs[j]);
            // For Cv "C1" and input "M2" the path is "C1/C1_M2": the Cv's name, then the element's
            // name below it.
            const QString path = cvs[i] + QLatin1Char('/') + cvs[i] + QLatin1Char('_') + inputs[j];
            auto* element = dynamic_cast<ExprIvr*>(models->Find(path.toLatin1().constData()));
            // The form is passed as the parent so that it watches the thumbnail's canvas and gets
            // its double clicks; setCellWidget then hands the widget over to the table.
            if (element && element->A.Size() > 0)
                tableWidget->setCellWidget(i, j, new MatrixModelPlot(host, element, this));
        }
    }

    for (QHeaderView* header : {tableWidget->horizontalHeader(), tableWidget->verticalHeader()}) {
        // Users cannot drag the sections, so fitCells alone decides their sizes; the minimum of 1
        // keeps the header from raising the sizes it sets.
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setMinimumSectionSize(1);
        header->viewport()->installEventFilter(this);
        new MatrixHeaderTip(this, header);
        // The headers take their size from their labels once shown: the
        // cells then share what is left.
        connect(header, &QHeaderView::geometriesChanged, this, &ModelMatrixForm::fitCells);
    }
    // Resize, key and focus events go to the table and not to the form, so the form has to watch
    // it.
    tableWidget->installEventFilter(this);
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, &ModelMatrixForm::slotTableItemDoubleClicked);
    tableWidget->setToolTip(QString());
    new MatrixCellTip(this, tableWidget->viewport());
    fitCells();
}

// The child widgets are deleted by the QWidget destructor. A geometriesChanged sent at that point
// would call fitCells on a form whose own members are already destroyed.
ModelMatrixForm::~ModelMatrixForm()
{
    // The headers go with the table after this form's part is gone.
    for (QHeaderView* header : {tableWidget->horizontalHeader(), tableWidget->verticalHeader()})
        disconnect(header, nullptr, this, nullptr);
}

int ModelMatrixForm::cellExtent(int extent, int header, int frameWidth, int count, int minimum)
{
    if (count < 1)
        return minimum;
    // With extent 640, header 40, frame 1 and 4 cells this gives 597 / 4 = 149. With 8 cells it
    // gives 74, which a minimum of 75 raises to 75; the cells then need 600 pixels and the table
    // scrolls. The division rounds down, so a few pixels may stay unused.
    return std::max(minimum, (extent - header - frameWidth - 2) / count);
}

QString ModelMatrixForm::variableText(Appl* sys, const QString& name)
{
    if (!sys || name.isEmpty())
        return QString();
    auto* var = dynamic_cast<cell*>(sys->FindXvr(name.toLatin1().constData()));
    return var ? QString::fromLatin1(var->GetText1()) : QString();
}

MatrixModelPlot* ModelMatrixForm::thumbnail(int row, int column) const
{
    // An empty cell has no widget, and qobject_cast passes that null on.
    return qobject_cast<MatrixModelPlot*>(tableWidget->cellWidget(row, column));
}

void ModelMatrixForm::fitCells()
{
    const int rows = tableWidget->rowCount(), cols = tableWidget->columnCount();
    if (rows < 1 || cols < 1)
        return;
    const int frame = tableWidget->frameWidth();
    // Measured on the table itself, since the margins of the frame and the form make it smaller
    // than the form.
    const int w = cellExtent(tableWidget->width(), tableWidget->verticalHeader()->width(), frame, cols, 75);
    const int h = cellExtent(tableWidget->height(), tableWidget->horizontalHeader()->height(), frame, rows, 50);
    for (int c = 0; c < cols; ++c)
        tableWidget->setColumnWidth(c, w);
    for (int r = 0; r < rows; ++r)
        tableWidget->setRowHeight(r, h);
}

void ModelMatrixForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCells();
}

bool ModelMatrixForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        // The canvas carries the model's name as its object name, so the name can be sent without
        // looking up the cell.
        if (auto* canvas = qobject_cast<QwtPlotCanvas*>(watched)) {
            emit expandDialog(canvas->objectName(), KorvanGui::DtModel);
            return true;
        }
        for (QHeaderView* header : {tableWidget->horizontalHeader(), tableWidget->verticalHeader()})
            if (watched == header->viewport()) {
                const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
                const int section =
                    header->logicalIndexAt(header->orientation() == Qt::Vertical ? pos.y() : pos.x());
                // A double click beside the sections opens nothing but is still consumed.
                if (section >= 0)
                    emit expandDialog(header->model()->headerData(section, header->orientation()).toString(),
                                      KorvanGui::DtXvr);
                return true;
            }
        break;
    }
    case QEvent::Resize:
        // The table reaches its size through the frame's layout, after the
        // form's own resize.
        if (watched == tableWidget)
            fitCells();
        break;
    case QEvent::KeyPress:
        if (watched == tableWidget && PlotFormKit::isEnterKey(event)) {
            PlotFormKit::postKeyboardContextMenu(this);
            return true;
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Only the frame's look changes here; the event goes on, so the table still handles its
        // focus itself.
        if (watched == tableWidget)
            PlotFormKit::setItemFrame(itemFrame, event->type() == QEvent::FocusIn);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ModelMatrixForm::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    contextMenu->popup(PlotFormKit::contextMenuPlace(event, tableWidget, QPoint(2, 20)));
}

void ModelMatrixForm::slotTableItemDoubleClicked(int row, int col)
{
    // Row "C1" and column "M2" give "C1_M2", the same element name the constructor looks up.
    emit expandDialog(tableWidget->rowLabel(row) + QLatin1Char('_') + tableWidget->columnLabel(col),
                      KorvanGui::DtModel);
}

void ModelMatrixForm::slotNormalize(bool on)
{
    normalised = on;
    std::vector<MatrixModelPlot*> cells;
    for (int r = 0; r < tableWidget->rowCount(); ++r)
        for (int c = 0; c < tableWidget->columnCount(); ++c)
            if (MatrixModelPlot* p = thumbnail(r, c))
                cells.push_back(p);
    if (!on) {
        for (MatrixModelPlot* p : cells)
            p->setOwnScale();
        return;
    }
    // Both limits start at 0, so the common axis always includes the zero line: gains 0.5 and 1.5
    // give 0 to 1.5, and -0.2 and 1.5 give -0.2 to 1.5. The scale can be set only in a second
    // pass, when the gains of all cells are known.
    double lo = 0.0, hi = 0.0;
    for (MatrixModelPlot* p : cells) {
        const double g = p->normGain();
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    for (MatrixModelPlot* p : cells)
        p->setNormalScale(lo, hi);
}

void ModelMatrixForm::slotTabelContextMenuRequest(int, int, const QPoint&) {}

void ModelMatrixForm::slotRemoveFromGroup()
{
    // The form does not delete itself; it only asks the host, by the item's name and type.
    host.requestRemoval(itemName, KorvanGui::DtModelMatrix);
}
