/*
 * Shows a blend model as a table of components and lets a user change one component's values in a
 * modal dialog. A matrix view builds one row per component, refreshes the rows at each system step
 * and opens the dialog on Return or a double click. In the dialog, Return in a field checks the
 * entry against the change limit and marks its column; Ok then sends the marked columns to the
 * model. The layout table of the model supplies names, decimals and limits, so the same base
 * classes serve both kinds of blend, and small subclasses pick the dialog type.
 */
#include "blendviews.h"
#include "groupitems.h"

#include "appl.h"
#include "blendcore.h"
#include "blndmodl.h"
#include "editfilters.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "formsupport.h"
#include "goblendmodl.h"
#include "guicolors.h"
#include "mmbrupdt.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Writes a decimal point whatever the user's locale is, both in the dialog fields and in the table
// cells.
QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A number with a decimal point or a decimal comma (as parseDouble reads
// it), so that Return reaches the dialog with either.
class CommaDoubleValidator : public QDoubleValidator {
public:
    explicit CommaDoubleValidator(QObject* parent) : QDoubleValidator(parent)
    {
        // In the C locale the point is the decimal sign, which validate relies on after replacing
        // the commas. Standard notation keeps exponents out.
        setLocale(QLocale::c());
        setNotation(QDoubleValidator::StandardNotation);
    }
    State validate(QString& input, int& pos) const override
    {
        // Works on a copy, so the comma typed by the user stays in the field. One character
        // replaces one, so pos remains valid. An entry such as 1,234.5 becomes 1.234.5 and is
        // refused.
        QString text = input;
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleValidator::validate(text, pos);
    }
};

bool IsReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Key_Enter is the key on the numeric pad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---------------------------------------------------------------------------
// Change dialogs

BlendChangeDialogBase::BlendChangeDialogBase(FormHost& host, BlendCore* model, int component, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint), host(host),
      model(model), component(component)
{
    // Each row of the grid is one layout column: its name, the initial value for reading only and
    // the current value for editing. The vectors initEdits, edits and changed are all indexed by
    // that column number.
    setModal(true);
    const BlendLayout& table = model->Layout();
    setWindowTitle(QStringLiteral(" %1: Change").arg(QLatin1String(table.CompName(component))));

    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("toplayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridlayout"));
    grid->setSpacing(6);
    top->addLayout(grid);

    const int cols = table.Cols();
    changed.assign(size_t(cols), false);
    QPalette initPalette = palette();
    // A disabled field would otherwise show its text greyed.
    initPalette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    for (int i = 0; i < cols; ++i) {
        const int decimals = table.ColDecimals(i);
        grid->addWidget(new QLabel(QLatin1String(table.ColName(i)), this), i, 0);

        auto* init = new QLineEdit(Fixed(model->InitValue(component, i), decimals), this);
        init->setEnabled(false);
        init->setAlignment(Qt::AlignRight);
        init->setPalette(initPalette);
        grid->addWidget(init, i, 1);
        initEdits.push_back(init);

        auto* edit = new QLineEdit(Fixed(model->CurValue(component, i), decimals), this);
        // The object name carries the column number; slotReturnPressed reads it back to find out
        // which field was confirmed.
        edit->setObjectName(QString::number(i));
        edit->setAlignment(Qt::AlignRight);
        edit->setValidator(new CommaDoubleValidator(edit));
        edit->installEventFilter(LineEditFilter::instance());
        connect(edit, &QLineEdit::returnPressed, this, &BlendChangeDialogBase::slotReturnPressed);
        grid->addWidget(edit, i, 2);
        edits.push_back(edit);

        // Wide enough for the values a plant has (and what is shown now).
        for (QLineEdit* e : {init, edit}) {
            // The sample has eight characters, so 855.0 gets the width of the sample, while a
            // longer text such as -123456.78 is measured itself.
            const QString sample = e->text().size() > 8 ? e->text() : QStringLiteral("-88888.8");
            e->setMinimumWidth(FormKit::lineEditSizeFor(e, sample).width());
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setSpacing(6);
    ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    // Stays disabled until confirm has accepted at least one value.
    ok->setEnabled(false);
    // An auto-default button would be clicked by Return in an entry field and end the dialog,
    // while Return there is meant to confirm the value. The same holds for Cancel.
    ok->setAutoDefault(false);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &BlendChangeDialogBase::slotOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without auto-default, Return on a focused button does not click it, so eventFilter takes
    // over that key for both buttons.
    ok->installEventFilter(this);
    cancel->installEventFilter(this);
    const QSize hint = minimumSizeHint();
    resize(std::max(hint.width(), 250), hint.height());
    FormKit::fitToTexts(this); // as wide as the caption needs
}

QLineEdit* BlendChangeDialogBase::edit(int col) const
{
    // Gives null for a column out of range.
    return col >= 0 && col < int(edits.size()) ? edits[size_t(col)] : nullptr;
}

QLineEdit* BlendChangeDialogBase::initEdit(int col) const
{
    return col >= 0 && col < int(initEdits.size()) ? initEdits[size_t(col)] : nullptr;
}

QString BlendChangeDialogBase::tooLargeText(double current, int decimals, double limit)
{
    // A current value of 855 with one decimal and a limit of 20 reads "855.0 +- 20"; the 'g'
    // format drops the zeros at the end of the limit.
    return QStringLiteral("The new value exceeds allowed change limit, ") + Fixed(current, decimals) +
           QStringLiteral(" +- ") + QString::number(limit, 'g', 6) +
           QStringLiteral("\nDo you want to make this change anyway?");
}

bool BlendChangeDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ok || watched == cancel) && IsReturn(event)) {
        // The zero timer runs the slot from the event loop, after the button has finished with
        // this key event, so the dialog does not close in the middle of its delivery.
        if (watched == ok)
            QTimer::singleShot(0, this, &BlendChangeDialogBase::slotOk);
        else
            QTimer::singleShot(0, this, &QDialog::reject);
        // Consumes the key, so that QDialog does not handle it a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BlendChangeDialogBase::confirm(int col)
{
    ok->setEnabled(true);
    // With the focus on Ok, a second Return sends the change.
    ok->setFocus();
    changed[size_t(col)] = true;
}

void BlendChangeDialogBase::slotReturnPressed()
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    bool named = false;
    const int i = edit->objectName().toInt(&named);
    // The name must be a valid column and the field found there must be the sender itself, so that
    // a field of another origin cannot mark a column.
    if (!named || i < 0 || i >= int(edits.size()) || edits[size_t(i)] != edit)
        return;
    const BlendLayout& table = model->Layout();
    const double current = model->CurValue(component, i);
    const double limit = table.ColChangeLimit(i);
    bool number = false;
    // This first reading only asks whether the text is a number; the second one below tests the
    // distance from the current value. That way a mistyped text gets a status message and a large
    // step gets a question.
    parseDouble(edit->text(), current, -1.0, &number);
    if (!number) {
        host.showStatusMessage(BinderMessage::notANumber());
        return;
    }
    bool inside = false;
    const double value = parseDouble(edit->text(), current, limit, &inside);
    edit->setAlignment(Qt::AlignRight);
    // With a current value of 855 and a limit of 20, an entry of 870 is confirmed at once, while
    // 900 goes on to the question.
    if (inside) {
        confirm(i);
        return;
    }
    edit->setText(realEntryText(value)); // the number sent if confirmed
    QMessageBox::StandardButton answer;
    {
        // The inner block ends the modal scope as soon as the message box has closed, before the
        // answer is acted on; answer is declared outside for that reason.
        FormSupport::ModalScope modal(host);
        // No is the default button, so a further Return declines the large change.
        answer = QMessageBox::warning(this, QStringLiteral("Change too large"),
                                      tooLargeText(current, table.ColDecimals(i), limit),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }
    if (answer == QMessageBox::Yes) {
        confirm(i);
        edit->deselect();
    } else {
        // After a refusal the field shows the model's current value again.
        edit->setText(Fixed(current, table.ColDecimals(i)));
    }
}

void BlendChangeDialogBase::slotOk()
{
    for (size_t i = 0; i < edits.size(); ++i) {
        // A field that was never confirmed with Return is skipped, whatever text it holds.
        if (!changed[i])
            continue;
        // Read as it was confirmed: a decimal comma counts as a point.
        bool number = false;
        const double value = parseDouble(edits[i]->text(), 0.0, -1.0, &number);
        if (number)
            model->SetCompChange(component, int(i), value);
    }
    // Closes the dialog with Accepted, on which the matrix refreshes the row.
    accept();
}

BlendChangeDialog::BlendChangeDialog(FormHost& host, BlndModl* model, int component, QWidget* parent)
    : BlendChangeDialogBase(host, model, component, parent)
{
}

GoBlendChangeDialog::GoBlendChangeDialog(FormHost& host, GoBlendModl* model, int component, QWidget* parent)
    : BlendChangeDialogBase(host, model, component, parent)
{
}

// ---------------------------------------------------------------------------
// Rows and cells

namespace {
// The values of a cell, beside its text, for the painter.
constexpr int InitRole = Qt::UserRole;
// The roles hold the full doubles, because the text is rounded to the column's decimals and cannot
// show a small difference.
constexpr int CurRole = Qt::UserRole + 1;
} // namespace

BlendCompItem::BlendCompItem(BlendCore* model, int component) : model(model), component(component)
{
    setText(0, QLatin1String(model->Layout().CompName(component)));
    // Column 0 is the name, so layout column j stands in tree column j + 1 throughout this class.
    for (int j = 0; j < model->Layout().Cols(); ++j)
        setTextAlignment(j + 1, Qt::AlignRight | Qt::AlignVCenter);
}

void BlendCompItem::refresh()
{
    const BlendLayout& table = model->Layout();
    for (int j = 0; j < table.Cols(); ++j) {
        const double init = model->InitValue(component, j);
        const double cur = model->CurValue(component, j);
        const int decimals = table.ColDecimals(j);
        const QString text = Fixed(init, decimals) + QLatin1Char('\n') + Fixed(cur, decimals);
        // Unchanged cells are left alone, which spares repaints at every step. Comparing the text
        // is not enough: with one decimal, a current value going from 855.00 to 855.04 keeps its
        // text but must turn blue.
        if (text == this->text(j + 1) && data(j + 1, InitRole).toDouble() == init &&
            data(j + 1, CurRole).toDouble() == cur)
            continue;
        setData(j + 1, InitRole, init);
        setData(j + 1, CurRole, cur);
        setText(j + 1, text);
    }
}

QColor BlendCellDelegate::currentColour(double init, double cur, bool selected, const QPalette& palette)
{
    // A difference of 0.0001 typed in decimals is 0.0001 give or take the
    // last bits of the doubles: it still counts as none.
    const double slack = 1e-12 * std::max(std::fabs(init), std::fabs(cur));
    // Blue marks a changed value and goes before the selection colour. At 855 the slack is
    // 8.55e-10, far above the rounding error of such doubles and far below the threshold.
    if (std::fabs(cur - init) > 0.0001 + slack)
        return Qt::blue;
    return selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black);
}

