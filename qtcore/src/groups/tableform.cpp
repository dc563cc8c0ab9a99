/*
 * Builds a scrollable page of headings, free measurements, application rows and variable lists
 * from layout entries, and keeps its figures current. The constructor walks the entries once,
 * looks each named object up in the system the host shows, and files the resulting rows and labels
 * in three lists. Afterwards each step signal runs slotUpdate, which goes through those lists and
 * refreshes what is there without rebuilding the page. Horizontal sizes are counted in characters
 * by TableWidths and turned into pixels by multiplying with W, the width of a bold "W". Mouse and
 * keyboard handlers first store the chosen row and a screen position in members; the menu actions
 * and dialogs then work from those.
 */
#include "tableform.h"

#include "appl.h"
#include "baseappl.h"
#include "formfit.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "statedialog.h"
#include "tablerows.h"
#include "tvr.h"
#include "xvr.h"
#include "xvrchangedialog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

// ------------------------------------------------------------ MeasLabel

void MeasLabel::refresh()
{
    // The text comes from one variable, while the limits further down come from status, which may
    // be another variable or null.
    const double value = xvr->Meas.Now().value;
    const int nfix = xvr->GetNfix();
    const QString text = TableText::fixed(value, nfix);
    // Setting a label's text or palette triggers layout and repaint work, so both are touched only
    // when they differ from what is shown.
    if (label->text() != text)
        label->setText(text);
    // Only variables with limits colour the value.
    constexpr KindWord limitKinds = Kind::Variable | Kind::Mvr | Kind::Cvr | 0x8000 | 0x20000 | 0x40000;
    // Without a status variable, or with one of another kind, the label keeps the colour it has;
    // the text above is refreshed either way.
    if (!status || !status->IsAnyKind(limitKinds))
        return;
    // Bit 0 of each limit's status travels with the limit's value into the test, and the test uses
    // nfix too, so it works at the precision shown on the page.
    const smpl low = FormSupport::currentSample(status->Low);
    const smpl high = FormSupport::currentSample(status->High);
    const bool red = TableText::nearLimitDouble(value, nfix, low.status & 1, low.value, high.status & 1, high.value);
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::black);
    if (label->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
}

// ---------------------------------------------------------- TableWidths

TableWidths::TableWidths(int nameSize, int textSize, int valueSize, int groupsSize)
    : name(nameSize < 1 ? 8 : nameSize),
      text(textSize < 1 ? 15 : textSize),
      applText(text + 4),
      value(valueSize < 1 ? 5 : valueSize),
      groups(groupsSize > 0 ? int(std::max(1.25 * groupsSize, 4.0)) : 10)
{
}

// Sets the width of the groups column, in characters, from the highest group in use. The result is
// cut to a whole number at both steps and never falls below 4: g = 2 gives 2.5 and so 4, g = 9
// gives 11.25 and so 11, g = 20 gives 25 and then 25 + 0.2 * 11 = 27.2, so 27.
void TableWidths::setGroupsFromUsed(int g)
{
    groups = int(std::max(1.25 * g, 4.0));
    // Groups above 10 are drawn wider apart.
    if (g > 9)
        groups = int(groups + 0.2 * (g - 9));
}

// Gives the nominal width of a list row in characters; callers multiply by W. It does not know of
// columns that makeListView widened to fit a header, so the constructor corrects for those.
int TableWidths::rowWidth(TableKind kind) const
{
    switch (kind) {
    case TableKind::Evr:
    case TableKind::Tvr:
        return name + text + unit + value;
    case TableKind::SampleTvr:
        // The constants repeat the column widths in makeListView: three columns of 6, five of 4
        // and the Info column of 6, together 44 characters. A change there must be made here as
        // well.
        return name + text + unit + value + 3 * 6 + 5 * 4 + 6;
    default:
        return total();
    }
}

// ------------------------------------------------------------ TableForm

