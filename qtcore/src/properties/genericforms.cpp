/*
 * Builds editing forms at run time from a ParamSet. For each editable parameter a widget and a
 * matching binder are made, filed under the parameter's name, which is also the widget's object
 * name; that name leads from a signal's sender to its binder and from the binder to the value. A
 * binder's update brings the value to the widget with signals blocked, apply sends the entry to
 * the set. GenericPropertyForm refreshes on engine steps until another configuration is loaded.
 * GenericGUIObjectForm lists a set and its children and swaps in a property form for the chosen
 * one.
 */
#include "genericforms.h"

#include "appl.h"
#include "editfilters.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "formsupport.h"
#include "paramset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <cfloat>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>
#include <vector>

// ---- Binders

GenericBinder::GenericBinder(int mask, QWidget* w) : accessMask(mask), widget(w) {}

GenericBinder::~GenericBinder() = default;

// Level n is allowed when bit n-1 of the mask is set. With mask 12 (binary 1100), level 4 tests 8
// and enables the widget, level 2 tests 2 and disables it. A level outside 1 to 4 disables it too,
// and the range test comes first so the shift is never negative.
void GenericBinder::setUserLevel(int level)
{
    if (!widget)
        return;
    widget->setEnabled(level >= 1 && level <= 4 && (accessMask & (1 << (level - 1))) != 0);
}

// Read from the widget at each call, not stored, because build creates the binder before it names
// the editor.
QString GenericBinder::name() const
{
    return widget ? widget->objectName() : QString();
}

// Overrides the greyed colours of the disabled state, so a user without access can still read the
// value.
void GenericBinder::readableWhenDisabled()
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
}

// A failed read leaves the last number standing. The blocker matters: setValue emits valueChanged,
// which would send the value just read back to the set.
void GenericSpinBinder::update(ParamSet* set)
{
    bool ok = false;
    const int v = set->GetInt(name(), &ok);
    if (ok && box() && box()->value() != v) {
        const QSignalBlocker quiet(box());
        box()->setValue(v);
    }
}

// An unchanged number is not logged again; if the present value can't be read, the entry goes out
// anyway.
void GenericSpinBinder::apply(ParamSet* set)
{
    if (!box())
        return;
    bool ok = false;
    const int present = set->GetInt(name(), &ok);
    const int v = box()->value();
    // As an integer text: the real form's 6 digits would round 1234567.
    if (!ok || present != v)
        set->LogText(name(), QString::number(v));
}

void GenericComboBinder::update(ParamSet* set)
{
    bool ok = false;
    const int v = set->GetInt(name(), &ok);
    if (!ok || !box())
        return;
    // By the value each item carries: values need not be 0, 1, 2, ...
    const int index = box()->findData(v);
    // With items carrying 0, 5 and 10, the value 5 selects index 1. A value no item carries gives
    // -1, and the box stays as it was.
    if (index >= 0 && index != box()->currentIndex()) {
        const QSignalBlocker quiet(box());
        box()->setCurrentIndex(index);
    }
}

// Sends the item's text, not its number, although update compares numbers. An empty box has index
// -1 and sends nothing.
void GenericComboBinder::apply(ParamSet* set)
{
    if (box() && box()->currentIndex() >= 0)
        set->LogText(name(), box()->currentText());
}

GenericCheckBinder::GenericCheckBinder(int mask, QCheckBox* box, const QString& onWord, const QString& offWord)
    : GenericBinderOf(mask, box)
{
    // An empty word keeps the member's default, so a parameter without words of its own still has
    // something to send.
    if (!onWord.isEmpty())
        on = onWord;
    if (!offWord.isEmpty())
        off = offWord;
}

void GenericCheckBinder::update(ParamSet* set)
{
    bool ok = false;
    const bool v = set->GetBool(name(), &ok);
    if (ok && box() && box()->isChecked() != v) {
        // Quiet: the value just read is no operator's change.
        const QSignalBlocker quiet(box());
        box()->setChecked(v);
    }
}

void GenericCheckBinder::apply(ParamSet* set)
{
    if (box())
        set->LogText(name(), box()->isChecked() ? on : off);
}

GenericRealBinder::GenericRealBinder(FormHost& host, int mask, QLineEdit* e, double min, double max)
    : GenericEditBinder(mask, e), host(host), minimum(min), maximum(max)
{
}

void GenericRealBinder::init()
{
    readableWhenDisabled();
    if (!edit())
        return;
    edit()->setAlignment(Qt::AlignRight);
    // The same filter class tells update whether the field is being edited.
    edit()->installEventFilter(LineEditFilter::instance());
}