QSize BlendCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The matrix computes its fixed height from the same constant, so the rows must not follow the
    // font.
    size.setHeight(BlendCompItem::RowHeight);
    return size;
}

void BlendCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Rows of odd components on light grey.
    const QBrush base = index.row() % 2 == 1 ? QBrush(guiLightGrey) : option.palette.base();
    if (index.column() == 0) {
        // The name column needs only the row colour beneath it; the default painting does the text
        // and the selection.
        painter->fillRect(opt.rect, base);
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(opt.rect, selected ? option.palette.highlight() : base);
    // The text from refresh holds the initial value, a line break and the current value. They are
    // drawn as two separate lines since they differ in weight and colour.
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    const int align = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
    const QRect r = opt.rect;
    QFont font = opt.font;
    // The list font is bold, so the weight is set back for the initial value.
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
    if (!lines.isEmpty())
        painter->drawText(QRect(r.left(), r.top() + 2, r.width() - 3, 12), align | Qt::AlignVCenter, lines[0]);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(currentColour(index.data(InitRole).toDouble(), index.data(CurRole).toDouble(), selected,
                                  option.palette));
    if (lines.size() > 1)
        painter->drawText(QRect(r.left(), r.top() + 18, r.width() - 3, 12), align | Qt::AlignVCenter, lines[1]);
    // Undoes the font and pen set here, so that they do not carry over to the next cell.
    painter->restore();
}

