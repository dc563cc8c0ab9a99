/*
 * Shows one application as a strip: the mode text comes from its desired mode and status, and two
 * rows of eight lamps are worked out from its variable lists and group bits. The constructor
 * builds the menu or tool bar for its mode and ends with the first slotUpdate, which later calls
 * repeat. The load generation taken at construction guards the application pointer: refreshing and
 * changing the mode do nothing once the host's count differs. The state dialog and the way back to
 * the group can outlive or destroy the form, so both work through guarded pointers.
 */
#include "applplotform.h"

#include "baseappl.h"
#include "formfit.h"
#include "formkit.h"
#include "formwidgets.h"
#include "formsupport.h"
#include "guicolors.h"
#include "statedialog.h"
#include "xvr.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

// A small pencil, drawn diagonally from the lower left.
QPixmap changeIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x92, 0x92, 0x92));
    // The grey core runs from (2,9) to (9,2); the next loop lays a black edge on either side of
    // it.
    for (int i = 2; i < 10; ++i)
        p.drawPoint(i, 11 - i);
    p.setPen(Qt::black);
    for (int i = 2; i < 10; ++i) {
        p.drawPoint(i + 1, 11 - i);
        p.drawPoint(i, 10 - i);
    }
    p.drawPoint(1, 10);
    // Must come after the black edges: the last pass of the loop has already set (9,1) black, and
    // this turns it white.
    p.setPen(Qt::white);
    p.drawPoint(9, 1);
    return pixmap;
}

// An outlined arrow pointing up.
QPixmap groupPlotIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QPoint arrow[] = {{16, 3}, {28, 15}, {21, 15}, {21, 28}, {11, 28}, {11, 15}, {4, 15}};
    p.drawPolygon(arrow, 7);
    return pixmap;
}

// Words is indexed by the desired mode 0 to 3, Suffixes by the status plus one, since the status
// starts at -1.
const char* const Words[] = {"Off", "Trk", "Adv", "Act"};
const char* const Suffixes[] = {"/ERR", "/OFF", "/TRK", "/ADV", "/ACT"};

} // namespace

ApplPlotForm::ApplPlotForm(FormHost& host, BaseAppl* appl, int mode, QWidget* parent, const char* name)
    : applPlotFormBase(parent, name), host(host), appl(appl), mode(mode)
{
    generation = host.loadGeneration();
    // The index is the Lamp value, Black 0 to Red 4. NoLamp is -1 and has no pixmap, so it must
    // never be used as an index here.
    for (int i = 0; i < 5; ++i) {
        lamps[i] = QPixmap(8, 8);
        lamps[i].fill(lampColor(Lamp(i)));
    }
    for (int c = 0; c < 8; ++c)
        groupTable->setColumnWidth(c, 15);

    nameLabel->setText(QStringLiteral("Application:") + applName());
    nameLabel->setToolTip(appl ? QString::fromLatin1(appl->GetText1()) : QString());
    changeButton->setIcon(changeIcon());
    changeButton->setText(QString());

    popupMenu = new QMenu(this);
    if (mode == 1) {
        // The parts hand their focus to the form, so the strip takes it as one unit and
        // eventFilter sees the focus and key events in one place.
        for (QWidget* w : std::initializer_list<QWidget*>{nameLabel, stateLabel, changeButton, plotFrame,
                                                          groupTableFrame, groupTable,
                                                          groupTable->horizontalHeader(),
                                                          groupTable->verticalHeader()})
            w->setFocusProxy(this);
        setFocusPolicy(Qt::StrongFocus);
        installEventFilter(this);
        FormKit::setFrame(plotFrame, FormKit::FrameShape::TabWidgetPanel, QFrame::Raised);

        QAction* expand = popupMenu->addAction(tr("Details"), this, &ApplPlotForm::slotExpandAppl);
        expand->setObjectName(QStringLiteral("expand"));
        expand->setStatusTip(tr("Show details"));
        changeAct = popupMenu->addAction(QIcon(changeIcon()), tr("Change..."), this,
                                         &ApplPlotForm::slotChangeClicked);
        changeAct->setObjectName(QStringLiteral("change"));
        changeAct->setStatusTip(tr("Change status"));
        popupMenu->addSeparator();
        QAction* remove = popupMenu->addAction(tr("Remove"), this, &ApplPlotForm::slotRemoveFromGroup);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setStatusTip(tr("Remove from plot group"));
    } else {
        QAction* back = new QAction(QIcon(groupPlotIcon()), tr("Group plot"), this);
        back->setObjectName(QStringLiteral("backaction"));
        back->setStatusTip(tr("Up to group plot"));
        back->setToolTip(tr("Up to group plot"));
        connect(back, &QAction::triggered, this, &ApplPlotForm::slotShowGroup);
        popupMenu->addAction(back);
        tools = host.addFormToolBar(tr("Application tools"));
        tools->setObjectName(QStringLiteral("appl operations"));
        tools->addAction(back);
    }
    // Fills the strip at once; the argument is not used.
    slotUpdate(-1);
}