namespace {

// The variable of the name in the system when it is of the kind, else null.
Xvr* findXvrOf(Appl* sys, const char* name, KindWord kind)
{
    // The cast yields null for a name that is not found as well as for an object that is not an
    // Xvr, so one null test covers both.
    auto* x = sys ? dynamic_cast<Xvr*>(sys->FindXvr(name)) : nullptr;
    return x && x->IsKind(kind) ? x : nullptr;
}

// The host parameter is unused here but keeps the signature equal to that of the lab-sample
// version, so that pointers to both fit in the one table in makeXvrList.
template <class R>
XvrRow* makeRow(FormHost&, Xvr* xvr, QTreeWidget* list, bool shade)
{
    return new R(xvr, list, shade);
}

// A lab sample's row shows its times as steps of the system the host shows.
template <>
XvrRow* makeRow<SampleTvrRow>(FormHost& host, Xvr* xvr, QTreeWidget* list, bool shade)
{
    return new SampleTvrRow(host, xvr, list, shade);
}

// The variable of the name in the system, else null.
Xvr* findXvr(Appl* sys, const QString& name)
{
    // An empty name is a normal case: a measurement configured without a status variable ends up
    // here and gets null, which leaves its label uncoloured.
    return sys && !name.isEmpty() ? dynamic_cast<Xvr*>(sys->FindXvr(name.toLatin1().constData())) : nullptr;
}

// The blanks that right-align a header text in a column of chars
// characters: the fewest n with width(text) + (n + 1) W >= chars W.
QString rightAligned(const QString& text, int chars, const QFontMetrics& fm, int w)
{
    // Each blank is counted as a full W and one further W is kept free. With w = 10, chars = 5 and
    // a text 30 pixels wide, n = 0 gives 40 < 50 and n = 1 gives 50, so one blank is put in front.
    int n = 0;
    while (fm.horizontalAdvance(text) + (n + 1) * w < chars * w)
        ++n;
    return QString(n, QLatin1Char(' ')) + text;
}

int rowHeightOf(QTreeWidget* list, const QFontMetrics& fm)
{
    // The height of a real row is preferred, since the list's fixed size and the cells of added
    // columns are computed from it. The font's height plus 2 stands in when the list is empty or
    // the row has no height yet.
    if (list->topLevelItemCount() > 0) {
        const int h = list->visualItemRect(list->topLevelItem(0)).height();
        if (h > 0)
            return h;
    }
    return fm.height() + 2;
}

} // namespace

