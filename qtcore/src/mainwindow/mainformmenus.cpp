// The main window's menus: the menu entries and the engine's registration
// calls, the fixed "&System", "&DisplayGroup" and "&Tools" menus, and the
// object menus built from the configuration (one per application and one
// per process simulator with units that have properties).
#include "mainform.h"

#include "appl.h"
#include "baseappl.h"
#include "globals.h"
#include "guicolors.h"
#include "logfile.h"
#include "node.h"
#include "systems.h"
#include "vsimmodl.h"
#include "xvr.h"

#include <QAction>
#include <QActionGroup>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

// Kind words the object menus test (node::IsKind).
constexpr KindWord MpcAppl = 0x300101;
constexpr KindWord ModelMatrix = 0x500100; // ExprModl
// Each bit of SubrModel is also set in CalcModel (0x500212 & 0x500200 gives 0x500200), so
// buildModelMenus tests for CalcModel before it tests for SubrModel. Keep that order when adding a
// kind.
constexpr KindWord CalcModel = 0x500212;   // CalcModl
constexpr KindWord SubrModel = 0x500200;   // the SubrModl family
constexpr KindWord Simulator = 0x400220;   // VsimProc
// An object that offers generic properties.
constexpr KindWord GenericBit = 0x400;

// Writes a line to the log, opening it when no engine call has it open.
void LogLine(const QString& line)
{
    // The log takes Latin-1 bytes. Names read through ObjName survive the way there and back,
    // while characters outside Latin-1 would be lost.
    LogLineAnyTime(line.toLatin1().toStdString());
}

QString ObjName(node* obj)
{
    // Engine names are Latin-1.
    return QString::fromLatin1(obj->Name());
}

