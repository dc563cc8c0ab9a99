// The class template every designed form base derives from (formkit.h
// describes the scheme): `Form` is the base itself, `Base` its Qt base
// (QWidget, QDialog or QMainWindow) and `Design` the class uic makes from
// the form's .ui file, whose widgets and layouts become public members.
//
// The template holds what all bases do alike: the construction steps
// around setupUi(), retranslation with the help of the table, the
// warning of a default slot, and languageChange() on a language change.
// It is no meta-object class of its own: the meta object of a base names
// its Qt base as superclass, and the base declares languageChange() and
// its default slots itself, in the designed order.
#pragma once

#include "formhelp.h"
#include "formkit.h"

#include <QEvent>

namespace FormKit {

template <class Form, class Base, class Design>
class FormBase : public Base, public Design {
public:
    using Base::Base;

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
        Design::setupUi(this);
        completeDesign(this);
    }

    // After what the form adds to its tree: the texts (languageChange()),
    // then the designed size fitted to them. The connections follow.
    void finish()
    {
        languageChange();
        resizeToDesign(this);
    }

    // The texts of the .ui file, and the tool tips and help of the fields
    // that name a keyword of the help table.
    void retranslate()
    {
        Design::retranslateUi(this);
        applyHelp(this, Form::staticMetaObject);
    }

    // The one warning line of a default slot, naming the base.
    static void notImplemented(const char* signature)
    {
        FormKit::notImplemented(Form::staticMetaObject, signature);
    }

    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange)
            languageChange();
        Base::changeEvent(e);
    }
};

}  // namespace FormKit