// The order of the work matters: W and the menu actions come first because later steps use them,
// then the page is filled entry by entry, and the step signal is connected once the rows and
// labels exist.
TableForm::TableForm(FormHost& host, const LayoutList<TableEntry>& entryList, int nameSize, int textSize,
                     int valueSize, int groupsSize, QWidget* parent)
    : QWidget(parent),
      host(host),
      entries(entryList),
      colWidths(nameSize, textSize, valueSize, groupsSize),
      groupsSize(groupsSize)
{
    setObjectName(QStringLiteral("TableForm"));
    // Measured with the same bold font that the lists and cells use; a different font here would
    // make the pixel widths disagree with the texts.
    const QFontMetrics fm(boldFont());
    W = fm.horizontalAdvance(QLatin1Char('W'));
    H = fm.height();

    applPopup = new QMenu(this);
    applPopup->addAction(QStringLiteral("Details"), this, &TableForm::slotApplExpand);
    applPopup->addSeparator();
    applChange = new QAction(QStringLiteral("Change..."), this);
    applChange->setObjectName(QStringLiteral("change"));
    applChange->setToolTip(QStringLiteral("Change status"));
    connect(applChange, &QAction::triggered, this, &TableForm::slotApplChange);
    applPopup->addAction(applChange);
    xvrPopup = new QMenu(this);
    xvrPopup->addAction(QStringLiteral("Details"), this, &TableForm::slotXvrExpand);
    xvrPopup->addSeparator();
    xvrChange = new QAction(QStringLiteral("Change..."), this);
    xvrChange->setObjectName(QStringLiteral("change"));
    xvrChange->setToolTip(QStringLiteral("Change controls/status"));
    connect(xvrChange, &QAction::triggered, this, &TableForm::slotXvrChange);
    xvrPopup->addAction(xvrChange);
    // Starts with both change actions disabled until a user level is reported. It must come after
    // the two actions are created, because the slot dereferences them.
    slotUserChanged(KorvanGui::NoUser);

    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tableScroll"));
    scroll->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    scroll->setLineWidth(2);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    auto* toplayout = new QVBoxLayout(this);
    toplayout->setObjectName(QStringLiteral("toplayout"));
    toplayout->setContentsMargins(3, 3, 3, 3);
    toplayout->setSpacing(0);
    toplayout->addWidget(scroll);
    auto* page = new QFrame;
    page->setObjectName(QStringLiteral("page"));
    auto* framelayout = new QVBoxLayout(page);
    framelayout->setObjectName(QStringLiteral("framelayout"));
    framelayout->setContentsMargins(5, 5, 5, 5);
    framelayout->setSpacing(0);
    // Holds the page at the size its contents ask for, so a small window makes the scroll area
    // scroll instead of squeezing the tables.
    framelayout->setSizeConstraint(QLayout::SetFixedSize);

    // A copy with random access, because a variable list has to look ahead at the entries that
    // follow it.
    std::vector<TableEntry*> list;
    for (TableEntry* e : entries)
        list.push_back(e);
    // The index is also moved on inside the variable list branch, which takes the measurement and
    // column entries behind the list with it.
    for (size_t i = 0; i < list.size(); ++i) {
        TableEntry* e = list[i];
        const QString name = QString::fromLatin1(e->Name());
        if (auto* h = dynamic_cast<Heading*>(e)) {
            auto* label = new QLabel(QString::fromStdString(h->GetText()), page);
            label->setObjectName(QStringLiteral("headingTL"));
            label->setFont(boldFont(h->GetSizeOffset()));
            framelayout->addWidget(label);
        } else if (auto* m = dynamic_cast<FreeMeas*>(e)) {
            QFrame* frame = makeBottomFrame(page);
            framelayout->addWidget(frame);
            addHeadingLabel(frame, QString::fromStdString(m->GetHeading()), 0, m->GetSizeOffset());
            addMeasLabel(frame, name, QString::fromStdString(m->GetStatusXvr()), m->GetColPos(),
                         m->GetSizeOffset());
        } else if (dynamic_cast<TableAppl*>(e)) {
            // An application that is not found gives null, and the entry then leaves no trace on
            // the page.
            if (QTreeWidget* view = makeApplList(name, page))
                framelayout->addWidget(view);
        } else if (auto* xl = dynamic_cast<XvrList*>(e)) {
            // Layout kinds not named in the switch are shown as Mvr lists.
            TableKind kind = TableKind::Mvr;
            switch (xl->LayoutId()) {
            case LayoutKind::CvrList:
                kind = TableKind::Cvr;
                break;
            case LayoutKind::DvrList:
                kind = TableKind::Dvr;
                break;
            case LayoutKind::EvrList:
                kind = TableKind::Evr;
                break;
            case LayoutKind::TvrList:
                kind = TableKind::Tvr;
                break;
            case LayoutKind::SampleTvrList:
                kind = TableKind::SampleTvr;
                break;
            default:
                break;
            }
            const auto& names = xl->GetNames();
            // The groups width from the application of the first variable
            // of the first list that has one (tried once per list).
            if (this->groupsSize < 0 && !names.empty()) {
                // This has to happen before the list is made, because makeListView reads the
                // groups width while it sets up the columns. A name that is not found, or a
                // variable without an application, leaves groupsSize negative, so the next list
                // tries again.
                Xvr* first = findXvr(host.system(), QString::fromStdString(names.front()));
                if (BaseAppl* appl = first ? first->GetAppl() : nullptr) {
                    this->groupsSize = appl->TopGroupUsed();
                    colWidths.setGroupsFromUsed(this->groupsSize);
                }
            }
            QTreeWidget* view = makeXvrList(kind, names, page, QString::fromStdString(xl->GetText()));
            if (!view)
                continue;
            auto* box = new QHBoxLayout;
            box->setSpacing(0);
            framelayout->addLayout(box);
            box->addWidget(view, 0, Qt::AlignTop);
            // Header and row height are taken from the finished list, so that the headings and
            // cells of added columns stand level with it.
            const int headerHeight = view->header()->sizeHint().height();
            const int rowHeight = rowHeightOf(view, fm);
            QFrame* bottom = nullptr;
            // Measurement and column entries may come in any mix; the first entry of another type
            // ends the run and is left to the outer loop. Measurements share one frame below the
            // list, made when the first is met, while columns go beside the list in its horizontal
            // box.
            for (; i + 1 < list.size(); ++i) {
                TableEntry* next = list[i + 1];
                if (auto* lm = dynamic_cast<ListMeas*>(next)) {
                    if (!bottom) {
                        bottom = makeBottomFrame(page);
                        framelayout->addWidget(bottom);
                    }
                    const QString heading = QString::fromStdString(lm->GetHeading());
                    if (!heading.isEmpty())
                        addHeadingLabel(bottom, heading, 0, 0);
                    addMeasLabel(bottom, QString::fromLatin1(lm->Name()),
                                 QString::fromStdString(lm->GetStatusXvr()), lm->GetColPos(), 0);
                } else if (auto* cl = dynamic_cast<ColumnList*>(next)) {
                    // The number of configured names is passed, not the number of rows found; it
                    // is the upper limit for the cells in the column.
                    addColumnList(box, *cl, int(names.size()), headerHeight, rowHeight);
                } else {
                    break;
                }
            }
            box->addStretch();
            int listWidth = colWidths.rowWidth(kind) * W;
            // The nominal width counts the groups column with its configured size. The difference
            // to its real width is added, since makeListView may have widened it to fit the
            // header. The index is 7 in a Dvr list and 10 in Mvr and Cvr lists.
            if (kind == TableKind::Mvr || kind == TableKind::Cvr || kind == TableKind::Dvr)
                listWidth += view->columnWidth(kind == TableKind::Dvr ? 7 : 10) - colWidths.groups * W;
            // Several lab-sample columns may have been widened, so the real widths are added up
            // instead of correcting the nominal one.
            if (kind == TableKind::SampleTvr) {
                listWidth = 0;
                for (int k = 0; k < view->columnCount(); ++k)
                    listWidth += view->columnWidth(k);
            }
            // The scroll bars are switched off, so the fixed size must hold the header and all
            // rows. With a header of 20, a frame of 1 and three rows of 18 the height is 20 + 2 +
            // 1 + 54 = 77 pixels.
            view->setFixedSize(listWidth + 2 * view->frameWidth(),
                               headerHeight + 2 * view->frameWidth() + 1 +
                                   view->topLevelItemCount() * rowHeight);
        } else if (auto* s = dynamic_cast<Spacer*>(e)) {
            auto* label = new QLabel(page);
            // A spacer's size counts in steps of 10 pixels: size 3 leaves a gap of 30.
            label->setFixedSize(1, s->GetSize() * 10);
            framelayout->addWidget(label);
        }
        // ListMeas and ColumnList entries not following a list, and any
        // other entries, are passed over.
    }
    // The page was made without a parent; the scroll area takes ownership of it here, after its
    // layout has been filled.
    scroll->setWidget(page);
    page->adjustSize();

    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &TableForm::slotUpdate);
    // Measurement labels and column cells are created without text, so this first pass fills them
    // before any step arrives.
    slotUpdate();
}

