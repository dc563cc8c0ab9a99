/*
 * Shows variables and applications as rows of tree lists. A row's refresh() pulls texts from its
 * variable or application into the cells, while data() hands the view colours, fonts and
 * background when it paints. Some colours come from state stored by refresh(), such as the
 * near-limit flag and the sample's info code, so refresh() must run before they are right, and a
 * change of that state must emit a data change even if no text changed. The groups column holds no
 * text and is painted by a delegate straight from the variable. Header tips come from an event
 * filter that maps the section under the cursor to a text.
 */
#include "tablerows.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "formsupport.h"
#include "mvr.h"
#include "sampletvr.h"
#include "tvr.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeWidget>
#include <cmath>

// ------------------------------------------------------------------ texts

QString TableText::applDesired(int mode)
{
    // The trailing slash leads into the final state in the next column: mode 1 with status 3 reads
    // as "Trk/" followed by "ACT".
    switch (mode) {
    case 0:
        return QStringLiteral("Off/");
    case 1:
        return QStringLiteral("Trk/");
    case 2:
        return QStringLiteral("Adv/");
    case 3:
        return QStringLiteral("Act/");
    default:
        return QStringLiteral("ERR");
    }
}

// Mode 2 is valid for an application but not for a variable, so it is shown as ERR here; the other
// modes share the application's texts.
QString TableText::xvrDesired(int mode)
{
    return mode == 2 ? QStringLiteral("ERR") : applDesired(mode);
}

QString TableText::finalState(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("OFF");
    case 1:
        return QStringLiteral("TRK");
    case 2:
        return QStringLiteral("ADV");
    case 3:
        return QStringLiteral("ACT");
    default:
        return QStringLiteral("ERR");
    }
}

// Status -1 and other unknown values both read ERR in finalState(), but only -1 is red; a status
// of 4 gives a black ERR.
QColor TableText::finalColor(int status)
{
    switch (status) {
    case -1:
        return Qt::red;
    case 1:
        return Qt::blue;
    case 2:
        return tableOrange;
    case 3:
        return tableGreen;
    default:
        return Qt::black;
    }
}

int TableText::decimals(int nfix)
{
    // The clamp keeps both the formatting and the tolerance loops in range: -1 becomes 0 decimals
    // and 20 becomes 15.
    return qBound(0, nfix, 15);
}

QString TableText::fixed(double value, int nfix)
{
    return QString::number(value, 'f', decimals(nfix));
}

QString TableText::stepTime(int s, int n, double secs)
{
    // Step s lies n - s steps of secs seconds back from now. With n 100, s 40 and secs 60 the
    // offset is -3600, one hour ago; fractions of a second are cut towards zero.
    const double offset = -double(n - s) * secs;
    return QDateTime::currentDateTime().addSecs(qint64(std::trunc(offset))).toString(QStringLiteral("d.MMM hh:mm"));
}

// A value counts as near a limit within half a unit of its last shown decimal. With a low limit of
// 10 and nfix 0 the tolerance is 0.5, so 10.5 is near. Limits that are off are ignored. The
// arithmetic is single precision and the bounds are inclusive, which sets it apart from
// nearLimitDouble().
bool TableText::nearLimitSingle(double value, int nfix, bool lowOn, double low, bool highOn, double high)
{
    const float v = float(value);
    float tol = 0.5f;
    for (int i = 0; i < decimals(nfix); ++i)
        tol = tol * 0.1f;
    return (lowOn && v <= float(low) + tol) || (highOn && v >= float(high) - tol);
}

bool TableText::nearLimitDouble(double value, int nfix, bool lowOn, double low, bool highOn, double high)
{
    // Same tolerance in double precision, but with strict bounds: for a low limit of 10 and nfix
    // 0, a value of 10.5 is not near.
    const double tol = 0.5 * std::pow(0.1, decimals(nfix));
    return (lowOn && value < low + tol) || (highOn && value > high - tol);
}