// A field being edited is left alone, so a step doesn't replace what the user is typing. Otherwise
// the text is rewritten each time, with ERROR when the value can't be read.
void GenericRealBinder::update(ParamSet* set)
{
    QLineEdit* e = edit();
    if (!e || LineEditFilter::isEditing(e))
        return;
    bool ok = false;
    const double v = set->GetDouble(name(), &ok);
    const QSignalBlocker quiet(e);
    e->setText(ok ? realEntryText(v) : QStringLiteral("ERROR"));
}

QString GenericRealBinder::rangeMessage(double min, double max)
{
    return QString::fromUtf8("Ugyldig verdi, må være tallverdi. Minimum= ") + realEntryText(min) +
           QStringLiteral(", maksimum= ") + realEntryText(max);
}

void GenericRealBinder::apply(ParamSet* set)
{
    QPointer<QLineEdit> e = edit();
    if (!e)
        return;
    bool ok = false;
    // A generic parameter is a double: its range, not a float's.
    const double v = parseDouble(e->text(), 0.0, -1.0, &ok, DBL_MAX);
    // Both bounds are exclusive: between 0 and 100, an entry of 99.9 passes and 100 is refused.
    // Text that is no number fails on ok and ends in the same message.
    if (ok && minimum < v && v < maximum) {
        set->LogReal(name(), v);
        BinderDetail::commit(e, Qt::AlignRight); // and the focus leaves it
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Illegal value"), rangeMessage(minimum, maximum),
                    QMessageBox::Ok, e->window());
    host.execModal(box);
    // The form may have gone while the box was open: only the guarded edit.
    if (e) {
        // The refused text stays, selected, so the next key typed replaces it.
        e->setFocus();
        e->selectAll();
    }
}

// ---- GenericPropertyForm