TableForm::~TableForm() = default;

// The application font in bold, larger or smaller by sizeOffset. A font defined in pixels reports
// a point size of -1, and the offset then goes to the pixel size. The lower bound of 1 is needed
// because Qt rejects sizes of zero or less: 10 points with an offset of -12 becomes 1.
QFont TableForm::boldFont(int sizeOffset) const
{
    QFont font = QApplication::font();
    font.setWeight(75);
    if (sizeOffset != 0) {
        if (font.pointSize() > 0)
            font.setPointSize(qMax(1, font.pointSize() + sizeOffset));
        else
            font.setPixelSize(qMax(1, font.pixelSize() + sizeOffset));
    }
    return font;
}

// Makes an empty list with the columns of its kind. The column positions are relied on elsewhere:
// makeXvrList and the constructor address the groups column by index, and the widening below
// addresses the time columns by index.
QTreeWidget* TableForm::makeListView(TableKind kind, QWidget* parent, const QString& nameHeader)
{
    auto* view = new FormKit::ListView(parent, "tableLV");
    // Lets eventFilter clear the selection when the list loses the focus.
    view->installEventFilter(this);
    view->setFont(boldFont());
    view->setSortingEnabled(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAllColumnsShowFocus(true);
    // The list's fixed height is computed as row count times the height of the first row, which
    // needs rows of equal height.
    view->setUniformRowHeights(true);

    const QFontMetrics fm(boldFont());
    const TableWidths& c = colWidths;
    const QString value = rightAligned(QStringLiteral("Value"), c.value, fm, W);
    auto limit = [&](const char* text) {
        // All four limit headers get the blanks of "LL".
        const int blanks = rightAligned(QStringLiteral("LL"), c.value, fm, W).size() - 2;
        // Sharing the blanks makes the limit headers start at the same offset within their
        // columns, although their letters differ in width.
        return QString(blanks, QLatin1Char(' ')) + QString::fromLatin1(text);
    };
    // One column to be added; the width is in characters and becomes pixels in the loop below.
    struct Col {
        QString header;
        int width;
        Qt::Alignment align;
    };
    const Qt::Alignment r = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment l = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment ctr = Qt::AlignHCenter | Qt::AlignVCenter;
    std::vector<Col> cols = {{nameHeader, c.name, l}, {QStringLiteral("Desc"), c.text, l},
                             {QStringLiteral("Unit"), c.unit, l}};
    // A last column of width zero, appended to every kind; it adds nothing to the list's width.
    const Col free{QStringLiteral("free col"), 0, l};
    switch (kind) {
    case TableKind::Mvr:
        // Groups must stay at index 10 here and in the Cvr list, because the groups delegate and
        // the width correction look for it there.
        cols.insert(cols.end(), {{QStringLiteral("DS"), c.ds, r}, {QStringLiteral("FS"), c.fs, l},
                                 {value, c.value, r}, {limit("LL"), c.value, r}, {limit("IV"), c.value, r},
                                 {limit("HL"), c.value, r}, {QStringLiteral(" CTRL"), c.ctrl, ctr},
                                 {QStringLiteral("Groups"), c.groups, l}, free});
        break;
    case TableKind::Cvr:
        // Keeps the positions of the Mvr list: SP stands where IV does, and a column without
        // header takes the place of CTRL.
        cols.insert(cols.end(), {{QStringLiteral("DS"), c.ds, r}, {QStringLiteral("FS"), c.fs, l},
                                 {value, c.value, r}, {limit("LL"), c.value, r}, {limit("SP"), c.value, r},
                                 {limit("HL"), c.value, r}, {QString(), 5, l},
                                 {QStringLiteral("Groups"), c.groups, l}, free});
        break;
    case TableKind::Dvr:
        // The blank column is as wide as the three limit columns and the 5-character blank of a
        // Cvr list, so Groups starts at the same horizontal place in both although its index here
        // is 7.
        cols.insert(cols.end(), {{QStringLiteral("DS"), c.ds, r}, {QStringLiteral("FS"), c.fs, l},
                                 {value, c.value, r}, {QString(), 3 * c.value + 5, l},
                                 {QStringLiteral("Groups"), c.groups, l}, free});
        break;
    case TableKind::Evr:
    case TableKind::Tvr:
        cols.insert(cols.end(), {{value, c.value, r}, free});
        break;
    case TableKind::SampleTvr:
        cols.insert(cols.end(), {{value, c.value, r}, {QStringLiteral("ModelValue"), 6, r},
                                 {QStringLiteral("Sampletime"), 6, r}, {QStringLiteral("Recieved"), 6, r},
                                 {QStringLiteral("Low"), 4, r}, {QStringLiteral("High"), 4, r},
                                 {QStringLiteral("MaxDiff"), 4, r}, {QStringLiteral("Frac"), 4, r},
                                 {QStringLiteral("Ramp"), 4, r}, {QStringLiteral("Info"), 6, r}, free});
        break;
    }
    QHeaderView* header = view->header();
    header->setSectionsMovable(false);
    // Header texts start at the left: the blanks above right-align them.
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The lab-sample figures' columns are narrower than their headers and
    // time texts: there they widen to show them whole.
    const int timeWidth = fm.horizontalAdvance(QStringLiteral("28.Sep 23:59")) + 8;
    // Widths are settled per column: the nominal width first, then the wider of that and the
    // header for lab-sample columns from index 4 on. Columns 5 and 6 hold times and must also fit
    // a full date and time. The zero-width column is exempt, or its header would make it visible.
    for (const Col& col : cols) {
        const int k = view->addColumn(col.header);
        view->setColumnClickable(k, false);
        header->setSectionResizeMode(k, QHeaderView::Fixed);
        int width = col.width * W;
        if (kind == TableKind::SampleTvr && k >= 4 && col.width > 0)
            width = qMax(width, qMax(header->sectionSizeHint(k), k == 5 || k == 6 ? timeWidth : 0));
        // A narrow groups column (few groups) still shows its header; the
        // Mvr, Cvr and Dvr lists widen alike.
        if (col.header == QLatin1String("Groups"))
            width = qMax(width, header->sectionSizeHint(k));
        view->setColumnWidth(k, width);
        // The rows' alignment, kept in the header item for the row builder.
        view->headerItem()->setData(k, Qt::UserRole, int(col.align));
    }
    return view;
}

// Makes the list and one row per name that is found with the right kind; other names are skipped.
// The rows are also kept in xvrRowList, through which slotUpdate refreshes them.
QTreeWidget* TableForm::makeXvrList(TableKind kind, const std::vector<std::string>& names, QWidget* parent,
                                    const QString& nameHeader)
{
    QTreeWidget* view = makeListView(kind, parent, nameHeader);
    new TableHeaderTip(view->header(), kind);
    auto* delegate = new GroupsDelegate(view);
    if (kind == TableKind::Mvr || kind == TableKind::Cvr)
        view->setItemDelegateForColumn(10, delegate);
    else if (kind == TableKind::Dvr)
        view->setItemDelegateForColumn(7, delegate);

    // The kind a name must find and the row made for it, by list kind.
    const struct {
        // The kind is checked before the row is made, so a row class never receives a variable of
        // another kind.
        KindWord kind;
        XvrRow* (*make)(FormHost&, Xvr*, QTreeWidget*, bool);
    } rowKinds[] = {{XvrKind::Mvr, makeRow<MvrRow>},     {XvrKind::Cvr, makeRow<CvrRow>},
                    {XvrKind::Dvr, makeRow<DvrRow>},     {XvrKind::Evr, makeRow<EvrRow>},
                    {XvrKind::Tvr, makeRow<TvrRow>},     {Kind::Variable | Kind::SampleTvr, makeRow<SampleTvrRow>}};
    // The list kind is used directly as an index, so the entries above must stay in the order of
    // TableKind's values, and a new kind needs an entry of its own.
    const auto& rowKind = rowKinds[int(kind)];
    bool shade = true;
    for (const std::string& n : names) {
        Xvr* x = findXvrOf(host.system(), n.c_str(), rowKind.kind);
        XvrRow* row = x ? rowKind.make(host, x, view, shade) : nullptr;
        if (!row)
            continue;
        // Flipped only after a row was made, so a skipped name does not break the alternation:
        // with A, a missing B, and C, A gets true and C gets false.
        shade = !shade;
        // The alignment of each column was stored in the header item by makeListView; the rows
        // take it over from there.
        for (int c = 0; c < view->columnCount(); ++c)
            row->setTextAlignment(c, view->headerItem()->data(c, Qt::UserRole).toInt());
        xvrRowList.push_back(row);
    }
    // The cast holds because makeListView creates a FormKit::ListView; the type is needed for the
    // two signals that QTreeWidget does not have.
    auto* lv = static_cast<FormKit::ListView*>(view);
    connect(lv, &FormKit::ListView::contextMenuRequested, this, &TableForm::slotXvrContext);
    connect(lv, &FormKit::ListView::returnPressed, this, &TableForm::slotXvrReturnPressed);
    // The double-click signal carries no position, so the cursor's present place is passed on.
    connect(lv, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { slotXvrDblClicked(item, QCursor::pos(), column); });
    return view;
}

// Shows one application as a list with a single row and no header. Returns null when there is no
// system or no application of that name.
QTreeWidget* TableForm::makeApplList(const QString& name, QWidget* parent)
{
    Appl* sys = host.system();
    auto* appl = sys ? dynamic_cast<BaseAppl*>(sys->FindAppl(name.toLatin1().constData())) : nullptr;
    if (!appl)
        return nullptr;
    auto* view = new FormKit::ListView(parent, "applLV");
    view->installEventFilter(this);
    view->setFont(boldFont());
    view->setSortingEnabled(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const TableWidths& c = colWidths;
    const struct {
        const char* header;
        int width;
    } cols[] = {{"Name", c.name}, {"Text1", c.applText}, {"DS", c.ds}, {"FS", c.fs}};
    for (const auto& col : cols) {
        const int k = view->addColumn(QString::fromLatin1(col.header));
        view->header()->setSectionResizeMode(k, QHeaderView::Fixed);
        view->setColumnWidth(k, col.width * W);
    }
    view->setHeaderHidden(true);
    auto* row = new ApplRow(appl, view);
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    applRowList.push_back(row);
    const QFontMetrics fm(boldFont());
    // Uses the same four widths as the columns above, and the height of one row, since the scroll
    // bars are off.
    view->setFixedSize((c.name + c.applText + c.ds + c.fs) * W + 2 * view->frameWidth(),
                       rowHeightOf(view, fm) + 2 * view->frameWidth());
    connect(view, &FormKit::ListView::contextMenuRequested, this, &TableForm::slotApplContext);
    connect(view, &FormKit::ListView::returnPressed, this, &TableForm::slotApplReturnPressed);
    connect(view, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { slotApplDblClicked(item, QCursor::pos(), column); });
    return view;
}

// ---------------------------------------------- measurement lines, columns

QFrame* TableForm::makeBottomFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("bottomframe"));
    // The labels in this frame are placed by coordinates and not by a layout, so the frame gets no
    // size from them and must be given one.
    frame->setMinimumSize(colWidths.total() * W, H + 2);
    return frame;
}