std::vector<GroupMark> groupMarks(unsigned mask, unsigned type, unsigned usable)
{
    std::vector<GroupMark> marks;
    // Bits 0 to 30 stand for groups 1 to 31; bit 31 is not looked at.
    for (int i = 0; i <= 30; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const QString text = QString::number(i + 1) +
                             ((type & (1u << i)) ? QStringLiteral("*") : QStringLiteral("  "));
        // The position depends on the bit and not on how many marks precede it, so a group keeps
        // its place in every row. Marks are 16 pixels apart up to bit 9 and 20 from there on, as
        // the numbers then have two digits: bits 8, 9 and 10 land at 128, 144 and 164.
        marks.push_back({text, 16 * i + qMax(4 * i - 36, 0), (usable & (1u << i)) != 0});
    }
    return marks;
}

namespace {

// A history's current sample as text when the history is on, else empty.
QString onText(bffr& history, int nfix)
{
    const smpl s = FormSupport::currentSample(history);
    // Bit 0 of the sample's status tells whether the history is on.
    return (s.status & 1) ? TableText::fixed(s.value, nfix) : QString();
}

bool isOn(bffr& history)
{
    return FormSupport::currentSample(history).status & 1;
}

QFont normalFont(const QTreeWidgetItem* item)
{
    // An item that is in no list has no font to inherit and starts from the default one.
    QFont font = item->treeWidget() ? item->treeWidget()->font() : QFont();
    font.setWeight(50);
    return font;
}

} // namespace

// ---------------------------------------------------------------- ApplRow

ApplRow::ApplRow(BaseAppl* appl, QTreeWidget* list) : QTreeWidgetItem(list), application(appl)
{
    setText(0, QString::fromLatin1(appl->Name()));
}

int ApplRow::desMode() const
{
    return application->GetDesMode();
}

void ApplRow::setDesMode(int state)
{
    application->SetDesMode(state);
}

// Writes texts only; the colour of the final state is read from the application in data() when the
// cell is painted.
void ApplRow::refresh()
{
    setText(1, QString::fromLatin1(application->GetText1()));
    setText(2, TableText::applDesired(application->GetDesMode()));
    setText(3, TableText::finalState(application->GetStatus()));
}

QVariant ApplRow::data(int column, int role) const
{
    if (role == Qt::ForegroundRole) {
        if (column == 2)
            return QBrush(Qt::blue);
        if (column == 3)
            return QBrush(TableText::finalColor(application->GetStatus()));
    }
    return QTreeWidgetItem::data(column, role);
}

// ----------------------------------------------------------------- XvrRow

XvrRow::XvrRow(Xvr* xvr, QTreeWidget* list, bool shade, int type)
    : QTreeWidgetItem(list, type), variable(xvr), shade(shade)
{
    // Name and unit are written once here and left alone by the refresh methods. A variable
    // without a unit gets an empty cell instead of empty brackets.
    setText(0, QString::fromLatin1(xvr->Name()));
    if (xvr->Unit[0])
        setText(2, QStringLiteral("[") + QString::fromLatin1(xvr->Unit) + QStringLiteral("]"));
}

int XvrRow::mode() const
{
    return variable->GetMode();
}

// A group is usable only if its bit is set in both words: used 0110 and status 0011 leave 0010,
// group 2 alone. Without an application no group is usable.
unsigned XvrRow::usableGroups() const
{
    BaseAppl* appl = variable->GetAppl();
    return appl ? unsigned(appl->GroupUsed & appl->GroupStatus) : 0u;
}

bool XvrRow::showsGroups() const
{
    BaseAppl* appl = variable->GetAppl();
    return appl && !appl->IsKind(0x300006);
}

// Returns true only if the text differed and was written.
bool XvrRow::setColumn(int column, const QString& text)
{
    if (this->text(column) == text)
        return false;
    setText(column, text);
    return true;
}