ApplPlotForm::~ApplPlotForm()
{
    // The tool bar was handed to the main window, so it is removed here explicitly. The pointer is
    // null in mode 1 and after slotShowGroup, and deleting null does nothing.
    delete tools.data();
}

QString ApplPlotForm::applName() const
{
    return appl ? QString::fromLatin1(NameOf(appl)) : QString();
}

// Desired mode 3 with status 1 takes Words[3] and Suffixes[2], giving "Act/TRK". A desired mode
// outside 0 to 3 gives "Status" before the suffix, as in "Status/OFF" for status 0.
QString ApplPlotForm::modeText(int desMode, int status)
{
    if (status < -1 || status > 3)
        return QStringLiteral("STATE");
    const QString word = desMode >= 0 && desMode <= 3 ? QLatin1String(Words[desMode]) : QStringLiteral("Status");
    return word + QLatin1String(Suffixes[status + 1]);
}

QColor ApplPlotForm::lampColor(Lamp lamp)
{
    switch (lamp) {
    case Blue: return QColor(0, 0, 255);
    case Green: return guiGreen;
    case Yellow: return guiYellow;
    case Red: return QColor(255, 0, 0);
    default: return QColor(0, 0, 0);
    }
}

ApplPlotForm::Lamp ApplPlotForm::lampAt(int row, int column) const
{
    const QTableWidgetItem* item = groupTable->item(row, column);
    return item ? Lamp(item->data(Qt::UserRole).toInt()) : NoLamp;
}

void ApplPlotForm::setLamp(int row, int column, Lamp lamp)
{
    QTableWidgetItem* item = groupTable->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        groupTable->setItem(row, column, item);
    }
    // The lamp value is kept in UserRole beside the picture, because lampAt reads it back from
    // there.
    item->setData(Qt::UserRole, int(lamp));
    item->setText(QString());
    // The table is disabled (it only shows); the lamps keep their colours.
    QIcon icon;
    if (lamp != NoLamp) {
        icon.addPixmap(lamps[lamp], QIcon::Normal);
        icon.addPixmap(lamps[lamp], QIcon::Disabled);
    }
    item->setData(Qt::DecorationRole, lamp == NoLamp ? QVariant() : QVariant(icon));
}

void ApplPlotForm::showMode()
{
    stateLabel->setText(appl ? modeText(appl->GetDesMode(), appl->GetStatus()) : QString());
}

void ApplPlotForm::slotUpdate(int)
{
    if (!appl || host.loadGeneration() != generation)
        return;
    showMode();

    // A group's desired state is reached while every critical member is in
    // the mode the group needs: a Dvr at least TRACKING, an Mvr or Cvr
    // ACTIVE. One failed critical member fails the group.
    unsigned reached = 0xff;
    unsigned failed = 0;
    for (node* list : {appl->Dvrs, appl->Mvrs, appl->Cvrs}) {
        if (!list)
            continue;
        const bool dvr = list == appl->Dvrs;
        for (node* n = list->First(); n; n = n->Next()) {
            auto* var = dynamic_cast<Xvr*>(n);
            if (!var)
                continue;
            // The bits set in both masks, cut to the eight groups shown: mask 0x05 with type 0x04
            // gives 0x04, so this variable affects column 2 only.
            const unsigned critical = var->GetGrpMask() & var->GetGrpType() & 0xff;
            if (!critical)
                continue;
            if (var->GetMode() < (dvr ? XvrMode::TRACKING : XvrMode::ACTIVE))
                reached &= ~critical;
            if (var->GetStatus() < 0)
                failed |= critical;
        }
    }
    const int status = appl->GetStatus();
    for (int b = 0; b < 8; ++b) {
        const unsigned bit = 1u << b;
        // An unused group is blanked in both rows, which also wipes lamps left from an earlier
        // refresh.
        if (!(unsigned(appl->GroupUsed) & bit)) {
            setLamp(0, b, NoLamp);
            setLamp(1, b, NoLamp);
            continue;
        }
        setLamp(0, b, reached & bit ? Green : Black);
        // The order decides the colour: a failed critical member gives red whatever the status,
        // then status 1 gives blue for every used group. Otherwise the group's own bit counts:
        // with status 2 and GroupStatus 0x02, column 1 is yellow and column 0 stays black. Status
        // 0 leaves black even when the bit is set.
        Lamp final = Black;
        if (failed & bit)
            final = Red;
        else if (status == 1)
            final = Blue;
        else if (status != 0 && (unsigned(appl->GroupStatus) & bit))
            final = status == 2 ? Yellow : Green;
        setLamp(1, b, final);
    }
}

