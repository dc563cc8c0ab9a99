// Program entry: "korvan -v" writes the version file; "korvan a.cfg [b.cfg
// ...]" runs one system per configuration file (at most ten), stepped by the
// main window's run timer, one running program per configuration.
#include "cnfg.h"
#include "registerall.h"
#include "logfile.h"
#include "mainform.h"
#include "singleinstance.h"
#include "systems.h"

#include <QApplication>
#include <QDateTime>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>

namespace {

void WriteVersionFile()
{
    if (FILE* f = std::fopen("VOPC_CPP_VERSION.log", "w")) {
        std::fputs("Version info for Vopc: \n", f);
        std::fputs("$Revision: 133 $, $Date: 15-08-06 13:05 $", f);
        std::fclose(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
        WriteVersionFile();
        return 0;
    }

    // Qt 5 picks its colours itself (the colour-mode setting of older
    // toolkits is gone); the Windows style gives the program its look.
    // The application takes the toolkit's own options (-platform, -style,
    // ...) off the argument list; what is left are configuration names.
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);

    // One running program per configuration; with several configurations
    // the id is the same for every such start.
    QString id = QStringLiteral("QtKorvan ");
    if (argc == 2)
        id += QString::fromLocal8Bit(argv[1]);

    SingleInstance instance(id);
    if (instance.sendMessage(QStringLiteral("test"), 5000))
        return 0;
    instance.initialize(true);

    RegisterAllClasses();
    FillSystems(argc - 1, argv + 1);

    if (!LogFile)
        LogStart(LogBaseName(argc > 1 ? argv[1] : nullptr), QDateTime::currentMSecsSinceEpoch());

    MainForm mainForm;
    mainForm.setWindowTitle(QStringLiteral("QT Korvan"));
    instance.setActivationWindow(&mainForm);
    mainForm.startRunTimer();
    QObject::connect(&instance, &SingleInstance::messageReceived, &mainForm, &MainForm::slotApplMessage);

    LogClose();
    app.exec();
    DeleteSystems();
    LogClose();
    return 0;
}