// Turns a column position into a start and a width in characters, with the column's alignment.
// Positions 0 to 10 are the columns of an Mvr list; a negative position gives start 0 and width 0.
void TableForm::columnGeometry(int pos, double& x, int& width, Qt::Alignment& align) const
{
    const TableWidths& c = colWidths;
    const struct {
        int width;
        Qt::Alignment align;
    } cols[] = {{c.name, Qt::AlignLeft},   {c.text, Qt::AlignLeft},    {c.unit, Qt::AlignLeft},
                {c.ds, Qt::AlignRight},    {c.fs, Qt::AlignLeft},      {c.value, Qt::AlignRight},
                {c.value, Qt::AlignRight}, {c.value, Qt::AlignRight}, {c.value, Qt::AlignRight},
                {c.ctrl, Qt::AlignHCenter}, {c.groups, Qt::AlignLeft}};
    x = 0;
    width = 0;
    align = Qt::AlignLeft;
    if (pos < 0)
        return;
    if (pos >= 11) {
        // Positions from 11 on lie to the right of the table, each as wide as a value and half a
        // character apart. With a value width of 5, position 12 starts at total + 0.5 + 5.5, that
        // is 6 characters past the table. The halves are why x is a double.
        x = c.total() + 0.5 + (pos - 11) * (c.value + 0.5);
        width = c.value;
        align = Qt::AlignRight;
        return;
    }
    for (int p = 0; p < pos; ++p)
        x += cols[p].width;
    width = cols[pos].width;
    align = cols[pos].align;
}

