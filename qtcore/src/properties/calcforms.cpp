/*
 * Shows the calculated variables of a CalcModl as a table, and a single CalcPvr as a property form
 * below its plot. Rows and forms hold plain pointers into the loaded system, so each form notes
 * the host's load generation when it is built and its slotUpdate does nothing once that number
 * differs. Edits of texts and expressions pass through send, which checks the text, hands it to
 * the engine and reads it back. An accepted edit is passed on as propertyChanged and leaves the
 * detail view as valueChanged. The table can also pick the variable names out of a row's
 * expression and send them to the host's hub for a plot group.
 */
#include "calcforms.h"

#include "appl.h"
#include "calcmodl.h"
#include "fieldbinder.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "plotformkit.h"
#include "pvrplotform.h"
#include "updtline.h"
#include "xvr.h"
#include "xvrpropertykit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <cstring>

namespace {

QString qualityText(int qal)
{
    // Only the value 1 is good; 0, 2 or any other number reads BAD.
    return qal == 1 ? QStringLiteral("GOOD") : QStringLiteral("BAD");
}

QString latin1(const char* text)
{
    // A null pointer becomes an empty string, so callers can pass on names and texts that are not
    // there.
    return QString::fromLatin1(text ? text : "");
}

} // namespace

// ---- CalcPvrRow

CalcPvrRow::CalcPvrRow(QTreeWidget* list, QTreeWidgetItem* after, CalcPvr* pvr)
    : QTreeWidgetItem(list, after), pvr(pvr)
{
    // The name is written once, here; refresh rewrites only the other columns.
    setText(CalcModelTableForm::NameColumn, latin1(pvr ? pvr->Name() : nullptr));
    setTextAlignment(CalcModelTableForm::ValueColumn, Qt::AlignRight | Qt::AlignVCenter);
    setTextAlignment(CalcModelTableForm::StatusColumn, Qt::AlignHCenter | Qt::AlignVCenter);
}

QString CalcPvrRow::valueText(const CalcPvr* pvr)
{
    // With a variable behind it the value takes that variable's number of decimals, held between 0
    // and 15: 3.14159 with 2 decimals gives "3.14", and a count of -1 is treated as 0 and gives
    // "3".
    if (const Xvr* target = pvr->Variable())
        return QString::number(pvr->GetVal(), 'f', qBound(0, target->GetNfix(), 15));
    // Without a variable there is no decimal count to follow, so four significant digits are
    // shown: 0.123456 gives "0.1235" and 12345.6 gives "1.235e+04".
    return QString::number(pvr->GetVal(), 'g', 4);
}

void CalcPvrRow::refresh()
{
    if (!pvr)
        return;
    setText(CalcModelTableForm::DescColumn, latin1(pvr->GetText1()));
    setText(CalcModelTableForm::ValueColumn, valueText(pvr));
    setText(CalcModelTableForm::StatusColumn, qualityText(pvr->GetQal()));
    setText(CalcModelTableForm::AlgColumn, latin1(pvr->GetAlg()));
}

// ---- CalcModelTableForm

CalcModelTableForm::CalcModelTableForm(FormHost& host, CalcModl* model, QWidget* parent, const char* name,
                                       Qt::WindowFlags fl)
    : calcModelTableFormBase(parent, name, fl), host(host), model(model), generation(host.loadGeneration())
{
    groupBox->setTitle(latin1(model ? model->Name() : nullptr));
    // Sorting stays off so that the rows keep the order of the model's list.
    calcpvrLV->setSortingEnabled(false);
    QHeaderView* header = calcpvrLV->header();
    header->setSectionResizeMode(DescColumn, QHeaderView::Fixed);
    calcpvrLV->setColumnWidth(DescColumn, 100);
    // The expression travels in the row without a column of its own.
    calcpvrLV->setColumnHidden(AlgColumn, true);

    // Each row is inserted behind the one made before it, and the first, with nothing before it,
    // goes to the top. Nodes that are not a CalcPvr get no row and leave no gap.
    QTreeWidgetItem* after = nullptr;
    for (node* n = model ? model->First() : nullptr; n; n = n->Next())
        if (auto* pvr = dynamic_cast<CalcPvr*>(n))
            after = new CalcPvrRow(calcpvrLV, after, pvr);
    slotUpdate(-1);
    connect(this, &CalcModelTableForm::addXvrs, host.hub(), &FormHostHub::slotAddXvrsToGroup);

    // The rows must exist by now, since the width is measured from their names. Five pixels are
    // added and the column is then fixed: a measured 80 becomes 85 and stays so.
    calcpvrLV->resizeColumnToContents(NameColumn);
    const int nameWidth = calcpvrLV->columnWidth(NameColumn) + 5;
    header->setSectionResizeMode(NameColumn, QHeaderView::Fixed);
    calcpvrLV->setColumnWidth(NameColumn, nameWidth);
}

