// A small plant with one variable of every kind in a dummy application,
// and helpers to set a variable's current measurement and limits, for the
// tests of the table view and the variable matrix: with the fake host
// (TableForms) or in a main window (TablePlant, in
// tests/mainwindow/windowfixture.h).
#pragma once

#include "guifixture.h"
#include "xvr.h"

#include <memory>

#include <string>

// The plant's configuration lines with the display group lines after them.
std::string TablePlantLines(const std::string& display);

class TablePlantKit {
protected:
    // The first grid item of the first display group.
    template <class T>
    T* FirstItem()
    {
        return dynamic_cast<T*>(*Systems[0].root->DisplayGroups().begin().operator*()->GetItems().begin());
    }
    static Xvr* X(const char* name);
    // Sets the current sample of a history.
    static void Put(bffr& history, double value, int status = 1);
};

class TableForms : public LoadedForms, protected TablePlantKit {
protected:
    // The plant and the display group lines, read without a window.
    void LoadPlant(const std::string& display);
};
