// Groups designed once and shown in several forms.
//
// A group box that several forms hold alike (the same widgets, names,
// texts, tab order and connections) is a small Qt Designer file of its own,
// <group>.ui: a QGroupBox as top widget, named like the class (Designer
// names the form's class after it), with the group-box rule of formkit.h
// inside. Its class wraps the design as a form base wraps its own:
//
//   class plotInfoGroup : public FormKit::DesignedGroup<Ui::plotInfoGroup> {
//       Q_OBJECT
//   public:
//       using DesignedGroup::DesignedGroup;
//   };
//
// Each form's .ui file holds the group as a QGroupBox promoted to the
// class (header <group>.h), under the form's own object name for it and
// with the focus policy Qt::TabFocus, and names it in its tab order where
// the group's fields come. The form base names the group's Ui class among
// its designs:
//
//   class exampleFormBase : public FormKit::FormBase<exampleFormBase, QWidget,
//                                                    Ui::exampleFormBase,
//                                                    Ui::plotInfoGroup> {
//
// and build() gives it the group's widgets and layouts as its own members
// (one group of a kind in a form), so that its connections, its derived
// form and the tests name them alike in every form. A base whose own
// design has a widget of a group's name picks its own with a
// using-declaration (using Ui::<base>::nfixSB).
//
// What the group does in a form:
// - texts: built and retranslated with the form (FormBase::retranslate),
//   in the form's translation context;
// - tab order: the group's own (its .ui file) between the fields the form
//   names before and after it: the group forwards focus to its first field
//   (its focus proxy), so that QWidget::setTabOrder moves the group with
//   its fields as one;
// - layout, size and look: those of the group box it replaces;
// - variants: where a form's group differs (an optional row, a margin, a
//   field's width or alignment), the form's .ui file sets the group's
//   Q_PROPERTYs on the promoted group box as dynamic properties, which uic
//   hands to the group after its own setupUi(); each group's header lists
//   its properties.
#pragma once

#include <QGroupBox>

namespace FormKit {

class FormGroup : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // The group's texts again, in the translation context in force.
    virtual void retranslate() = 0;

protected:
    // Makes the group a tab stop that forwards focus to the first child its
    // tab order passes (none without such a child).
    void focusFirstField();
};

template <class Design>
class DesignedGroup : public FormGroup, public Design {
public:
    explicit DesignedGroup(QWidget* parent = nullptr) : FormGroup(parent)
    {
        Design::setupUi(this);
        focusFirstField();
    }

    void retranslate() override { Design::retranslateUi(this); }
};

}  // namespace FormKit