void TableForm::addHeadingLabel(QFrame* frame, const QString& text, int pos, int sizeOffset)
{
    double x;
    int width;
    Qt::Alignment align;
    columnGeometry(pos, x, width, align);
    auto* label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("headingTL"));
    label->setFont(boldFont(sizeOffset));
    // Multiplied before the cut to whole pixels, so half characters count: x = 5.5 with W = 9
    // gives 49, not 45.
    label->move(int(W * x), 0);
    // A heading takes its width from its own text, one W per character, and may run over the
    // columns to its right.
    label->resize(text.size() * W, label->sizeHint().height());
    label->setAlignment(align | Qt::AlignVCenter);
}

void TableForm::addMeasLabel(QFrame* frame, const QString& name, const QString& statusName, int pos,
                             int sizeOffset)
{
    Xvr* xvr = findXvr(host.system(), name);
    // Without the variable no label is made, and nothing is put in the list that slotUpdate walks.
    if (!xvr)
        return;
    double x;
    int width;
    Qt::Alignment align;
    columnGeometry(pos, x, width, align);
    auto* label = new QLabel(frame);
    label->setObjectName(QStringLiteral("meas"));
    label->setFont(boldFont(sizeOffset));
    // The status variable may be null; refresh tests for it. The label itself belongs to the
    // frame.
    measLabelList.push_back({xvr, label, findXvr(host.system(), statusName)});
    label->move(int(W * x), 0);
    label->setAlignment(align | Qt::AlignVCenter);
    label->resize(width * W, label->sizeHint().height());
}

