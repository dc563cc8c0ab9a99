/*
 * Shared helpers that form bases use while they are built: translation in a scoped context, object
 * naming, finishing of group boxes, sizing and frame styles. translate() reads a file-wide context
 * that TranslationContext sets for its lifetime, so texts must be fetched while such an object
 * exists to be translated.
 */
#include "formkit.h"

#include "formfit.h"
#include "formwidgets.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGlobal>

namespace FormKit {

namespace {
const char* currentContext = nullptr;
}

QString translate(const char* sourceText, const char* disambiguation)
{
    if (!currentContext)
        return QString::fromUtf8(sourceText);
    return QCoreApplication::translate(currentContext, sourceText, disambiguation);
}

// Saves the context in force, so that contexts can nest. They must end in reverse order, or an
// outer context is restored wrongly.
TranslationContext::TranslationContext(const char* context) : previous_(currentContext)
{
    currentContext = context;
}

TranslationContext::~TranslationContext()
{
    currentContext = previous_;
}

void notImplemented(const QMetaObject& form, const char* signature)
{
    qWarning("%s::%s: Not implemented yet", form.className(), signature);
}

void nameForm(QObject* object, const char* name, const QMetaObject& form)
{
    // A null or empty name falls back to the form's class name.
    if (name && *name)
        object->setObjectName(QString::fromLatin1(name));
    else
        object->setObjectName(QString::fromLatin1(form.className()));
}

void completeDesign(QWidget* form)
{
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        auto* column = qobject_cast<QVBoxLayout*>(box->layout());
        // Only a box whose vertical layout holds another layout as its first item is adjusted; a
        // widget or spacer there gives null and the box is skipped.
        QLayout* inner = column && column->count() > 0 ? column->itemAt(0)->layout() : nullptr;
        if (!inner)
            continue;
        inner->setAlignment(Qt::AlignTop);
        inner->setObjectName(QString());
        column->setObjectName(QString());
    }
    for (ButtonGroup* group : form->findChildren<ButtonGroup*>())
        group->insertChildButtons();
}

void resizeToDesign(QWidget* form, const QSize& designed)
{
    // Fitting comes first because it can raise the minimum sizes that the size hint reports. A
    // designed 200 x 100 with a hint of 230 x 90 then becomes 230 x 100.
    fitToTexts(form);
    form->resize(designed.expandedTo(form->minimumSizeHint()));
}

void resizeToDesign(QWidget* form)
{
    resizeToDesign(form, form->size());
}

QFrame::Shape qtFrameShape(FrameShape shape)
{
    switch (shape) {
    case FrameShape::NoFrame:
        return QFrame::NoFrame;
    case FrameShape::Box:
        return QFrame::Box;
    case FrameShape::Panel:
        return QFrame::Panel;
    case FrameShape::WinPanel:
        return QFrame::WinPanel;
    case FrameShape::HLine:
        return QFrame::HLine;
    case FrameShape::VLine:
        return QFrame::VLine;
    case FrameShape::StyledPanel:
    case FrameShape::PopupPanel:
    case FrameShape::MenuBarPanel:
    case FrameShape::ToolBarPanel:
    case FrameShape::LineEditPanel:
    case FrameShape::TabWidgetPanel:
    case FrameShape::GroupBoxPanel:
        // Qt 3 drew these panels through the style; Qt 5 has one styled
        // panel for all of them.
        return QFrame::StyledPanel;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new shape is not handled.
    return QFrame::NoFrame;
}

void setFrame(QFrame* frame, FrameShape shape, QFrame::Shadow shadow)
{
    frame->setFrameShape(qtFrameShape(shape));
    frame->setFrameShadow(shadow);
}

void setFrame(QLineEdit* edit, FrameShape shape, QFrame::Shadow)
{
    // A line edit's frame is only on or off, so every shape but NoFrame turns it on and the shadow
    // is ignored.
    edit->setFrame(shape != FrameShape::NoFrame);
}

}  // namespace FormKit
