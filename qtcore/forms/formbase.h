// The class template every designed form base derives from (formkit.h
// describes the scheme): `Form` is the base itself, `Base` its Qt base
// (QWidget, QDialog or QMainWindow), `Design` the class uic makes from
// the form's .ui file, whose widgets and layouts become public members, and
// `Groups` the Ui classes of the shared groups the form holds
// (formgroup.h), whose widgets and layouts become its members too.
//
// The template holds what all bases do alike: the construction steps
// around setupUi(), retranslation (in the base's own translation context,
// the shared groups with it) with the help of the table, the
// warning of a default slot, and languageChange() on a language change.
// It is no meta-object class of its own: the meta object of a base names
// its Qt base as superclass, and the base declares languageChange() and
// its default slots itself, in the designed order.
#pragma once

#include "formgroup.h"
#include "formhelp.h"
#include "formkit.h"

#include <QEvent>
#include <QList>

namespace FormKit {

template <class Form, class Base, class Design, class... Groups>
class FormBase : public Base, public Design, public Groups... {
public:
    using Base::Base;
    // The form's own design, not a group's.
    using Design::setupUi;
    using Design::retranslateUi;

protected:
    // The form's languageChange() slot: retranslate(), and whatever the
    // form adds.
    virtual void languageChange() = 0;

    // Construction after the Qt base (a dialog has its modal flag, the main
    // window its status bar): the object name (the class name when none is
    // given), the widget tree of the .ui file and completeDesign().
    void build(const char* name)
    {
        nameForm(this, name, Form::staticMetaObject);
        {
            TranslationContext context(Form::staticMetaObject.className());
            Design::setupUi(this);
        }
        // The groups of this design; a form that the derived form adds
        // later retranslates its own.
        groups_ = this->template findChildren<FormGroup*>();
        (shareMembers<Groups>(), ...);
        completeDesign(this);
    }

    // After what the form adds to its tree: the texts (languageChange()),
    // then the designed size fitted to them. The connections follow.
    void finish()
    {
        languageChange();
        resizeToDesign(this);
    }

    // The texts of the .ui file and of the shared groups in it, and the tool
    // tips and help of the fields that name a keyword of the help table.
    void retranslate()
    {
        {
            TranslationContext context(Form::staticMetaObject.className());
            Design::retranslateUi(this);
            for (FormGroup* group : groups_)
                group->retranslate();
        }
        applyHelp(this, Form::staticMetaObject);
    }

    // The one warning line of a default slot, naming the base.
    static void notImplemented(const char* signature)
    {
        FormKit::notImplemented(Form::staticMetaObject, signature);
    }

private:
    // The widgets and layouts of the form's group of that design as the
    // form's own members.
    template <class Group>
    void shareMembers()
    {
        for (FormGroup* group : groups_)
            if (auto* designed = dynamic_cast<DesignedGroup<Group>*>(group)) {
                static_cast<Group&>(*this) = *designed;
                return;
            }
    }

    QList<FormGroup*> groups_;

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange)
            languageChange();
        Base::changeEvent(e);
    }
};

}  // namespace FormKit