// ---------------------------------------------------------------------------
// Recipe views

BlendMatrixBase::BlendMatrixBase(FormHost& host, BlendCore* model, QWidget* parent)
    : QWidget(parent), host(host), model(model)
{
    const BlendLayout& table = model->Layout();
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("toplayout"));
    top->setContentsMargins(3, 3, 3, 3);
    top->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Hidden while it is being filled, and shown at the end of the constructor once sizes and
    // values are set.
    frame->hide();
    top->addWidget(frame);

    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(3, 3, 3, 3);
    inner->setSpacing(0);
    info = new QLabel(BlendCore::CompTableInfoText(), frame);
    QFont infoFont = QApplication::font();
    infoFont.setPointSize(12);
    infoFont.setWeight(QFont::Bold);
    info->setFont(infoFont);
    inner->addWidget(info);

    compList = new QTreeWidget(frame);
    QFont listFont = QApplication::font();
    listFont.setWeight(QFont::Bold);
    compList->setFont(listFont);
    compList->setSortingEnabled(false);
    compList->setRootIsDecorated(false);
    compList->setUniformRowHeights(true);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    compList->setItemDelegate(new BlendCellDelegate(compList));
    // No scroll bars are needed, as the list gets a fixed size below that holds each row and
    // column.
    compList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    compList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    compList->setAllColumnsShowFocus(true);
    QStringList headers{QStringLiteral("Component")};
    for (int j = 0; j < table.Cols(); ++j)
        headers << QLatin1String(table.ColName(j));
    compList->setHeaderLabels(headers);
    QHeaderView* header = compList->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Value columns of 70 pixels, wider only where a title needs more at
    // the running font (the bold "SULPHURW" at large fonts).
    int valueWidth = 0;
    for (int j = 1; j <= table.Cols(); ++j) {
        compList->headerItem()->setTextAlignment(j, Qt::AlignRight | Qt::AlignVCenter);
        // The titles must be set before this, since the size hint is measured from them. The
        // widths are added up for the fixed size of the list.
        const int width = std::max(ColumnWidth, header->sectionSizeHint(j));
        compList->setColumnWidth(j, width);
        valueWidth += width;
    }
    inner->addWidget(compList);
    inner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    for (int c = 0; c < table.Comps; ++c) {
        auto* row = new BlendCompItem(model, c);
        // The tree owns the row from here on; items only keeps pointers in component order.
        compList->addTopLevelItem(row);
        items.push_back(row);
    }
    // The first column as wide as its title or the widest name.
    compList->resizeColumnToContents(0);
    const QFontMetrics metrics(listFont);
    const int first = std::max(compList->columnWidth(0), metrics.horizontalAdvance(headers[0]) + 12);
    compList->setColumnWidth(0, first);
    compList->setFixedSize(first + valueWidth + 5,
                           table.Comps * BlendCompItem::RowHeight + header->sizeHint().height() + 6);
    connect(compList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row, int) { slotCompDblClicked(row); });
    // Return pressed in the list arrives in eventFilter of this class.
    compList->installEventFilter(this);

    // A model without a system gets no step signal; its rows are filled by the call below and
    // refreshed after an accepted dialog.
    if (Appl* root = SystemOf(model))
        connect(root, &Appl::signalStep, this, &BlendMatrixBase::slotUpdate);
    slotUpdate();
    frame->show();
}

