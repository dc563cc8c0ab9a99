// Program entry: "korvan -v" writes the version file; "korvan a.cfg [b.cfg
// ...]" runs one system per configuration file (at most ten), stepped by the
// main window's run timer, one running program per configuration.
#include "blendviews.h"
#include "cnfg.h"
#include "infile.h"
#include "registerall.h"
#include "logfile.h"
#include "mainform.h"
#include "opcsim.h"
#include "outfile.h"
#include "singleinstance.h"
#include "systems.h"
#include "termination.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <cstring>

namespace {

void WriteVersionFile()
{
    // Whole or not at all; a failure is silent, as the option's end is.
    WholeFile out;
    if (out.Open("VOPC_CPP_VERSION.log", false)) {
        out << "Version info for Vopc: \n" << "$Revision: 133 $, $Date: 15-08-06 13:05 $";
        out.Commit();
    }
}

// A plant for the simulated OPC server: the items and lags of the file
// named like the configuration with ".opcsim" in place of its extension,
// when there is one beside it. A file with an error is not taken, and the
// log says why.
void LoadSimulatedPlant(OpcSim::Simulation& server, const char* configuration)
{
    const QFileInfo config(QString::fromLocal8Bit(configuration));
    const QString table = config.dir().filePath(config.completeBaseName() + QStringLiteral(".opcsim"));
    const std::string path = table.toLocal8Bit().toStdString();
    // Only a regular file within the size limit (a FIFO would block the
    // start), read once: what is checked is what the server takes.
    std::string text;
    std::string error;
    const InputFile kind = ReadInputFile(path, text, error);
    if (kind == InputFile::Missing)
        return;
    if (kind != InputFile::Read) {
        LogPrintf("** Simulated OPC server: %s not taken: it %s **\n", path.c_str(), error.c_str());
        return;
    }
    std::istringstream in(text);
    if (server.LoadItemTable(in, path, &error))
        LogPrintf("Simulated OPC server: items and lags from %s\n", path.c_str());
    else
        LogPrintf("** Simulated OPC server: %s not taken: %s **\n", path.c_str(), error.c_str());
}

} // namespace

namespace {

// The single-instance id: "QtKorvan " and, for one configuration, the
// file's canonical absolute path, so that one file started under two names
// is one instance and two files of one name in two folders are two.
QString InstanceId(int argc, char** argv)
{
    QString id = QStringLiteral("QtKorvan ");
    if (argc != 2 || !*argv[1])
        return id;
    const QFileInfo file(QString::fromLocal8Bit(argv[1]));
    const QString canonical = file.canonicalFilePath();
    return id + (canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical);
}

int Run(int argc, char** argv)
{
    // A file-size limit ("ulimit -f") makes a write fail, and the writer
    // reports it, instead of ending the program without a word.
    IgnoreFileSizeSignal();
    if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
        WriteVersionFile();
        return 0;
    }

    // Qt 5 picks its colours itself (the colour-mode setting of older
    // toolkits is gone); the Windows style gives the program its look.
    // The application takes the toolkit's own options (-platform, -style,
    // ...) off the argument list; what is left are configuration names.
    QApplication app(argc, argv);
    // Until every system has started, a termination signal ends the
    // program at once: reading a configuration or a file may take long.
    QuitOnTerminationSignals(&SystemsStarting);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);

    // One running program per configuration; with several configurations
    // the id is the same for every such start.
    SingleInstance instance(InstanceId(argc, argv));
    if (instance.sendMessage(QStringLiteral("test"), 5000))
        return 0;
    instance.initialize(true);

    RegisterAllClasses();
    RegisterSiteModelViews();
    FillSystems(argc - 1, argv + 1);

    // The simulated OPC server, reachable by "ServName=" as
    // OpcSim::DefaultProgId; its data changes are delivered from the event
    // loop while some system holds a connection to it (without one, a
    // stopped window sleeps). It outlives the systems, which are deleted
    // before it.
    OpcSim::Simulation opcServer(OpcSim::DefaultProgId);
    opcServer.StartPumping(100);

    if (!LogFile)
        LogStart(LogBaseName(argc > 1 ? argv[1] : nullptr), QDateTime::currentMSecsSinceEpoch());
    for (int i = 1; i < argc; ++i)
        LoadSimulatedPlant(opcServer, argv[i]);

    MainForm mainForm;
    mainForm.setWindowTitle(QStringLiteral("QT Korvan"));
    instance.setActivationWindow(&mainForm);
    mainForm.startRunTimer();
    QObject::connect(&instance, &SingleInstance::messageReceived, &mainForm, &MainForm::slotApplMessage);

    LogClose();
    // Non-zero when the engine ended the loop on a fatal error.
    const int status = app.exec();
    DeleteSystems();
    LogClose();
    return status;
}

// Whatever escapes the program is logged, and the process ends with a
// failure status instead of an abort.
int Fatal(const char* what)
{
    LogOpen();
    LogPrintf("\n*** FATAL KORVAN ERROR: %s ***\n", what);
    LogClose();
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Fatal(e.what());
    } catch (...) {
        return Fatal("unknown exception");
    }
}