// Adds a column of values beside a list, with a heading as tall as the list's header and cells as
// tall as its rows. The labels need no parent here, because box already belongs to the page's
// layout, which adopts them.
void TableForm::addColumnList(QBoxLayout* box, const ColumnList& entry, int configured, int headerHeight,
                              int rowHeight)
{
    box->addSpacing(W / 2);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    box->addLayout(column);
    auto* heading = new QLabel(QString::fromStdString(entry.GetHeading()));
    heading->setObjectName(QStringLiteral("columnHeadingTL"));
    heading->setFont(boldFont());
    heading->setFrameStyle(QFrame::Box | QFrame::Plain);
    heading->setMargin(1);
    heading->setFixedSize(colWidths.value * W, headerHeight);
    if (!entry.GetTooltip().empty())
        heading->setToolTip(QString::fromStdString(entry.GetTooltip()));
    column->addWidget(heading);
    const auto& names = entry.GetXvrs();
    const auto& statusNames = entry.GetStatusXvrs();
    // Stops at the shorter of the column's own names and the list's configured names.
    for (int k = 0; k < int(names.size()) && k < configured; ++k) {
        auto* cell = new QLabel;
        cell->setObjectName(QStringLiteral("columnCellTL"));
        cell->setFont(boldFont());
        cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell->setMargin(1);
        cell->setAutoFillBackground(true);
        QPalette palette = cell->palette();
        palette.setColor(QPalette::Window, k % 2 == 0 ? QColor(Qt::white) : tableCellGrey);
        cell->setPalette(palette);
        // Lined up with the list's rows.
        cell->setFixedSize(colWidths.value * W, rowHeight);
        column->addWidget(cell);
        // The cell is in place before the variable is looked up, so an unknown name leaves a blank
        // cell and the cells below it keep their height on the page.
        if (Xvr* xvr = findXvr(host.system(), QString::fromStdString(names[k]))) {
            // The status names may be fewer than the variables; cells beyond their end get no
            // limits and keep their colour.
            Xvr* status =
                k < int(statusNames.size()) ? findXvr(host.system(), QString::fromStdString(statusNames[k])) : nullptr;
            measLabelList.push_back({xvr, cell, status});
        }
    }
    column->addStretch();
}

// ------------------------------------------------------------- refresh

void TableForm::slotUpdate()
{
    // Rows and labels are refreshed in place, so selection and scroll position survive a step.
    for (ApplRow* row : applRowList)
        row->refresh();
    for (XvrRow* row : xvrRowList)
        row->refresh();
    for (MeasLabel& m : measLabelList)
        m.refresh();
    // Only an open change dialog hears the live value.
    if (selXvr && changeDialog)
        emit measChanged(TableText::fixed(selXvr->Meas.Now().value, selXvr->GetNfix()));
}

void TableForm::slotUserChanged(KorvanGui::UserLevel level)
{
    userLevel = level;
    // For variables this is only the starting state: slotXvrContext decides again for the chosen
    // row before the menu opens.
    applChange->setEnabled(mayChange());
    xvrChange->setEnabled(mayChange());
}

bool TableForm::mayChange() const
{
    return userLevel == KorvanGui::Operator || userLevel == KorvanGui::Root;
}

// ------------------------------------------------- selection and menus

void TableForm::popup(QMenu* menu)
{
    // QMenu::popup returns at once, before an action is picked. That is why the chosen row is held
    // in members and not passed along.
    menu->popup(popupPos);
}

// Keeps row and variable in step: an item that is null or not an XvrRow clears both.
void TableForm::selectXvr(QTreeWidgetItem* item)
{
    selXvrRow = dynamic_cast<XvrRow*>(item);
    selXvr = selXvrRow ? selXvrRow->xvr() : nullptr;
}

namespace {

// Whether the row's kind has a change dialog.
bool hasChangeDialog(XvrRow* row)
{
    switch (row->type()) {
    case XvrRow::MvrType:
    case XvrRow::CvrType:
    case XvrRow::DvrType:
        return true;
    case XvrRow::EvrType:
        // The row type guarantees that the variable is an Evr, which makes the unchecked cast
        // valid.
        return static_cast<Evr*>(row->xvr())->IsUserInput();
    default:
        return false;
    }
}

} // namespace

// Also serves the Return key and double clicks by users who may not change anything. An item that
// is no variable row clears the selection and opens no menu.
void TableForm::slotXvrContext(QTreeWidgetItem* row, const QPoint& pos, int)
{
    selectXvr(row);
    if (!selXvrRow)
        return;
    // The action is shared by the variable lists of the form, so it is set anew for the chosen row
    // each time: both the user's level and the row's kind must allow a change.
    xvrChange->setEnabled(mayChange() && hasChangeDialog(selXvrRow));
    popupPos = pos - QPoint(5, 0);
    popup(xvrPopup);
}

void TableForm::slotXvrReturnPressed(QTreeWidgetItem* row)
{
    if (!row)
        return;
    QTreeWidget* view = row->treeWidget();
    // visualItemRect counts from the viewport, which starts below the header, while the mapping
    // starts at the list's own corner; the added 40 pixels bring the menu down towards the row.
    // The -1 means that no column was hit.
    slotXvrContext(row, view->mapToGlobal(QPoint(10, view->visualItemRect(row).y() + 40)), -1);
}

