#include "systemexercise.h"

#include "appl.h"
#include "globals.h"
#include "registerall.h"
#include "systems.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <fstream>

namespace {

// Steps of one run: enough for the controller to solve, move and see the
// plant answer, few enough to keep a run short.
constexpr int Steps = 6;

} // namespace

void PutModelFiles(const std::string& from)
{
    const QDir source(QString::fromStdString(from));
    QDir().mkpath(QStringLiteral("models"));
    for (const QString& f : source.entryList(QDir::Files)) {
        QFile::remove("models/" + f);
        QFile::copy(source.filePath(f), "models/" + f);
    }
}

void ExerciseSystem(const std::string& input)
{
    RegisterAllClasses();
    {
        std::ofstream out("fuzz.cfg", std::ios::binary | std::ios::trunc);
        out << input;
    }
    char name[] = "fuzz.cfg";
    char* names[] = {name};
    FillSystems(1, names);
    for (int k = 0; k <= Steps; ++k)
        RunSystems();
    if (Appl* root = Systems[0].root) {
        SystemSlot slot = Systems[0];
        slot.command = 0;
        CurSlot = &slot;
        CurSystem = root;
        root->SysCommand(1); // the saved pair
    }
    DeleteSystems();
    FillSystems(0, nullptr);
    CurSlot = nullptr;
    CurSystem = nullptr;
    CurAppl = nullptr;
    CurModl = nullptr;
}