BlendCompItem* BlendMatrixBase::item(int component) const
{
    return component >= 0 && component < int(items.size()) ? items[size_t(component)] : nullptr;
}

bool BlendMatrixBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == compList && IsReturn(event)) {
        if (QTreeWidgetItem* row = compList->currentItem())
            slotCompReturnPressed(row);
        // Return is consumed even without a current row, so the list does not act on it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BlendMatrixBase::slotUpdate()
{
    for (BlendCompItem* row : items)
        row->refresh();
}

void BlendMatrixBase::slotCompDblClicked(QTreeWidgetItem* row)
{
    slotCompReturnPressed(row);
}

void BlendMatrixBase::slotCompReturnPressed(QTreeWidgetItem* row)
{
    // A row of another type gives null and is ignored.
    auto* comp = dynamic_cast<BlendCompItem*>(row);
    if (!comp)
        return;
    // The dialog has this widget as parent but is deleted when the function ends; its destructor
    // takes it off the parent's list, so it is not deleted twice.
    std::unique_ptr<BlendChangeDialogBase> dialog(createDialog(comp->component));
    // Shows the new values at once instead of at the next step.
    if (host.execModal(*dialog) == QDialog::Accepted)
        comp->refresh();
}

BrekkvikBlendMatrix::BrekkvikBlendMatrix(FormHost& host, BlndModl* model, QWidget* parent)
    : BlendMatrixBase(host, model, parent)
{
}

BlendChangeDialogBase* BrekkvikBlendMatrix::createDialog(int component)
{
    // The cast holds because the constructor accepts only a BlndModl.
    return new BlendChangeDialog(host, static_cast<BlndModl*>(model), component, this);
}

BrekkvikGoBlendMatrix::BrekkvikGoBlendMatrix(FormHost& host, GoBlendModl* model, QWidget* parent)
    : BlendMatrixBase(host, model, parent)
{
}

BlendChangeDialogBase* BrekkvikGoBlendMatrix::createDialog(int component)
{
    // The constructor accepts only a GoBlendModl, so this cast holds too.
    return new GoBlendChangeDialog(host, static_cast<GoBlendModl*>(model), component, this);
}

namespace {
// The recipe view of a gasoline or gas-oil blend model; none for another
// kind of model.
QWidget* MakeBlendView(FormHost& host, node* model, QWidget* parent)
{
    // The type of the model decides the view; a null model fails both casts and gives no view.
    if (auto* blend = dynamic_cast<BlndModl*>(model))
        return new BrekkvikBlendMatrix(host, blend, parent);
    if (auto* goBlend = dynamic_cast<GoBlendModl*>(model))
        return new BrekkvikGoBlendMatrix(host, goBlend, parent);
    return nullptr;
}
} // namespace

void RegisterSiteModelViews()
{
    // MakeBlendView is local to this source, so views can be made through it only after this call
    // has handed over its address.
    SetBlendViewMaker(&MakeBlendView);
}