void CalcModelTableForm::languageChange()
{
    calcModelTableFormBase::languageChange();
    if (model)
        groupBox->setTitle(latin1(model->Name()));
}

CalcPvrRow* CalcModelTableForm::row(int index) const
{
    // An index out of range gives a null item, and the cast passes the null on, so callers test
    // the result.
    return dynamic_cast<CalcPvrRow*>(calcpvrLV->topLevelItem(index));
}

int CalcModelTableForm::rowCount() const
{
    return calcpvrLV->topLevelItemCount();
}

void CalcModelTableForm::slotUpdate(int)
{
    // After another load the rows' pointers belong to the earlier one, so the rows keep their last
    // texts and are not read again.
    if (host.loadGeneration() != generation)
        return;
    for (int i = 0; i < rowCount(); ++i)
        if (CalcPvrRow* r = row(i))
            r->refresh();
}

QMenu* CalcModelTableForm::menu()
{
    // The menu is built on first use and then kept, so its actions are connected only once.
    if (popup)
        return popup;
    popup = new QMenu(this);
    QAction* expand = PlotFormKit::makeAction(this, "expand", tr("Show detailed view"), tr("Details"));
    QAction* add = PlotFormKit::makeAction(this, "addXvrs", tr("Add Xvrs to group"), tr("AddXvrs"));
    QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
    connect(expand, &QAction::triggered, this, &CalcModelTableForm::slotExpand);
    connect(add, &QAction::triggered, this, &CalcModelTableForm::slotResolveXvrs);
    connect(remove, &QAction::triggered, this, &CalcModelTableForm::slotRemoveFromGroup);
    popup->addAction(expand);
    popup->addAction(add);
    popup->addSeparator();
    popup->addAction(remove);
    return popup;
}

void CalcModelTableForm::slotcontextMenu(QTreeWidgetItem*, const QPoint& pos, int)
{
    // The clicked item is not used: the detail and add actions work on the list's current row.
    // popup() returns at once, and the actions run later through their signals.
    menu()->popup(pos);
}

void CalcModelTableForm::slotReturnPressed(QTreeWidgetItem* item)
{
    // No row, as in an empty list, opens nothing; slotExpand relies on this when it passes the
    // current item unchecked.
    if (item)
        emit expandDialog(item->text(NameColumn), KorvanGui::DtCalcPvr);
}

void CalcModelTableForm::slotExpand()
{
    slotReturnPressed(calcpvrLV->currentItem());
}

void CalcModelTableForm::slotRemoveFromGroup()
{
    host.requestRemoval(latin1(model ? model->Name() : nullptr), KorvanGui::DtCalcModl);
}