void XvrRow::refreshCommon()
{
    setColumn(1, QString::fromLatin1(variable->GetText1()));
    setColumn(3, TableText::xvrDesired(variable->GetMode()));
    setColumn(4, TableText::finalState(variable->GetStatus()));
    setColumn(5, TableText::fixed(variable->Meas.Now().value, variable->GetNfix()));
    if (variable->GetAppl()) {
        // The groups column has no text that would repaint it.
        const unsigned g = usableGroups();
        // The delegate colours the marks by these bits. If they go from 3 to 1, group 2 must turn
        // from green to black although no text changes, so the row is announced as changed.
        if (g != lastGroups) {
            lastGroups = g;
            emitDataChanged();
        }
    }
}

// A limit that is switched off takes no part, whatever value its history still holds.
bool XvrRow::valueNearLimit() const
{
    return TableText::nearLimitSingle(variable->Meas.Now().value, variable->GetNfix(), isOn(variable->Low),
                                      variable->Low.Now().value, isOn(variable->High),
                                      variable->High.Now().value);
}

QColor XvrRow::columnColor(int column) const
{
    if (column == 3)
        return Qt::blue;
    if (column == 4)
        return TableText::finalColor(variable->GetStatus());
    // An invalid colour means the column has none of its own; data() then leaves the choice to the
    // base class.
    return QColor();
}

QVariant XvrRow::data(int column, int role) const
{
    switch (role) {
    case Qt::BackgroundRole:
        // Grey goes to the rows whose shade flag is false; the others keep the list's own
        // background. GroupsDelegate::paint() follows the same rule and must be changed together
        // with this.
        if (!shade)
            return QBrush(tableRowGrey);
        break;
    case Qt::ForegroundRole: {
        const QColor c = columnColor(column);
        if (c.isValid())
            return QBrush(c);
        break;
    }
    case Qt::FontRole:
        if (normalWeight(column))
            return normalFont(this);
        break;
    default:
        break;
    }
    return QTreeWidgetItem::data(column, role);
}

// ------------------------------------------------------- Mvr, Cvr and Dvr

MvrRow::MvrRow(Xvr* xvr, QTreeWidget* list, bool shade) : XvrRow(xvr, list, shade, MvrType) {}

void MvrRow::setMode(int mode)
{
    // No cell is written here; refreshCommon() reads the mode back from the variable.
    variable->SetMode(mode);
}

void MvrRow::refresh()
{
    refreshCommon();
    // The cast is unchecked, so this row type may only be built for a variable that really is an
    // Mvr.
    auto* mvr = static_cast<Mvr*>(variable);
    const int nfix = variable->GetNfix();
    setColumn(6, onText(variable->Low, nfix));
    setColumn(7, onText(mvr->Iv, nfix));
    setColumn(8, onText(variable->High, nfix));
    setColumn(9, mvr->IsCtrlExtrnl() ? QStringLiteral("COMP") : QString());
    const bool red = valueNearLimit();
    // The value's text can stay the same while its colour must change, for instance when the high
    // limit is lowered from 13 to a steady value of 12. The flag is stored before the signal
    // because columnColor() reads it during the repaint.
    if (red != valueRed) {
        valueRed = red;
        emitDataChanged();
    }
}

QColor MvrRow::columnColor(int column) const
{
    if (column == 9)
        return Qt::blue;
    if (column == 5)
        return valueRed ? QColor(Qt::red) : QColor();
    return XvrRow::columnColor(column);
}

CvrRow::CvrRow(Xvr* xvr, QTreeWidget* list, bool shade) : XvrRow(xvr, list, shade, CvrType) {}

void CvrRow::setMode(int mode)
{
    variable->SetMode(mode);
}

void CvrRow::refresh()
{
    refreshCommon();
    const int nfix = variable->GetNfix();
    setColumn(6, onText(variable->Low, nfix));
    // Column 7 holds the setpoint here, where an Mvr row shows its ideal value. Column 9 is not
    // written for a Cvr.
    setColumn(7, onText(static_cast<Cvr*>(variable)->SetPnt, nfix));
    setColumn(8, onText(variable->High, nfix));
    const bool red = valueNearLimit();
    if (red != valueRed) {
        valueRed = red;
        emitDataChanged();
    }
}

