#include "formkit.h"

#include "formfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <QtGlobal>

namespace FormKit {

void notImplemented(const QMetaObject& form, const char* signature)
{
    qWarning("%s::%s: Not implemented yet", form.className(), signature);
}

void nameForm(QObject* object, const char* name, const QMetaObject& form)
{
    if (name && *name)
        object->setObjectName(QString::fromLatin1(name));
    else
        object->setObjectName(QString::fromLatin1(form.className()));
}

namespace {

template <class L>
L* layoutOn(QWidget* on, const char* name, int margin, int spacing)
{
    auto* l = new L(on);
    l->setObjectName(QString::fromLatin1(name));
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

template <class L>
L* nested(const char* name)
{
    auto* l = new L;
    l->setObjectName(QString::fromLatin1(name));
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return l;
}

}  // namespace

QVBoxLayout* vbox(QWidget* on, const char* name, int margin, int spacing)
{
    return layoutOn<QVBoxLayout>(on, name, margin, spacing);
}

QHBoxLayout* hbox(QWidget* on, const char* name, int margin, int spacing)
{
    return layoutOn<QHBoxLayout>(on, name, margin, spacing);
}

QGridLayout* grid(QWidget* on, const char* name, int margin, int spacing)
{
    return layoutOn<QGridLayout>(on, name, margin, spacing);
}

QVBoxLayout* nestedVBox(const char* name)
{
    return nested<QVBoxLayout>(name);
}

QHBoxLayout* nestedHBox(const char* name)
{
    return nested<QHBoxLayout>(name);
}

QSpacerItem* hSpacer(int width, int height, QSizePolicy::Policy h, QSizePolicy::Policy v)
{
    return new QSpacerItem(width, height, h, v);
}

QSpacerItem* vSpacer(int width, int height, QSizePolicy::Policy h, QSizePolicy::Policy v)
{
    return new QSpacerItem(width, height, h, v);
}

void setSizePolicy(QWidget* w, QSizePolicy::Policy h, QSizePolicy::Policy v,
                   int hStretch, int vStretch)
{
    QSizePolicy p(h, v);
    p.setHorizontalStretch(hStretch);
    p.setVerticalStretch(vStretch);
    p.setHeightForWidth(w->sizePolicy().hasHeightForWidth());
    w->setSizePolicy(p);
}

void setFontWeight(QWidget* w, int weight)
{
    QFont f(w->font());
    f.setWeight(weight);
    w->setFont(f);
}

void resizeToDesign(QWidget* form, const QSize& designed)
{
    fitToTexts(form);
    form->resize(designed.expandedTo(form->minimumSizeHint()));
}

void setTips(QWidget* w, const QString& toolTip, const QString& whatsThis)
{
    w->setToolTip(toolTip);
    w->setWhatsThis(whatsThis);
}

void clearTips(QWidget* w)
{
    setTips(w, QString(), QString());
}

void setAccel(QAbstractButton* button, const QKeySequence& key)
{
    button->setShortcut(key);
}

void setTabLabel(QTabWidget* tabs, QWidget* page, const QString& label)
{
    tabs->setTabText(tabs->indexOf(page), label);
}

void setLineStep(QSpinBox* spin, int step)
{
    spin->setSingleStep(step);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, Qt::Alignment align)
{
    auto* e = make<QLineEdit>(parent, name);
    if (align != Qt::AlignLeft)
        e->setAlignment(align);
    return e;
}

QLabel* label(QWidget* parent, const char* name, int margin)
{
    auto* l = make<QLabel>(parent, name);
    if (margin >= 0)
        l->setMargin(margin);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, bool enabled, bool checked)
{
    auto* b = make<QCheckBox>(parent, name);
    b->setEnabled(enabled);
    b->setChecked(checked);
    return b;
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
    return QFrame::NoFrame;
}

void setFrame(QFrame* frame, FrameShape shape, QFrame::Shadow shadow)
{
    frame->setFrameShape(qtFrameShape(shape));
    frame->setFrameShadow(shadow);
}

void setFrame(QLineEdit* edit, FrameShape shape, QFrame::Shadow)
{
    edit->setFrame(shape != FrameShape::NoFrame);
}

}  // namespace FormKit
