#include "formsupport.h"

#include "globals.h"
#include "mainform.h"

#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace FormSupport {

int loadGeneration()
{
    MainForm* form = MainForm::instance();
    return form ? form->loadGeneration() : -1;
}

int execDialog(QDialog& dialog)
{
    MainForm* form = MainForm::instance();
    return form ? form->execModal(dialog) : dialog.exec();
}

void execMenu(QMenu* menu, const QPoint& at)
{
    if (!menu)
        return;
    if (MainForm* form = MainForm::instance()) {
        MainForm::ModalScope modal(form);
        menu->exec(at);
    } else {
        menu->exec(at);
    }
}

void requestRemoval(const QString& name, KorvanGui::DialogType type)
{
    if (MainForm* form = MainForm::instance()) {
        form->setRemoveItem(name, type);
        QTimer::singleShot(0, form, &MainForm::slotRemoveDialogItem);
    }
}

Appl* stepSystem()
{
    Appl* root = MainForm::system();
    return root ? root : CurSystem;
}

void stackDetailView(QWidget* view, QWidget* plot, QWidget* properties)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plot);
    layout->addWidget(properties);
}

} // namespace FormSupport