void ApplPlotForm::slotUserChanged(KorvanGui::UserLevel level)
{
    // Change actions at Operator and Root only.
    const bool on = level == KorvanGui::Operator || level == KorvanGui::Root;
    changeButton->setEnabled(on);
    // Null in mode 0, where the menu has no change entry.
    if (changeAct)
        changeAct->setEnabled(on);
}

void ApplPlotForm::slotRemoveFromGroup()
{
    host.requestRemoval(applName(), KorvanGui::DtAppl);
}

void ApplPlotForm::slotExpandAppl()
{
    emit expandDialog(applName(), KorvanGui::DtAppl);
}

void ApplPlotForm::slotShowGroup()
{
    // Runs from the tool bar's own signal, and the main window deletes the
    // detail view holding this strip: the tool bar and the menu go once
    // control is back in the event loop, and nothing of this form is
    // touched after the main window's call.
    if (tools)
        tools->deleteLater();
    if (popupMenu)
        popupMenu->deleteLater();
    // deleteLater leaves the objects alive for now, so the pointers are cleared by hand. Otherwise
    // the destructor would delete the tool bar while its signal is still running.
    tools = nullptr;
    popupMenu = nullptr;
    host.showCurrentGroup();
}

void ApplPlotForm::slotChangeClicked()
{
    if (!appl || host.loadGeneration() != generation)
        return;
    const int level = host.currentUserLevel();
    // The dialog is a child of the form and goes with it, so both are watched while the modal loop
    // runs.
    QPointer<ApplPlotForm> self(this);
    QPointer<StateDialog> dialog = new StateDialog(appl->GetDesMode(), level, this);
    dialog->setWindowTitle(applName());
    FormKit::fitToTexts(dialog); // as wide as the application's name needs
    dialog->move(groupTableFrame->mapToGlobal(QPoint(2, 2)));
    dialog->setFixedSize(dialog->size());
    FormHost& window = host; // the form may go while the dialog runs
    const int result = window.execModal(*dialog);
    // The application is the one shown only while no reload came between.
    const bool current = self && dialog && window.loadGeneration() == generation;
    if (result == QDialog::Accepted && current) {
        appl->SetDesMode(dialog->state());
        // Only the text is renewed here; the lamps wait for the next slotUpdate.
        showMode();
    }
    delete dialog.data();
}

// The form filters its own events, installed in mode 1 only. Returning true ends the handling, so
// the form's normal focus and key handlers do not run for these events.
bool ApplPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && mode == 1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            FormKit::setFrame(plotFrame, FormKit::FrameShape::TabWidgetPanel, QFrame::Sunken);
            return true;
        case QEvent::FocusOut:
            FormKit::setFrame(plotFrame, FormKit::FrameShape::TabWidgetPanel, QFrame::Raised);
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Posted, so the menu opens after this key press is finished; the event queue owns
                // the event. The reason Other makes contextMenuEvent place the menu at the lamp
                // table instead of the pointer.
                QApplication::postEvent(this, new QContextMenuEvent(QContextMenuEvent::Other, QPoint(0, 0)));
                return true;
            }
            return false;
        }
        default: break;
        }
    }
    return applPlotFormBase::eventFilter(watched, event);
}

void ApplPlotForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (mode == 1)
        slotExpandAppl();
    else
        applPlotFormBase::mouseDoubleClickEvent(event);
}

void ApplPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    // In mode 0, or once the menu is gone, the event is left to the parent widget.
    if (mode != 1 || !popupMenu) {
        event->ignore();
        return;
    }
    event->accept();
    // A right click at (300,200) opens the menu at (295,200); a keyboard request opens it 2 pixels
    // inside the table frame's corner.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos() - QPoint(5, 0)
                          : groupTableFrame->mapToGlobal(QPoint(2, 2));
    // The menu runs its own event loop while the engine steps.
    FormSupport::execMenu(host, popupMenu, at);
}