QStringList CalcModelTableForm::resolveXvrs(const QString& rowName, const QString& expression)
{
    // A number with a signed exponent (2.5e-3) would fall apart at its
    // sign into a piece that is no number ("2.5e"): such numbers leave
    // first.
    static const QRegularExpression signedExponent(
        QStringLiteral("(?<![A-Za-z0-9_.])[0-9]*\\.?[0-9]+[eE][+-][0-9]+"));
    // Traced for row "M1.A" with "2.5e-3*TIC1+MAX(P2,3)": the signed number goes first, the
    // operators and the comma become blanks, and the pieces are "TIC1", "MAX(", "P2" and "3". The
    // result is M1, TIC1, P2. The pattern's look-behind spares digits inside a name, so "X2e-3"
    // still yields X2e.
    QString text = expression;
    text.replace(signedExponent, QStringLiteral(" "));
    for (const QChar c : {'+', '-', '*', '/', '=', ',', ')', '<', '>'})
        text.replace(c, QLatin1Char(' '));
    // The blank goes behind the bracket, not in its place. The function name keeps its "(" and is
    // dropped by the test below, while its first argument becomes a piece of its own.
    text.replace(QLatin1Char('('), QStringLiteral("( "));

    QStringList names;
    // The part before the first dot leads the list; a row name without a dot is taken whole.
    const int dot = rowName.indexOf(QLatin1Char('.'));
    names << (dot >= 0 ? rowName.left(dot) : rowName);
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool number = false;
        piece.toDouble(&number);
        // Plain numbers go, including "1e3", which has no sign to split it. A name that occurs
        // twice in the expression is listed twice.
        if (!number && !piece.contains(QLatin1Char('(')))
            names << piece;
    }
    return names;
}

void CalcModelTableForm::slotResolveXvrs()
{
    const QTreeWidgetItem* item = calcpvrLV->currentItem();
    if (!item)
        return;
    // The expression comes from the hidden column, so it is the one the last refresh wrote there.
    emit addXvrs(resolveXvrs(item->text(NameColumn), item->text(AlgColumn)));
}

// ---- CalcPvrPropertyForm

CalcPvrPropertyForm::CalcPvrPropertyForm(FormHost& host, CalcPvr* pvr, QWidget* parent, const char* name,
                                         Qt::WindowFlags fl)
    : calcpvrPropertyFormBase(parent, name, fl), host(host), pvr(pvr), generation(host.loadGeneration())
{
    const QPalette palette = readablePalette(text1LE, false);
    for (QLineEdit* e : {text1LE, text2LE, algLE})
        prepareText(e, palette);
    // These three fields only display, so they get the readable palette but not the preparation of
    // the editable ones.
    for (QLineEdit* e : {xvrIdLE, qualityLE, valueLE})
        e->setPalette(palette);
    // The variable's name is read once, here; slotUpdate does not renew it. It stays blank without
    // a calculated variable or without a variable behind it.
    Xvr* target = pvr ? pvr->Variable() : nullptr;
    xvrIdLE->setText(latin1(target ? target->Name() : nullptr));
    slotUpdate(-1);
    // Gated from the start; the creator passes every later level.
    slotUserChanged(host.currentUserLevel());
}

bool CalcPvrPropertyForm::current() const
{
    // The null test comes first, and every read or write of pvr after construction depends on this
    // check.
    return pvr && host.loadGeneration() == generation;
}

void CalcPvrPropertyForm::slotUpdate(int)
{
    if (!current())
        return;
    // A field being edited is skipped, so a step cannot replace half-typed text; value and quality
    // are not edited and are renewed each time.
    if (!TextEditFilter::isEditing(text1LE))
        text1LE->setText(latin1(pvr->GetText1()));
    if (!TextEditFilter::isEditing(text2LE))
        text2LE->setText(latin1(pvr->GetText2()));
    if (!TextEditFilter::isEditing(algLE))
        algLE->setText(latin1(pvr->GetAlg()));
    valueLE->setText(QString::number(pvr->GetVal(), 'g', 6));
    qualityLE->setText(qualityText(pvr->GetQal()));
}

void CalcPvrPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    XvrPropertyKit::gateForManager(level, {text1LE, text2LE, algLE});
}

