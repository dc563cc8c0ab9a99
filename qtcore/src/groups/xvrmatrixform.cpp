/*
 * Builds a grid of fixed size from a matrix description and gives each cell that finds its
 * variable a controller, which shows the value and, for an operator's input, writes it back. The
 * constructor picks the controllers, connects the signals and fills the grid once. After that the
 * system's signalStep drives slotUpdate, which refreshes every controller. Edits run the other
 * way: valueChanged reaches slotTableItemChanged, which finds the controller through cell() and
 * calls its apply. The table owns the items, while the controllers sit in one vector, row by row,
 * with null where a cell has no variable.
 */
#include "xvrmatrixform.h"

#include "appl.h"
#include "fieldbinder.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "layoutplot.h"
#include "tablerows.h"
#include "tvr.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

StatusTableItem::StatusTableItem(const QString& text) : QTableWidgetItem(text, Type)
{
    setFlags(Qt::ItemIsEnabled);
    setBackground(QColor(240, 240, 240));
    // Black matches the initial good = true; setGood returns early on an unchanged state, so the
    // two must agree from the start.
    setForeground(QColor(0, 0, 0));
}

void StatusTableItem::setGood(bool on)
{
    if (on == good)
        return;
    good = on;
    setForeground(on ? QColor(0, 0, 0) : QColor(255, 0, 0));
}

QString XvrMatrixCell::name() const
{
    return xvr ? QString::fromLatin1(xvr->Name()) : QString();
}

QString XvrMatrixCell::measText() const
{
    return TableText::fixed(xvr->Meas.Now().value, xvr->GetNfix());
}

namespace {

// Any variable but an Evr with an operator's value: its measurement, red
// while not good (a held sample too: it was never read, and the plots show
// it so).
class XvrMatrixValueCell : public XvrMatrixCell {
public:
    XvrMatrixValueCell(Xvr* xvr, StatusTableItem* item) : XvrMatrixCell(xvr, item), status(item) {}
    void refresh() override
    {
        // One copy of the sample, so that text and colour describe the same measurement.
        const smpl now = xvr->Meas.Now();
        status->setText(TableText::fixed(now.value, xvr->GetNfix()));
        status->setGood(SmplBit::ShownStatus(now.status) & SmplBit::Good);
    }

private:
    StatusTableItem* status;
};

// An Evr with an operator's number: typed into the cell.
class XvrMatrixInputCell : public XvrMatrixCell {
public:
    XvrMatrixInputCell(Evr* evr, QTableWidgetItem* item) : XvrMatrixCell(evr, item), evr(evr) {}
    void refresh() override { item->setText(measText()); }
    void apply(FormHost& host) override
    {
        bool ok = false;
        // The flag, not the returned number, decides. A text that fails stays in the cell until
        // the next slotUpdate writes the engine's value over it.
        const double v = parseDouble(item->text(), 0.0, -1.0, &ok);
        if (!ok) {
            host.showStatusMessage(QString::fromUtf8("UserInput må være flyttall"));
            return;
        }
        // The engine keeps the value within the variable's input range; a
        // refusal shows its reason and the cell the engine's value.
        if (!sendEntry(host, [&] { evr->SetUserMeas(v); }))
            refresh();
    }

private:
    Evr* evr;
};

// An Evr with an operator's on/off value: a check box.
class XvrMatrixCheckCell : public XvrMatrixCell {
public:
    XvrMatrixCheckCell(Evr* evr, QTableWidgetItem* item) : XvrMatrixCell(evr, item), evr(evr) {}
    void refresh() override
    {
        // Any value but zero ticks the box, so 0.5 shows as ticked, while apply sends only 1.0 or
        // 0.0.
        item->setCheckState(xvr->Meas.Now().value != 0.0 ? Qt::Checked : Qt::Unchecked);
    }
    void apply(FormHost& host) override
    {
        if (!sendEntry(host, [&] { evr->SetUserMeas(item->checkState() == Qt::Checked ? 1.0 : 0.0); }))
            refresh();
    }

private:
    Evr* evr;
};

} // namespace

