// One configured system, read by the scheduler's first pass with a
// FakeFormHost in the window's place (LoadedForms, for tests of the forms;
// the window's tests read it through a window's first tick, LoadedWindow in
// tests/mainwindow/windowfixture.h); and a helper that answers the next
// modal dialog.
#pragma once

#include "appl.h"
#include "engineharness.h"
#include "fakeformhost.h"
#include "globals.h"
#include "registerall.h"
#include "systems.h"
#include "testsupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

class ExprIvr;

class ConfiguredSystem : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllClasses(); }
    void TearDown() override
    {
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
    // "System: plant" with the lines.
    static std::string PlantText(const std::string& lines) { return "System: plant\n" + lines; }
    // The example tank_level.cfg with the lines added at its end.
    static std::string TankText(const std::string& lines)
    {
        return ReadTextFile(TestDataPath("../../examples/tank_level.cfg")) + "\n" + lines;
    }
    // Writes the configuration into the folder and makes it the system
    // table's only entry, read on the scheduler's next pass.
    void WriteConfig(const std::string& file, const std::string& text)
    {
        WriteTextFile(dir.Path(file), text);
        name = dir.Path(file);
        args[0] = &name[0];
        FillSystems(1, args);
    }
    // The texts of a menu's items ("-" a separator).
    static QStringList Texts(const QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    static QAction* Item(const QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    static QMenu* SubMenu(const QMenu* menu, const QString& title)
    {
        QAction* a = Item(menu, title);
        return a ? a->menu() : nullptr;
    }
    // The menu of the window's menu bar with that title; null when none.
    static QMenu* BarMenu(QMainWindow& window, const QString& title);
    // A variable or an application of the loaded system by name, as T;
    // null when there is none of that kind.
    template <class T>
    static T* Variable(const char* name)
    {
        return dynamic_cast<T*>(Systems[0].root->FindXvr(name));
    }
    template <class T>
    static T* Application(const char* name)
    {
        node* appls = Systems[0].root->Child("Appls");
        return dynamic_cast<T*>(appls ? appls->Child(name) : nullptr);
    }
    // The texts of the loaded system's message box of that name, oldest
    // first (the time prefix cut).
    static std::vector<std::string> Messages(const char* box = "plant")
    {
        node* boxes = Systems[0].root ? Systems[0].root->Child("Mssgs") : nullptr;
        return EngineHarness::Texts(dynamic_cast<Mssg*>(boxes ? boxes->Child(box) : nullptr));
    }
    // How many lines of the program's log hold the text.
    static int LogLines(const std::string& text);
    // A message box and an MPC application "ctrl" whose variables follow.
    static constexpr const char* ControllerHead =
        "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 20\nNpred= 10\nNhorz= 10\nNstep= 1\n";

    ScratchDir dir;
    std::string name;
    char* args[1];
};

class LoadedForms : public ConfiguredSystem {
protected:
    // Writes "System: plant" with the lines and reads it through the
    // scheduler's first pass, as the main window's first tick does.
    void Load(const std::string& lines) { LoadFile("plant.cfg", PlantText(lines)); }
    void LoadTank(const std::string& lines) { LoadFile("tank.cfg", TankText(lines)); }
    void LoadFile(const std::string& file, const std::string& text)
    {
        WriteConfig(file, text);
        RunSystems();
        ASSERT_NE(Systems[0].root, nullptr);
    }
    // A step of the system, as the window's run timer makes it.
    static void Step() { RunSystems(); }

    FakeFormHost host;
};

// Sets a model element's active step response (its coefficients A).
void SetStepResponse(ExprIvr* element, std::initializer_list<float> values);

// Copies the bundled examples' files into the folder: those beside the
// configurations (data log, OPC item table) and the folders "models" and
// "pictures", as the examples find them when started from examples/.
void CopyExampleFiles(const ScratchDir& dir);

// Calls answer with the next modal widget other than the one active now,
// once it runs (polled from the event loop of the dialog). The waiting ends
// when the returned object is deleted (StopWaiting), or after the answer.
QPointer<QObject> OnNextModal(std::function<void(QWidget*)> answer);
void StopWaiting(const QPointer<QObject>& waiting);

// Runs act; the information box it opens is closed at once and its
// "title: text" returned, or "" when none came.
QString BoxAnswering(const std::function<void()>& act);
