// Opens one .ui file in Qt Designer's own form editor, as Designer does on
// File > Open, and writes it back as Designer does on File > Save: the form
// window's contents, UTF-8, with one difference: the designed size (the top
// widget's geometry) stays as the file gives it. Designer's editor lays a
// form out in its own style with a pixel of room around every nested
// layout, and grows a form whose layout needs more than its designed size
// there; the program opens a form at its designed size or at the size its
// layout needs at the running font and style, whichever is larger, so a
// grown designed size would open such a form taller than it is.
//
// The editor is set up as Designer's workbench sets it up (resources, task
// menus, the widget plugins, the tool windows, the integration, the widget
// box), so that the same plugins and widget database decide what is
// written. One file a run: Designer lists the custom widgets of a form in
// the order its session first met them, so a save depends on the forms
// opened before it (scripts/designer.sh starts one run a file).
//
//   uisave [--check] FILE.ui
//
// Without --check the file is rewritten when its save differs; with --check
// nothing is written. Exit code 0: the save is the file as it stands;
// 1: it differs (and the file is named on standard output); 2: the file
// could not be read, loaded or written.
#include <QApplication>
#include <QDesignerActionEditorInterface>
#include <QDesignerComponents>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerIntegration>
#include <QDesignerObjectInspectorInterface>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerWidgetBoxInterface>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QTextStream>

namespace {

QDesignerFormEditorInterface* createEditor(QObject* owner)
{
    QDesignerComponents::initializeResources();
    QDesignerFormEditorInterface* core = QDesignerComponents::createFormEditor(owner);
    QDesignerComponents::createTaskMenu(core, owner);
    QDesignerComponents::initializePlugins(core);

    QDesignerWidgetBoxInterface* box = QDesignerComponents::createWidgetBox(core, nullptr);
    core->setWidgetBox(box);
    core->setObjectInspector(QDesignerComponents::createObjectInspector(core, nullptr));
    core->setPropertyEditor(QDesignerComponents::createPropertyEditor(core, nullptr));
    core->setActionEditor(QDesignerComponents::createActionEditor(core, nullptr));
    new QDesignerIntegration(core, owner);
    box->setFileName(QStringLiteral(":/qt-project.org/widgetbox/widgetbox.xml"));
    box->load();
    return core;
}

// Designer's save of the file, or a null string with the reason in `error`.
QString designerSave(QDesignerFormEditorInterface* core, QMdiArea* area, const QString& path,
                     QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return QString();
    }
    QDesignerFormWindowManagerInterface* manager = core->formWindowManager();
    QDesignerFormWindowInterface* form = manager->createFormWindow(nullptr, Qt::WindowFlags());
    QMdiSubWindow* window = area->addSubWindow(form);
    form->setFileName(path);
    if (!form->setContents(&file, error))
        return QString();
    form->setDirty(false);
    // Designer opens the window at the designed size of the form (the main
    // container's geometry), which the form keeps unless its layout needs
    // more.
    const QSize designed = form->mainContainer()->size();
    window->show();
    QApplication::processEvents();
    window->resize(window->size() + designed - form->mainContainer()->size());
    QApplication::processEvents();
    manager->setActiveFormWindow(form);
    return form->contents();
}

// The top widget's geometry in a .ui text: its first property, before any
// child widget. Empty when there is none.
QStringRef designedGeometry(const QString& text)
{
    const int from = text.indexOf(QLatin1String("<property name=\"geometry\">"));
    const int to = text.indexOf(QLatin1String("</property>"), from);
    const int child = text.indexOf(QLatin1String("<widget"), text.indexOf(QLatin1String("<widget")) + 1);
    if (from < 0 || to < 0 || (child >= 0 && child < from))
        return QStringRef();
    return text.midRef(from, to - from);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const bool check = args.removeAll(QStringLiteral("--check")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: uisave [--check] FILE.ui" << Qt::endl;
        return 2;
    }
    const QString path = args.first();

    QDesignerFormEditorInterface* core = createEditor(&app);
    QMainWindow window;
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1600, 1100);
    window.show();
    core->setTopLevel(&window);

    QString error;
    QString saved = designerSave(core, area, path, &error);
    if (saved.isNull()) {
        err << path << ": " << error << Qt::endl;
        return 2;
    }
    QFile old(path);
    const QByteArray before = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    const QString text = QString::fromUtf8(before);
    const QStringRef designed = designedGeometry(text);
    const QStringRef written = designedGeometry(saved);
    if (!designed.isEmpty() && !written.isEmpty())
        saved.replace(written.position(), written.size(), designed.toString());
    const QByteArray bytes = saved.toUtf8();
    if (before == bytes)
        return 0;
    QTextStream(stdout) << path << Qt::endl;
    if (check)
        return 1;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << path << ": " << file.errorString() << Qt::endl;
        return 2;
    }
    return 1;
}