// One routine serves all three fields: the setter and getter are lambdas without captures, which
// convert to plain function pointers. The result is true only when the engine holds exactly the
// text of the field.
bool CalcPvrPropertyForm::send(QLineEdit* edit, void (*setter)(CalcPvr*, const char*),
                               const char* (*getter)(const CalcPvr*), int maxLength)
{
    QString message;
    // If the load has changed, the text is not checked at all and the message stays empty, but the
    // edit is still rejected.
    if (!current() || !checkUpdateText(edit->text(), maxLength, &message)) {
        BinderDetail::reject(host, edit, message);
        return false;
    }
    // The temporary byte array lives until the end of this statement, long enough for the setter;
    // the pointer must not be stored in a variable and used later.
    setter(pvr, edit->text().toLatin1().constData());
    // The update is applied here at once; a text the engine refused (it
    // says why in the messages) stays in the field for correction.
    if (latin1(getter(pvr)) != edit->text()) {
        BinderDetail::reject(host, edit, QString::fromUtf8("Ugyldig tekst, ikke endret"));
        return false;
    }
    BinderDetail::commit(edit, Qt::AlignLeft);
    emit propertyChanged();
    return true;
}

void CalcPvrPropertyForm::slotText1()
{
    send(
        text1LE, [](CalcPvr* p, const char* t) { p->SetText1(t); }, [](const CalcPvr* p) { return p->GetText1(); },
        MaxUpdateText);
}

void CalcPvrPropertyForm::slotText2()
{
    send(
        text2LE, [](CalcPvr* p, const char* t) { p->SetText2(t); }, [](const CalcPvr* p) { return p->GetText2(); },
        MaxUpdateText);
}

void CalcPvrPropertyForm::slotAlg()
{
    // The whole update line ("Alg= " and the quoted text) must fit; the
    // engine refuses a longer one with its own message.
    constexpr int longest = UpdtLine::Size - 1 - int(sizeof("Alg= ") - 1) - 2;
    // The limit works out as UpdtLine::Size - 8: 1, then 5 for the characters of the prefix
    // without its terminating zero, then 2 for the quotes.
    send(
        algLE, [](CalcPvr* p, const char* t) { p->SetAlg(t); }, [](const CalcPvr* p) { return p->GetAlg(); },
        longest);
}

// ---- CalcPvrDetailForm

CalcPvrDetailForm::CalcPvrDetailForm(FormHost& host, CalcPvr* pvr, QWidget* parent, const char* name,
                                     Qt::WindowFlags fl)
    : QWidget(parent, fl), host(host), pvr(pvr), generation(host.loadGeneration())
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    plot = new PvrPlotForm(host, pvr, PvrPlotForm::DetailMode, this);
    properties = new CalcPvrPropertyForm(host, pvr, this);
    FormSupport::stackDetailView(this, plot, properties);
    // Connected only after plot and form exist, since slotUpdate uses both without testing them.
    if (Appl* root = host.system())
        connect(root, &Appl::signalStep, this, &CalcPvrDetailForm::slotUpdate);
    connect(properties, &CalcPvrPropertyForm::propertyChanged, this, &CalcPvrDetailForm::slotPropertyChanged);
    plot->setFocus();
}

void CalcPvrDetailForm::slotUpdate(int step)
{
    // Checked here too, because the plot is handed the same pointer and would otherwise be updated
    // after another load.
    if (host.loadGeneration() != generation)
        return;
    plot->slotUpdate(step);
    properties->slotUpdate(step);
}

void CalcPvrDetailForm::slotUserChanged(KorvanGui::UserLevel level)
{
    properties->slotUserChanged(level);
}

void CalcPvrDetailForm::slotPropertyChanged()
{
    // Passes -1 in place of a step number, as the forms do for their own first update.
    emit valueChanged(-1);
}

void CalcPvrDetailForm::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted before the menu is looked up, so the event goes no further even when the plot has
    // no menu.
    event->accept();
    QMenu* menu = plot->popupMenu();
    if (!menu)
        return;
    // A menu opened from the keyboard has no click position, so it is placed 30 pixels right of
    // and 20 below the corner of the name label.
    menu->popup(event->reason() == QContextMenuEvent::Mouse ? QCursor::pos()
                                                            : plot->nameLabel->mapToGlobal(QPoint(30, 20)));
}