void TableForm::slotXvrDblClicked(QTreeWidgetItem* row, const QPoint& pos, int column)
{
    if (!dynamic_cast<XvrRow*>(row))
        return;
    // A user without the right to change gets the menu, where Details can still be chosen.
    if (!mayChange()) {
        slotXvrContext(row, pos, column);
        return;
    }
    selectXvr(row);
    if (!hasChangeDialog(selXvrRow)) {
        // Trend and lab-sample rows, and estimates without an operator's
        // value, have no change dialog: their detail view opens.
        slotXvrExpand();
        return;
    }
    popupPos = pos - QPoint(10, 10);
    slotXvrChange();
}

// Runs the change dialog for the selected variable, from the menu or a double click, at popupPos.
// The selection is used up afterwards, so a second call without a new choice does nothing.
void TableForm::slotXvrChange()
{
    if (!selXvr)
        return;
    if (std::unique_ptr<XvrChangeDialog> dialog = XvrChangeDialog::forVariable(host, selXvr, this)) {
        dialog->move(popupPos);
        connect(this, SIGNAL(measChanged(QString)), dialog.get(), SLOT(slotMeasChanged(QString)));
        // Steps go on while the dialog runs, and slotUpdate sends the live value as long as this
        // pointer is set. It is cleared as soon as the dialog returns.
        changeDialog = dialog.get();
        const bool accepted = dialog->execChange() == QDialog::Accepted;
        changeDialog = nullptr;
        // After a configuration reload the row's variable may be gone.
        if (accepted && dialog->isCurrent() && selXvrRow)
            selXvrRow->refresh();
    }
    selXvr = nullptr;
    selXvrRow = nullptr;
}

void TableForm::slotXvrExpand()
{
    if (!selXvr)
        return;
    // The name is copied into the signal before the selection is cleared below.
    emit expandDialog(QString::fromLatin1(selXvr->Name()), KorvanGui::DtXvr);
    selXvr = nullptr;
    selXvrRow = nullptr;
}

// Items that are not application rows are ignored and leave the earlier selection untouched,
// unlike in slotXvrContext.
void TableForm::slotApplContext(QTreeWidgetItem* row, const QPoint& pos, int)
{
    auto* applRow = dynamic_cast<ApplRow*>(row);
    if (!applRow)
        return;
    selApplRow = applRow;
    selAppl = applRow->appl();
    popupPos = pos - QPoint(5, 0);
    popup(applPopup);
}

void TableForm::slotApplReturnPressed(QTreeWidgetItem* row)
{
    if (!row)
        return;
    QTreeWidget* view = row->treeWidget();
    // The header of this list is hidden, so its rows start at the top and a smaller offset than in
    // the variable lists is enough.
    slotApplContext(row, view->mapToGlobal(QPoint(10, view->visualItemRect(row).y() + 20)), -1);
}

void TableForm::slotApplDblClicked(QTreeWidgetItem* row, const QPoint& pos, int column)
{
    auto* applRow = dynamic_cast<ApplRow*>(row);
    if (!applRow)
        return;
    if (!mayChange()) {
        slotApplContext(row, pos, column);
        return;
    }
    // The selection is stored here directly because slotApplChange reads it and the menu, which
    // would set it, is bypassed.
    selApplRow = applRow;
    selAppl = applRow->appl();
    popupPos = pos - QPoint(10, 10);
    slotApplChange();
}

// Runs a dialog and reports true only when it was accepted and no configuration was loaded
// meanwhile. With generation 3 before and 4 after, the answer is false even if the user pressed
// OK. Callers must not touch their rows or applications when it returns false.
bool TableForm::runModal(QDialog& dialog)
{
    FormHost& window = host; // the form may go while the dialog runs
    const int generation = window.loadGeneration();
    const bool accepted = window.execModal(dialog) == QDialog::Accepted;
    // A configuration loaded meanwhile took the objects this form shows.
    return accepted && generation == window.loadGeneration();
}

void TableForm::slotApplChange()
{
    if (!selAppl || !selApplRow)
        return;
    StateDialog dialog(selApplRow->desMode(), userLevel, this);
    dialog.setWindowTitle(QString::fromLatin1(selAppl->Name()));
    // The title must be set before the fit, which takes the name's width into account, and the
    // size is frozen only after it.
    FormKit::fitToTexts(&dialog); // as wide as the application's name needs
    dialog.move(popupPos);
    dialog.setFixedSize(dialog.size());
    if (runModal(dialog)) {
        // The row is refreshed at once, so the new mode shows without waiting for the next step.
        selApplRow->setDesMode(dialog.state());
        selApplRow->refresh();
    }
}

void TableForm::slotApplExpand()
{
    if (selAppl)
        emit expandDialog(QString::fromLatin1(selAppl->Name()), KorvanGui::DtAppl);
}

bool TableForm::eventFilter(QObject* watched, QEvent* event)
{
    // Clears the highlight in a list that loses the focus. The menu actions are not affected, as
    // they use the stored selection. The event is not consumed but goes on to the base class.
    if (event->type() == QEvent::FocusOut)
        if (auto* view = qobject_cast<QTreeWidget*>(watched))
            view->clearSelection();
    return QWidget::eventFilter(watched, event);
}