QColor CvrRow::columnColor(int column) const
{
    if (column == 5)
        return valueRed ? QColor(Qt::red) : QColor();
    return XvrRow::columnColor(column);
}

DvrRow::DvrRow(Xvr* xvr, QTreeWidget* list, bool shade) : XvrRow(xvr, list, shade, DvrType) {}

void DvrRow::setMode(int mode)
{
    variable->SetMode(mode);
}

// ---------------------------------------------------- Evr, Tvr, SampleTvr

EvrRow::EvrRow(Xvr* xvr, QTreeWidget* list, bool shade, int type) : XvrRow(xvr, list, shade, type) {}

// Does not use refreshCommon(), whose layout differs: column 3 is the measured value here, not the
// desired state.
void EvrRow::refresh()
{
    setColumn(1, QString::fromLatin1(variable->GetText1()));
    setColumn(3, TableText::fixed(variable->Meas.Now().value, variable->GetNfix()));
}

SampleTvrRow::SampleTvrRow(const FormHost& host, Xvr* xvr, QTreeWidget* list, bool shade)
    : XvrRow(xvr, list, shade, SampleTvrType), host(host)
{
}

void SampleTvrRow::refresh()
{
    auto* s = static_cast<SampleTvr*>(variable);
    const Appl* sys = host.system();
    // The current step and the step length let stepTime() turn the sample's step numbers into
    // clock times; a missing system is tolerated with zeros.
    const int n = sys ? sys->GetN() : 0;
    const double secs = sys ? sys->GetNsecs() : 0.0;
    setColumn(1, QString::fromLatin1(variable->GetText1()));
    setColumn(3, TableText::fixed(variable->Meas.Now().value, 1));
    // An empty cell tells a missing model apart from a model value of 0.
    setColumn(4, s->HasModel() ? TableText::fixed(s->GetModelVal(), 1) : QString());
    setColumn(5, TableText::stepTime(s->GetSampleTime(), n, secs));
    setColumn(6, TableText::stepTime(s->GetRecievedTime(), n, secs));
    setColumn(7, TableText::fixed(s->GetLowLimit(), 1));
    setColumn(8, TableText::fixed(s->GetHighLimit(), 1));
    setColumn(9, TableText::fixed(s->GetMaxDiff(), 1));
    setColumn(10, TableText::fixed(s->GetUpdateFrac(), 1));
    setColumn(11, TableText::fixed(s->GetRampTime(), 1));
    const int code = s->GetInfoCode();
    // Only codes 0 to 8 are passed to the text lookup; for any other the info cell stays empty.
    const bool known = code >= 0 && code <= 8;
    setColumn(12, known ? QString::fromLatin1(SampleInfo::Text(code)) : QString());
    // The code colours columns 3, 4 and 12, and the two value texts may well be unchanged when it
    // moves, so the repaint is asked for explicitly.
    if (code != infoCode) {
        infoCode = code;
        emitDataChanged();
    }
}

QColor SampleTvrRow::columnColor(int column) const
{
    // Codes 3 to 7 and unknown codes mark the value, 8 the model value; the
    // info text is red for every code but 0, 1 and 2.
    const bool alarm = !(infoCode >= 0 && infoCode <= 2);
    if (column == 3 && alarm && infoCode != 8)
        return Qt::red;
    if (column == 4 && infoCode == 8)
        return Qt::red;
    if (column == 12 && alarm)
        return Qt::red;
    // No fallback to XvrRow::columnColor(): it would colour columns 3 and 4 as desired and final
    // state, but they hold values in this list.
    return QColor();
}

bool SampleTvrRow::normalWeight(int column) const
{
    return column != 0 && column != 3 && column != 4 && column != 12;
}

// ---------------------------------------------------------- groups column

void GroupsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    auto* list = qobject_cast<const QTreeWidget*>(option.widget);
    // The model row is used as a top-level index, which holds as long as the rows are not nested.
    // Items that are not variable rows get the standard painting.
    auto* row = list ? dynamic_cast<XvrRow*>(list->topLevelItem(index.row())) : nullptr;
    if (!row || index.column() != row->groupsColumn()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    // The standard painting is skipped for this cell, so the background has to be filled here,
    // even if no marks follow.
    painter->fillRect(option.rect, row->shaded() ? option.palette.base() : QBrush(tableRowGrey));
    if (row->showsGroups()) {
        painter->setFont(option.font);
        // QRect::bottom() is one less than top plus height, hence the + 1. A cell from 0 with
        // height 20 gets its baseline at 16, four pixels above its lower edge.
        const int baseline = option.rect.bottom() + 1 - 4;
        for (const GroupMark& m :
             groupMarks(row->xvr()->GetGrpMask(), row->xvr()->GetGrpType(), row->usableGroups())) {
            painter->setPen(m.usable ? tableGreen : QColor(Qt::black));
            painter->drawText(option.rect.left() + m.x, baseline, m.text);
        }
    }
    painter->restore();
}

// ------------------------------------------------------------ header tips

TableHeaderTip::TableHeaderTip(QHeaderView* header, TableKind kind)
    : QObject(header), header(header), kind(kind)
{
    // Tool tip events of a header arrive at its viewport, so the filter sits there. The header is
    // also the parent and deletes this object with itself.
    header->viewport()->installEventFilter(this);
}

// Sections special to a kind are answered inside the switch; those that break out use the common
// texts. An empty result means no tip.
QString TableHeaderTip::tip(TableKind kind, int section)
{
    static const char* const common[] = {nullptr, "Description", "Engineering unit", "Desired state",
                                         "Final/current state", "Current value"};
    static const char* const groups = "Group membership, * for criticals";
    switch (kind) {
    case TableKind::Mvr: {
        static const char* const more[] = {"Low limit", "Ideal value", "High limit", "Computer control", groups};
        if (section >= 6 && section <= 10)
            return QString::fromLatin1(more[section - 6]);
        break;
    }
    case TableKind::Cvr: {
        // The null entry gives section 9 of a Cvr list an empty tip and keeps the groups text at
        // index 4, section 10.
        static const char* const more[] = {"Low limit", "Setpoint", "High limit", nullptr, groups};
        if (section >= 6 && section <= 10)
            return QString::fromLatin1(more[section - 6]);
        break;
    }
    case TableKind::Dvr:
        if (section == 7)
            return QString::fromLatin1(groups);
        if (section == 6)
            return QString();
        break;
    case TableKind::Evr:
    case TableKind::Tvr:
        // Overrides the common "Desired state", since section 3 holds the value in these lists.
        if (section == 3)
            return QStringLiteral("Current value");
        if (section > 3)
            return QString();
        break;
    case TableKind::SampleTvr: {
        static const char* const more[] = {
            "Sample value",
            "Model value at Sampletime",
            "Sample time",
            "Lab result recieved",
            "Low limit for accept of sample",
            "High limit for accept of sample",
            "Max difference between sample and estimated value for acceptance of sample",
            "The fraction of the difference that's passed on",
            "No of steps used to propagate the difference"};
        if (section >= 3 && section <= 11)
            return QString::fromLatin1(more[section - 3]);
        if (section > 11)
            return QString();
        break;
    }
    }
    // Also catches -1, which logicalIndexAt() returns when the cursor is over no section.
    return section >= 0 && section <= 5 ? QString::fromLatin1(common[section]) : QString();
}

bool TableHeaderTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The position is relative to the viewport, as the header expects. The logical index stays
    // tied to the column even if sections are moved or scrolled.
    const int section = header->logicalIndexAt(help->pos());
    const QString text = tip(kind, section);
    if (text.isEmpty()) {
        // Takes away a tip still showing from a neighbouring section.
        QToolTip::hideText();
    } else {
        // Covers just this section, so the tip disappears once the cursor leaves it.
        const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                         header->height());
        QToolTip::showText(help->globalPos(), text, header->viewport(), rect);
    }
    return true;
}