// Searches depth first. A submenu is matched by the id on its own menu action before its items are
// searched, so one call finds both plain items and popups. Returns null when no entry has the id.
QAction* FindIn(const QList<QAction*>& actions, int id)
{
    for (QAction* a : actions) {
        // An action without data would read as 0 through toInt, so isValid keeps such entries (the
        // "MultiXvrPlot" item, for example) from matching an id of 0.
        if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id)
            return a;
        if (QMenu* sub = a->menu())
            if (QAction* found = FindIn(sub->actions(), id))
                return found;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Entries and registration

QMenu* MainForm::newPopup(const QString& title, QWidget* parent)
{
    // The id goes on the popup's menu action, since that is the object findMenuItem meets when it
    // walks the menus. The popup belongs to its parent but is not yet shown anywhere: the caller
    // still has to add it to a menu or to the bar.
    auto* menu = new QMenu(title, parent);
    menu->menuAction()->setData(newMenuId());
    return menu;
}

// One new id ties three things together: the action's data, the MenuEntry record and the call to
// slotMenuActivated. With a null "before" the item is appended at the end of the menu.
QAction* MainForm::addEntryItem(QMenu* menu, const QString& title, int kind, const QString& name,
                                const QString& text, QAction* before)
{
    auto* item = new QAction(title, menu);
    const int id = newMenuId();
    item->setData(id);
    menu->insertAction(before, item);
    MenuEntry entry;
    entry.kind = kind;
    entry.names << name;
    entry.id = id;
    entry.text = text;
    menuEntries.push_back(entry);
    // The connection captures the id and not the address of the entry, so it does not depend on
    // where menuEntries keeps its records as more are added.
    connect(item, &QAction::triggered, this, [this, id] { slotMenuActivated(id); });
    return item;
}

// The result points into menuEntries, so use it at once and do not hold it across a call that adds
// entries. Null means that no entry was recorded under the id.
const MainForm::MenuEntry* MainForm::findMenuEntry(int id) const
{
    for (const MenuEntry& e : menuEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The search starts at the menu bar, so a popup that has not been attached yet, directly or
// through its parents, is not found. Attach a menu before anything registers items under its id.
QAction* MainForm::findMenuItem(int id) const
{
    return FindIn(menuBar()->actions(), id);
}

// A parent id of 0, an unknown one, or one of an item without a submenu puts the new menu on the
// menu bar. The id returned can be passed as parentId to later registration calls.
int MainForm::addMenu(const char* name, int parentId)
{
    const QString title = QString::fromLatin1(name ? name : "");
    QAction* parent = parentId != 0 ? findMenuItem(parentId) : nullptr;
    QMenu* menu = nullptr;
    if (parent && parent->menu()) {
        menu = newPopup(title, parent->menu());
        parent->menu()->addMenu(menu);
    } else {
        menu = newPopup(title, this);
        menuBar()->addMenu(menu);
    }
    const int id = menu->menuAction()->data().toInt();
    // The menu itself also gets an entry, under the id its action carries, so findMenuEntry knows
    // it by its title. addSubMenu records no such entry.
    MenuEntry entry;
    entry.names << title;
    entry.id = id;
    menuEntries.push_back(entry);
    return id;
}

// Unlike addMenu this does not fall back to the menu bar: without a parent that has a submenu
// nothing is made and 0 is returned. The last argument is ignored.
int MainForm::addSubMenu(int parentId, const QString& name, int)
{
    QAction* parent = parentId != 0 ? findMenuItem(parentId) : nullptr;
    if (!parent || !parent->menu())
        return 0;
    QMenu* menu = newPopup(name, parent->menu());
    parent->menu()->addMenu(menu);
    return menu->menuAction()->data().toInt();
}

bool MainForm::addMenuItem(int parentId, const QString& name, int kind)
{
    QMenu* parent = nullptr;
    // Message box items go to the "Messages" menu whatever parentId says, so that menu has to
    // exist before the engine registers them.
    if (kind == MessageBoxDialogKind) {
        parent = messagesMenu;
    } else if (parentId != 0) {
        if (QAction* item = findMenuItem(parentId))
            parent = item->menu();
    }
    // Reached with null when the parent id is 0 or unknown, when the item found has no submenu, or
    // when there is no "Messages" menu. No entry is recorded then.
    if (!parent)
        return false;
    addEntryItem(parent, name, kind, name);
    return true;
}

// The form for callers with plain C strings: null text counts as empty, and success is reported as
// 1 or 0.
int MainForm::addMenuItem(int parentId, const char* text, int kind)
{
    return addMenuItem(parentId, QString::fromLatin1(text ? text : ""), kind) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Fixed menus

void MainForm::buildSystemMenu()
{
    delete systemMenu; // its submenu and items with it
    systemMenu = newPopup(tr("&System"), this);
    systemMenu->setObjectName(QStringLiteral("systemMenu"));
    menuBar()->addMenu(systemMenu);
    Appl* sys = system();
    addEntryItem(systemMenu, tr("SystemInfo"), KorvanGui::DtSystem, sys ? ObjName(sys) : QString());
    // Set and attached before RegisterMessageMenus runs, because addMenuItem puts message box
    // items into messagesMenu. The former one was a child of the deleted system menu, so the
    // pointer must be renewed here.
    messagesMenu = newPopup(tr("Messages"), systemMenu);
    systemMenu->addMenu(messagesMenu);
    if (sys) {
        CurSystemScope current(sys);
        sys->RegisterMessageMenus();
    }
    buildSystemChoice();
}

namespace {

// The system of a table entry. While a system is being created its root is
// only in the record of the running call: the entry gets it afterwards.
Appl* SystemOfEntry(const SystemSlot& entry)
{
    if (!entry.cnfgName)
        return nullptr;
    if (entry.root)
        return entry.root;
    return CurSlot && CurSlot->cnfgName == entry.cnfgName ? CurSlot->root : nullptr;
}

} // namespace

// Counts the table entries that have a root, including the one still being created.
// buildSystemChoice offers a choice from two on.
int MainForm::systemCount()
{
    int n = 0;
    for (const SystemSlot& entry : Systems)
        if (SystemOfEntry(entry))
            ++n;
    return n;
}

QString MainForm::systemName(const Appl* sys)
{
    return QString::fromLatin1(sys && sys->RawName() ? sys->RawName() : "");
}

void MainForm::buildSystemChoice()
{
    // The list holds guarded pointers. Items that went with an old system menu read as null here,
    // and deleting null does nothing, so this works after a rebuild of the menu as well as on its
    // own.
    for (const QPointer<QObject>& made : systemChoice)
        delete made.data();
    systemChoice.clear();
    // Tested after the old items are gone, so that going from two systems to one also removes the
    // choice.
    if (!systemMenu || systemCount() < 2)
        return;
    // With several systems in the process: one item per system, the one
    // shown checked; choosing one shows its menus, groups and title.
    systemChoice.emplace_back(systemMenu->addSeparator());
    auto* choice = new QActionGroup(systemMenu);
    choice->setExclusive(true);
    systemChoice.emplace_back(choice);
    const Appl* shown = system();
    for (const SystemSlot& entry : Systems) {
        // Guarded, because the item's connection outlives this loop and the system may be deleted
        // before the item is chosen.
        QPointer<Appl> sys = SystemOfEntry(entry);
        if (!sys)
            continue;
        QAction* item = systemMenu->addAction(systemName(sys));
        item->setObjectName(QStringLiteral("systemChoice"));
        item->setCheckable(true);
        // setChecked does not emit triggered, so marking the system shown does not start a switch.
        item->setChecked(sys == shown);
        choice->addAction(item);
        // Later: the choice rebuilds the menu bar this item is in.
        connect(item, &QAction::triggered, this, [this, sys] {
            QTimer::singleShot(0, this, [this, sys] {
                // Tested when the timer fires, not at the click: the system may have gone in
                // between, and nothing is rebuilt while a modal dialog is open.
                if (sys && modalDepth == 0)
                    showSystem(sys);
            });
        });
        systemChoice.emplace_back(item);
    }
}

void MainForm::buildGroupMenu()
{
    // groupMenu has to be set before the groups are appended, since appendGroup adds a checkable
    // item to it for each group. The groups therefore stand below the "Group" submenu and its
    // separator.
    groupMenu = newPopup(tr("&DisplayGroup"), this);
    groupMenu->setObjectName(QStringLiteral("groupMenu"));
    groupSubMenu = newPopup(tr("Group"), groupMenu);
    const struct {
        const char* menuText;
        const char* text;
        const char* name;
        void (MainForm::*slot)();
    } actions[] = {
        {"Clear group", "Clear display group", "clearaction", &MainForm::slotClearDisplayGroup},
        {"Settings...", "Group settings...", "settings", &MainForm::slotDisplayGroupSettings},
        {"Grid...", "Create grid...", "grid", &MainForm::slotGridDisplayGroup},
    };
    for (const auto& a : actions) {
        QAction* action = groupSubMenu->addAction(tr(a.menuText), this, a.slot);
        action->setObjectName(QLatin1String(a.name));
        action->setToolTip(tr(a.text));
    }
    groupMenu->addMenu(groupSubMenu);
    groupMenu->addSeparator();
    menuBar()->addMenu(groupMenu);

    // One group per "Grps=" name; bit i of "GrpLock=" locks the i-th.
    Appl* sys = system();
    if (!sys)
        return;
    const int hist = remoteHistSize();
    for (int i = 0; i < sys->GetNgrps(); ++i) {
        GuiGroup* group = appendGroup(QString::fromLatin1(sys->Grps[size_t(i)].c_str()));
        // A "GrpLock=" of 5 (binary 101) locks the first and the third group. The limit on i keeps
        // the shift within the bits of an int; groups from index 31 on start unlocked.
        group->setLocked(i < 31 && (sys->GetGrpLock() >> i) & 1);
        // This is -1 without a remote link. buildGroups replaces it for a group whose display
        // object has a history length of its own.
        group->setHistLength(hist);
    }
}

void MainForm::buildToolsMenu()
{
    toolsMenu = newPopup(tr("&Tools"), this);
    toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    toolsMenu->addAction(tr("MultiXvrPlot"), this, &MainForm::slotAddMultiXvrPlot);
    menuBar()->addMenu(toolsMenu);
}

// ---------------------------------------------------------------------------
// Application menus

void MainForm::buildApplMenus()
{
    Appl* sys = system();
    if (!sys)
        return;
    for (node* a = sys->appls->First(); a; a = a->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(a);
        if (!appl)
            continue;
        QMenu* menu = newPopup(ObjName(appl), this);
        // Read anew for each application, and the menu goes in before the last one. With "System,
        // Tools" on the bar, applications A and B give "System, A, B, Tools": they keep their
        // order and the last menu stays last.
        const QList<QAction*> bar = menuBar()->actions();
        menuBar()->insertMenu(bar.isEmpty() ? nullptr : bar.last(), menu);
        addEntryItem(menu, tr("ApplicationInfo"), KorvanGui::DtAppl, ObjName(appl));
        if (appl->IsKind(MpcAppl))
            addEntryItem(menu, tr("Control Priority table"), KorvanGui::DtPriorityTable, ObjName(appl));
        buildXvrMenus(menu, appl);
        buildModelMenus(menu, appl);
    }
}

// The variable's submenu number counts from 1, and 0 means the kind's own menu. With three titles,
// 2 selects titleMenus[1], while 5 is logged and the item still lands in the kind menu, so no
// variable is lost.
void MainForm::placeXvr(node* var, QMenu* kindMenu, const std::vector<QMenu*>& titleMenus)
{
    auto* xvr = dynamic_cast<Xvr*>(var);
    const int e = xvr ? xvr->GetXvrMnu() : 0;
    const int n = int(titleMenus.size());
    QMenu* target = kindMenu;
    if (e >= 1 && e <= n) {
        target = titleMenus[size_t(e - 1)];
    } else if (e > n) {
        LogLine(QStringLiteral("XvrId: %1, XvrMnuId is not configured for submenu %2").arg(ObjName(var)).arg(e));
    }
    addEntryItem(target, ObjName(var), KorvanGui::DtXvr, ObjName(var));
}

// Call this after the last placeXvr for the kind, as a title submenu is empty until then. The
// vector keeps the pointers of the deleted menus, so it must not be used afterwards.
void MainForm::dropEmptyMenus(QMenu* kindMenu, const std::vector<QMenu*>& titleMenus)
{
    for (QMenu* m : titleMenus) {
        if (m->actions().isEmpty()) {
            kindMenu->removeAction(m->menuAction());
            delete m;
        }
    }
}

void MainForm::buildXvrMenus(QMenu* menu, BaseAppl* appl)
{
    Appl* sys = system();
    const std::vector<std::string> empty;
    const std::vector<std::string>& titles = sys ? sys->XvrMnuIds() : empty;
    const QString applName = ObjName(appl);

    // A kind's submenu: its "All" item, a separator and the title submenus.
    const auto makeKindMenu = [&](const QString& title, const QString& all, int kind, const char* allName,
                                  std::vector<QMenu*>& titleMenus) {
        QMenu* k = newPopup(title, menu);
        // The name is the same for every application, so the application's name goes along as the
        // entry's text to tell these entries apart.
        addEntryItem(k, all, kind, QLatin1String(allName), applName);
        k->addSeparator();
        for (const std::string& t : titles) {
            QMenu* sub = newPopup(QString::fromLatin1(t.c_str()), k);
            k->addMenu(sub);
            titleMenus.push_back(sub);
        }
        return k;
    };
    // Every "PlotGrp=" bit puts the variable into that GUI group.
    const auto groupBits = [this](node* var) {
        const auto* d = dynamic_cast<dobj*>(var);
        // Bit i stands for group index i: a PlotGrp of 6 puts the variable into the groups at
        // index 1 and 2. An object that is not a dobj joins none.
        const uint32_t bits = d ? d->PlotGrp : 0;
        for (int i = 0; i < 32; ++i)
            if (bits & (1u << i))
                addXvrToGroup(var, KorvanGui::DtXvr, i);
    };

    const struct {
        node* list;
        const char* title;
        const char* all;
        int kind;
        const char* allName;
    } lists[] = {
        {appl->Cvrs, "Cvrs", "All Cvr", KorvanGui::DtAllCvrs, "all cvrs"},
        {appl->Mvrs, "Mvrs", "All Mvr", KorvanGui::DtAllMvrs, "alle mvrs"},
        {appl->Dvrs, "Dvrs", "All Dvr", KorvanGui::DtAllDvrs, "alle dvrs"},
    };
    for (const auto& l : lists) {
        // A missing or empty list gets no submenu at all, not even its "All" item.
        if (!l.list || !l.list->First())
            continue;
        std::vector<QMenu*> titleMenus;
        QMenu* k = makeKindMenu(tr(l.title), tr(l.all), l.kind, l.allName, titleMenus);
        menu->addMenu(k);
        for (node* v = l.list->First(); v; v = v->Next()) {
            placeXvr(v, k, titleMenus);
            groupBits(v);
        }
        dropEmptyMenus(k, titleMenus);
    }

    // The other variables by kind; a SampleTvr also carries the Tvr bit,
    // so it is tested first.
    struct KindMenu {
        KindWord bit;
        const char* title;
        const char* all;
        int kind;
        const char* allName;
        QMenu* menu;
        std::vector<QMenu*> titleMenus;
    };
    KindMenu kinds[] = {
        {Kind::SampleTvr, "SampleTvrs", "All SampleTvr", KorvanGui::DtAllSampleTvrs, "alle samples", nullptr, {}},
        {Kind::Tvr, "Tvrs", "All Tvr", KorvanGui::DtAllTvrs, "alle tvrs", nullptr, {}},
        {Kind::Evr, "Evrs", "All Evr", KorvanGui::DtAllEvrs, "alle evrs", nullptr, {}},
        {Kind::Svr, "Svrs", "All Svr", KorvanGui::DtAllSvrs, "alle svrs", nullptr, {}},
    };
    for (node* v = appl->Xvrs ? appl->Xvrs->First() : nullptr; v; v = v->Next()) {
        // The first matching kind takes the variable and ends the search, so it gets one item at
        // most. A variable of none of these kinds gets no item, but its "PlotGrp=" bits still
        // count below.
        for (KindMenu& k : kinds) {
            if (!v->IsKind(k.bit))
                continue;
            // Made when the first variable of the kind turns up, so kinds without variables leave
            // no menu. It is not attached to the application's menu until the loop is over.
            if (!k.menu)
                k.menu = makeKindMenu(tr(k.title), tr(k.all), k.kind, k.allName, k.titleMenus);
            placeXvr(v, k.menu, k.titleMenus);
            break;
        }
        groupBits(v);
    }
    // Appended in the order Tvrs, SampleTvrs, Evrs, Svrs.
    for (int i : {1, 0, 2, 3}) {
        if (!kinds[i].menu)
            continue;
        // Attaching here makes the order of the submenus independent of the order in which the
        // kinds occur in the list. The table itself is in test order, hence the indexes 1, 0, 2,
        // 3.
        menu->addMenu(kinds[i].menu);
        dropEmptyMenus(kinds[i].menu, kinds[i].titleMenus);
    }
}

// ---------------------------------------------------------------------------
// Model menus

void MainForm::buildModelMenus(QMenu* menu, BaseAppl* appl)
{
    if (!appl->Modls)
        return;
    const QString applName = ObjName(appl);
    // Group submenus by the part of the element names after the first
    // underscore, shared by all rows of the application's model matrices.
    std::map<QString, QMenu*> groups;
    const auto fillHeader = [&](QMenu* m, int allKind, int activeKind, const QString& name) {
        addEntryItem(m, tr("All models"), allKind, name, applName);
        addEntryItem(m, tr("Active models"), activeKind, name, applName);
        m->addSeparator();
    };
    // A spare popup is kept ready: a model that needs a menu fills and attaches it, and a new one
    // takes its place. After the loop the spare is unattached and is deleted.
    QMenu* p = newPopup(QString(), menu);
    for (node* r = appl->Modls->First(); r; r = r->Next()) {
        if (r->IsKind(ModelMatrix)) {
            p->setTitle(tr("Models"));
            addEntryItem(p, tr("Model matrix"), KorvanGui::DtFullModelMatrix, QStringLiteral("Full matrix"), applName);
            p->addSeparator();
            bool first = true;
            for (node* row = r->First(); row; row = row->Next()) {
                QMenu* rowMenu = newPopup(ObjName(row), p);
                // Right after "Model matrix" and its separator: the rows
                // stand in reverse order.
                const QList<QAction*> items = p->actions();
                // For the first row just two entries exist, so it is appended. After that items[2]
                // is the row inserted last: rows A, B, C end up as C, B, A.
                p->insertMenu(items.size() > 2 ? items[2] : nullptr, rowMenu);
                // Added once, after the first row. Later rows are inserted above it and the group
                // submenus are appended below it, so it divides the two.
                if (first)
                    p->addSeparator();
                first = false;
                fillHeader(rowMenu, KorvanGui::DtRowAllModels, KorvanGui::DtRowActiveModels, ObjName(row));
                for (node* d = row->First(); d; d = d->Next()) {
                    addEntryItem(rowMenu, ObjName(d), KorvanGui::DtModel, ObjName(d));
                    const QString key = stripToUnderscore(ObjName(d));
                    // A reference to the map's slot, which starts as null for a new key. Assigning
                    // to it below stores the submenu, so later elements with the same key, from
                    // other rows too, find it.
                    QMenu*& group = groups[key];
                    if (!group) {
                        group = newPopup(key, p);
                        p->addMenu(group);
                        fillHeader(group, KorvanGui::DtGroupAllModels, KorvanGui::DtGroupActiveModels, key);
                    }
                    // A second item for the same element, with its own id and entry: each element
                    // can be reached by its row and by its group.
                    addEntryItem(group, ObjName(d), KorvanGui::DtModel, ObjName(d));
                }
            }
        } else if (r->IsKind(CalcModel)) {
            p->setTitle(ObjName(r));
            addEntryItem(p, ObjName(r) + tr(" table"), KorvanGui::DtCalcModl, ObjName(r));
            p->addSeparator();
        } else if (r->IsKind(SubrModel) && (r->kind & GenericBit)) {
            p->setTitle(ObjName(r));
            // The name is a path, application and model joined by a slash, as model names alone
            // need not differ between applications.
            addEntryItem(p, tr("Properties"), KorvanGui::DtGeneric, applName + QLatin1Char('/') + ObjName(r));
        } else {
            continue; // no menu: the popup stays for the next model
        }
        menu->addMenu(p);
        p = newPopup(QString(), menu);
    }
    delete p;
}

// ---------------------------------------------------------------------------
// Simulator menus

void MainForm::buildPropertyMenus()
{
    Appl* sys = system();
    if (!sys)
        return;
    for (node* c = sys->procs->First(); c; c = c->Next()) {
        auto* sim = c->IsKind(Simulator) ? dynamic_cast<VsimModl*>(c) : nullptr;
        if (!sim)
            continue;
        QMenu* q = newPopup(ObjName(c), this);
        bool used = false;
        for (node* list : {sim->CModels, sim->WModels, sim->PModels}) {
            for (node* unit = list ? list->First() : nullptr; unit; unit = unit->Next()) {
                // Every unit gets a submenu, which stays empty when the unit lacks the generic
                // bit. Whether the simulator's menu is shown depends on at least one unit having
                // it.
                QMenu* sub = newPopup(ObjName(unit), q);
                q->addMenu(sub);
                if (unit->kind & GenericBit) {
                    addEntryItem(sub, tr("Properties"), KorvanGui::DtGeneric,
                                 ObjName(c) + QLatin1Char('/') + ObjName(unit));
                    used = true;
                }
            }
        }
        // The bar takes the menu only if it holds a "Properties" item. Otherwise deleting it takes
        // the empty submenus along, and no menu entry is left behind, since addEntryItem was not
        // called for this simulator.
        if (used)
            menuBar()->addMenu(q);
        else
            delete q;
    }
}