XvrMatrixForm::XvrMatrixForm(FormHost& host, const XvrMatrix& matrix, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName(QStringLiteral("XvrMatrixForm"));
    auto* toplayout = new QVBoxLayout(this);
    toplayout->setObjectName(QStringLiteral("toplayout"));
    toplayout->setContentsMargins(3, 3, 3, 3);
    toplayout->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    toplayout->addWidget(frame);
    auto* framelayout = new QVBoxLayout(frame);
    framelayout->setObjectName(QStringLiteral("framelayout"));
    framelayout->setContentsMargins(5, 5, 5, 5);
    framelayout->setSpacing(0);

    const QString headingText = QString::fromStdString(matrix.GetHeading());
    if (!headingText.isEmpty()) {
        heading = new QLabel(headingText, frame);
        heading->setObjectName(QStringLiteral("headingTL"));
        QFont font = QApplication::font();
        font.setWeight(75);
        font.setPointSize(12);
        heading->setFont(font);
        framelayout->addWidget(heading);
    }

    const auto& colIds = matrix.GetColIds();
    const auto& rowIds = matrix.GetRowIds();
    const auto& names = matrix.GetXvrs();
    columns = int(colIds.size());
    const int rows = int(rowIds.size());
    // One slot per configured name, null until a controller is made; the size may differ from rows
    // x columns.
    cells.resize(names.size());

    tableWidget = new FormKit::Table(frame, "matrixTable");
    tableWidget->setRowCount(rows);
    tableWidget->setColumnCount(columns);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    framelayout->addWidget(tableWidget);
    framelayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    Appl* sys = host.system();
    // k runs on across the rows: with 3 columns, row 1 column 2 is name 5. cell() repeats this
    // sum, so both must change together.
    int k = 0;
    for (int r = 0; r < rows; ++r) {
        tableWidget->setRowLabel(r, QString::fromStdString(rowIds[r]));
        for (int c = 0; c < columns; ++c, ++k) {
            if (r == 0)
                tableWidget->setColumnLabel(c, QString::fromStdString(colIds[c]));
            // With 4 names in a 2 x 3 grid, the last two cells get neither item nor controller,
            // but the loop goes on to set the remaining labels.
            if (k >= int(names.size()))
                continue;
            // Null without a system or when the lookup gives no Xvr; the cell then becomes an
            // empty grey item without a controller.
            auto* xvr = sys ? dynamic_cast<Xvr*>(sys->FindXvr(names[k].c_str())) : nullptr;
            auto* evr = dynamic_cast<Evr*>(xvr);
            // The cast also accepts classes derived from Evr, so the kind is checked too; whatever
            // fails here is display only.
            if (evr && evr->IsKind(XvrKind::Evr) && evr->IsUserInput()) {
                auto* item = new QTableWidgetItem;
                if (evr->GetBoolInput()) {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                    cells[k].reset(new XvrMatrixCheckCell(evr, item));
                } else {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                    cells[k].reset(new XvrMatrixInputCell(evr, item));
                }
                tableWidget->setItem(r, c, item);
            } else {
                auto* item = new StatusTableItem;
                tableWidget->setItem(r, c, item);
                if (xvr)
                    cells[k].reset(new XvrMatrixValueCell(xvr, item));
            }
        }
    }

    // Columns in widths of "W"; columns without a configured size get 5.
    const int w = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
    // With sizes {8}, three columns and w = 10, the widths asked for are 80, 50 and 50.
    const auto& sizes = matrix.GetColSizes();
    int width = 0;
    for (int c = 0; c < columns; ++c) {
        tableWidget->setColumnWidth(c, (c < int(sizes.size()) ? sizes[c] : 5) * w);
        width += tableWidget->columnWidth(c);
    }
    // A fixed size that holds every cell: the table never scrolls.
    const int frameWidth = 2 * tableWidget->frameWidth();
    // Row 0 stands for all rows in the height below; without rows there is none to ask.
    const int rowHeight = rows > 0 ? tableWidget->rowHeight(0) : 0;
    tableWidget->setFixedSize(
        tableWidget->verticalHeader()->sizeHint().width() + frameWidth + width,
        tableWidget->horizontalHeader()->sizeHint().height() + frameWidth + rows * rowHeight);

    // Connected after the grid is built, so that creating the items cannot reach apply and send
    // their start values to the engine.
    connect(tableWidget, &FormKit::Table::valueChanged, this, &XvrMatrixForm::slotTableItemChanged);
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this,
            &XvrMatrixForm::slotTableItemDoubleClicked);
    if (sys)
        connect(sys, &Appl::signalStep, this, &XvrMatrixForm::slotUpdate);
    // Shows the current values at once instead of waiting for the first step.
    slotUpdate();
}

// The controllers go before the QWidget base deletes the table, so none outlives the item it
// points to.
XvrMatrixForm::~XvrMatrixForm() = default;

XvrMatrixCell* XvrMatrixForm::cell(int row, int column) const
{
    // The column needs its own upper check: in a 3-column grid, row 0 column 3 would give index 3,
    // the first cell of row 1. A row too large is caught by the size check below.
    if (row < 0 || column < 0 || column >= columns)
        return nullptr;
    const size_t k = size_t(row) * size_t(columns) + size_t(column);
    return k < cells.size() ? cells[k].get() : nullptr;
}

void XvrMatrixForm::slotUpdate()
{
    // Painting is held back during the loop, so the grid is redrawn once per step and not cell by
    // cell.
    tableWidget->setUpdatesEnabled(false);
    for (auto& c : cells)
        if (c)
            c->refresh();
    tableWidget->setUpdatesEnabled(true);
    tableWidget->viewport()->update();
}

void XvrMatrixForm::slotTableItemChanged(int row, int col)
{
    if (XvrMatrixCell* c = cell(row, col))
        c->apply(host);
}

void XvrMatrixForm::slotTableItemDoubleClicked(int row, int col)
{
    if (XvrMatrixCell* c = cell(row, col))
        emit expandDialog(c->name(), KorvanGui::DtXvr);
}

void XvrMatrixForm::slotEmitExpandDialog(const QString& name)
{
    emit expandDialog(name, KorvanGui::DtXvr);
}
