// One system started from configuration text for a benchmark, in a
// temporary folder that is the current directory while it lives (its log
// file and any file the system writes stay there):
//
//   BenchSystem sys("simbench", Configuration(settings));
//   if (!sys.root) { state.SkipWithError("..."); return; }
//   sys.slot.command = CalcFlag::Step;
//   RunSystem(&sys.slot);
//
// The destructor deletes the system, closes the log and goes back to the
// folder it started in.
#pragma once

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "registerall.h"
#include "systems.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>

class BenchSystem {
public:
    // Writes text as "<name>.cfg", logs to "<name>.out" and initialises
    // the system; root is null when it did not start.
    BenchSystem(const std::string& name, const std::string& text) : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
        RegisterAllClasses();
        LogFileName = name + ".out";
        cfgName = name + ".cfg";
        {
            std::ofstream out(cfgName);
            out << text;
        }
        slot.cnfgName = cfgName.c_str();
        slot.command = CalcFlag::Init;
        RunSystem(&slot);
        root = slot.root;
    }
    ~BenchSystem()
    {
        delete root;
        CurSystem = nullptr;
        LogClose();
        LogFileName.clear();
        QDir::setCurrent(previous);
    }
    BenchSystem(const BenchSystem&) = delete;
    BenchSystem& operator=(const BenchSystem&) = delete;

    SystemSlot slot;
    Appl* root = nullptr;

private:
    std::string cfgName;
    QTemporaryDir dir;
    const QString previous;
};
