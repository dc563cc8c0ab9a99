// A configured system read through a main window's first tick, for the
// tests of the window (LoadedWindow), and the table plant read so
// (TablePlant); the forms' tests read theirs with a FakeFormHost in the
// window's place (LoadedForms, TableForms in tests/gui/support).
#pragma once

#include "guifixture.h"
#include "mainform.h"
#include "tableplant.h"

#include <string>

class LoadedWindow : public ConfiguredSystem {
protected:
    // Writes "System: plant" with the lines and reads it through the
    // window's first tick.
    void Load(MainForm& form, const std::string& lines) { LoadFile(form, "plant.cfg", PlantText(lines)); }
    void LoadTank(MainForm& form, const std::string& lines) { LoadFile(form, "tank.cfg", TankText(lines)); }
    void LoadFile(MainForm& form, const std::string& file, const std::string& text)
    {
        WriteConfig(file, text);
        form.run();
        ASSERT_NE(Systems[0].root, nullptr);
    }
};

class TablePlant : public LoadedWindow, protected TablePlantKit {
protected:
    // The plant and the display group lines, read by the window.
    void LoadPlant(MainForm& form, const std::string& display)
    {
        Load(form, TablePlantLines(display));
    }
};