namespace {

// One column of editors: its layout and the grid the rows go into.
struct Column {
    QVBoxLayout* layout = nullptr;
    QGridLayout* grid = nullptr;
};

// Adding the layouts to their parents hands over ownership, so a Column holds borrowed pointers
// and can be copied freely.
Column newColumn(QHBoxLayout* horz)
{
    Column c;
    c.layout = new QVBoxLayout;
    c.layout->setObjectName(QStringLiteral("framelayout"));
    c.layout->setContentsMargins(5, 5, 5, 5);
    horz->addLayout(c.layout);
    c.grid = new QGridLayout;
    c.grid->setObjectName(QStringLiteral("gridlayout"));
    c.grid->setContentsMargins(0, 0, 0, 0);
    c.grid->setSpacing(6);
    c.layout->addLayout(c.grid);
    return c;
}

// The expanding spacer pushes the rows to the top. It must be the last item of the column, so call
// this once nothing more will be added.
void closeColumn(const Column& c)
{
    c.layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The choices by ascending value.
std::vector<std::pair<int, QString>> choicesByValue(const ChoiceParam& param)
{
    std::vector<std::pair<int, QString>> choices;
    const QMap<QString, int> map = param.Choices();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        choices.emplace_back(it.value(), it.key());
    // The map runs in order of text, so the pairs arrive sorted by name: High 2, Low 0, Mid 1
    // becomes Low, Mid, High. The stable sort keeps names with equal values in alphabetical order.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return choices;
}

} // namespace

// Remembers the load generation the set belongs to; setAlive compares against it later.
GenericPropertyForm::GenericPropertyForm(FormHost& host, QWidget* parent, ParamSet* paramSet)
    : QWidget(parent), host(host), set(paramSet), generation(host.loadGeneration())
{
    build();
    // After build, because init works on finished widgets.
    for (auto& b : binders)
        b.second->init();
    // Without a root application the form is filled once below and follows no steps.
    if (Appl* root = host.system())
        connect(root, &Appl::signalStep, this, &GenericPropertyForm::slotUpdate);
    // Replaces the placeholder texts of the real fields before the fitting below measures them.
    slotUpdate();
    // A real field shows every digit of its value: the fields grow to the
    // numbers, now and when a refresh brings a longer one.
    FormKit::fitToTexts(this);
}

GenericPropertyForm::~GenericPropertyForm() = default;

// Makes one row per editable parameter, label left and editor right, in the order of the set. A
// null set gives a form with an empty title and no rows.
void GenericPropertyForm::build()
{
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("toplayout"));
    top->setContentsMargins(3, 3, 3, 3);
    auto* title = new QLabel(set ? set->Title() : QString(), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    top->addWidget(title);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("paramFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    top->addWidget(frame);
    auto* horz = new QHBoxLayout(frame);
    horz->setObjectName(QStringLiteral("horz"));
    horz->setContentsMargins(3, 3, 3, 3);
    Column column = newColumn(horz);
    int row = 0;
    // True until the first editor or group is placed; it lets a column break at the very beginning
    // be ignored.
    bool start = true;

    const QList<ModelParam*> params = set ? set->Params() : QList<ModelParam*>();
    for (ModelParam* param : params) {
        if (!param)
            continue;
        QWidget* editor = nullptr;
        GenericBinder* binder = nullptr;
        switch (param->kind) {
        case ModelParam::BoolKind: {
            auto* box = new QCheckBox(frame);
            // If the parameter is not of the expected class the cast gives null and the binder
            // gets empty words. The number kinds below fall back to the full range in the same
            // way.
            const auto* words = dynamic_cast<const BoolParam*>(param);
            binder = new GenericCheckBinder(param->editLevels, box, words ? words->onText : QString(),
                                            words ? words->offText : QString());
            // toggled also fires on setChecked, which is why the binder's update blocks signals.
            connect(box, &QCheckBox::toggled, this, &GenericPropertyForm::slotValueChanged);
            editor = box;
            break;
        }
        case ModelParam::IntKind: {
            auto* box = new QSpinBox(frame);
            box->setMinimumWidth(50);
            const auto* range = dynamic_cast<const IntParam*>(param);
            // The lowest int is the spin box's "no value": one above it.
            const int min = range ? std::max(range->minimum, INT_MIN + 1) : INT_MIN + 1;
            box->setRange(min, range ? range->maximum : INT_MAX);
            // A typed number goes out once, on Return or when the box is
            // left, not digit by digit; the arrows step at once.
            box->setKeyboardTracking(false);
            binder = new GenericSpinBinder(param->editLevels, box);
            connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                    &GenericPropertyForm::slotValueChanged);
            editor = box;
            break;
        }
        case ModelParam::RealKind: {
            auto* edit = new QLineEdit(QStringLiteral("initvalue"), frame);
            edit->setMinimumWidth(50);
            const auto* range = dynamic_cast<const RealParam*>(param);
            // The lower end is the negated max: numeric_limits<double>::min() would be the
            // smallest positive normal number.
            const double whole = std::numeric_limits<double>::max();
            binder = new GenericRealBinder(host, param->editLevels, edit, range ? range->minimum : -whole,
                                           range ? range->maximum : whole);
            // Of the edit's signals just returnPressed is connected, so typing alone sends
            // nothing.
            connect(edit, &QLineEdit::returnPressed, this, &GenericPropertyForm::slotValueChanged);
            editor = edit;
            break;
        }
        case ModelParam::ChoiceKind: {
            auto* box = new QComboBox(frame);
            if (const auto* choice = dynamic_cast<const ChoiceParam*>(param))
                for (const auto& c : choicesByValue(*choice))
                    box->addItem(c.second, c.first);
            binder = new GenericComboBinder(param->editLevels, box);
            // activated comes from a user's choice and not from setCurrentIndex, and it comes even
            // when the same item is picked again.
            connect(box, QOverload<int>::of(&QComboBox::activated), this,
                    &GenericPropertyForm::slotValueChanged);
            editor = box;
            break;
        }
        case ModelParam::GroupKind: {
            auto* group = new QGroupBox(param->label, frame);
            group->setObjectName(param->name);
            column.layout->addWidget(group);
            start = false;
            break;
        }
        case ModelParam::ColumnKind:
            // A leading break would only leave an empty first column.
            if (start)
                break;
            closeColumn(column);
            column = newColumn(horz);
            // Each column has its own grid, so its rows count from 0 again.
            row = 0;
            break;
        default: break;
        }
        // Groups, column breaks and unknown kinds have no editor and take up no row.
        if (!editor)
            continue;
        start = false;
        auto* label = new QLabel(param->label, frame);
        label->setObjectName(param->name);
        // From here on the binder can find its parameter, since its name() reads this object name.
        editor->setObjectName(param->name);
        if (!param->description.isEmpty()) {
            label->setToolTip(param->description);
            editor->setToolTip(param->description);
        }
        column.grid->addWidget(label, row, 0);
        column.grid->addWidget(editor, row, 1);
        ++row;
        // The map takes ownership of the binder. If a name occurs twice, the later binder replaces
        // the earlier one.
        binders[param->name].reset(binder);
    }
    closeColumn(column);
    horz->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

GenericBinder* GenericPropertyForm::binder(const QString& name) const
{
    const auto it = binders.find(name);
    return it == binders.end() ? nullptr : it->second.get();
}

QWidget* GenericPropertyForm::editor(const QString& name) const
{
    GenericBinder* b = binder(name);
    return b ? b->widget.data() : nullptr;
}

// After another configuration is loaded the generations differ and the set pointer must not be
// followed any more. Test this before each new use of the set.
bool GenericPropertyForm::setAlive() const
{
    return set && host.loadGeneration() == generation;
}

void GenericPropertyForm::slotUpdate()
{
    if (!setAlive())
        return;
    for (auto& b : binders)
        b.second->update(set);
}

// Touches widgets but not the set, so it needs no setAlive test.
void GenericPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    for (auto& b : binders)
        b.second->setUserLevel(level);
}

void GenericPropertyForm::slotValueChanged()
{
    // Null when the slot is called directly instead of by a signal; then nothing is sent.
    auto* w = qobject_cast<QWidget*>(sender());
    if (!w || !setAlive())
        return;
    const auto it = binders.find(w->objectName());
    // Only the binder's own widget: a label carries the same name.
    if (it == binders.end() || it->second->widget != w)
        return;
    // apply may open a message box whose event loop runs other code, including retire on this
    // form. While the count is above 0 retire leaves the form in existence, and the last entry to
    // finish schedules the deletion. It is a count and not a flag because a second entry can start
    // inside the first.
    ++applying;
    // A value the engine refuses: its reason shows, the field its value.
    if (!sendEntry(host, [&] { it->second->apply(set); }))
        it->second->update(set);
    // Retired meanwhile: deleted from the outer event loop, after the
    // widget whose signal called this has returned.
    if (--applying == 0 && retired)
        deleteLater();
}

// Use this instead of delete. The form disappears at once, but is deleted later: from here if no
// entry is under way, else at the end of slotValueChanged.
void GenericPropertyForm::retire()
{
    hide();
    retired = true;
    if (applying == 0)
        deleteLater();
}

// ---- GenericGUIObjectForm

GenericGUIObjectForm::GenericGUIObjectForm(FormHost& host, QWidget* parent, ParamSet* paramSet)
    : QWidget(parent), host(host), set(paramSet)
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("childFrame"));
    left->setMaximumWidth(300);
    box->addWidget(left);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("f2ramelayout"));
    leftLayout->setContentsMargins(5, 5, 5, 5);
    const QString title = set ? set->Title() : QString();
    auto* titleLabel = new QLabel(title, left);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    leftLayout->addWidget(titleLabel);
    auto* childLabel = new QLabel(QStringLiteral("Child objects"), left);
    childLabel->setObjectName(QStringLiteral("childLabel"));
    leftLayout->addWidget(childLabel);
    list = new QListWidget(left);
    list->setObjectName(QStringLiteral("childnames"));
    // The first row is the set itself, the children follow. A row's text is what
    // slotCurrentChanged hands to FindBlock, so the title has to be a name it can resolve.
    list->addItem(title);
    if (set)
        list->addItems(set->ChildNames());
    leftLayout->addWidget(list);

    propFrame = new QFrame(this);
    propFrame->setObjectName(QStringLiteral("propFrame"));
    box->addWidget(propFrame, 1);
    propLayout = new QVBoxLayout(propFrame);
    propLayout->setObjectName(QStringLiteral("propframelayout"));
    propLayout->setContentsMargins(5, 5, 5, 5);

    connect(list, &QListWidget::currentItemChanged, this, &GenericGUIObjectForm::slotCurrentChanged);
    // Must come after the connection and after propLayout exists: selecting the first row is what
    // builds the first property form.
    list->setCurrentRow(0);
}

GenericGUIObjectForm::~GenericGUIObjectForm() = default;

void GenericGUIObjectForm::slotCurrentChanged(QListWidgetItem* item)
{
    if (!item || !set)
        return;
    ParamSet* block = set->FindBlock(item->text());
    // An unknown name leaves the present form in place.
    if (!block)
        return;
    if (current) {
        propLayout->removeWidget(current);
        // Retired, not deleted: one of its entries may still be waiting in a message box.
        current->retire();
    }
    current = new GenericPropertyForm(host, propFrame, block);
    propLayout->addWidget(current);
    current->show();
    // A new form knows no user level, so it gets the last one stored by slotUserChanged.
    current->slotUserChanged(KorvanGui::UserLevel(userLevel));
}

void GenericGUIObjectForm::slotUserChanged(KorvanGui::UserLevel level)
{
    // Kept for the forms that later selections create.
    userLevel = level;
    if (current)
        current->slotUserChanged(level);
}
