// A small plant with one variable of every kind in a dummy application,
// and helpers to set a variable's current measurement and limits, for the
// tests of the table view and the variable matrix.
#pragma once

#include "guifixture.h"
#include "xvr.h"

#include <memory>

#include <string>

class TablePlant : public LoadedWindow {
protected:
    // The plant and the display group lines appended after it.
    void LoadPlant(MainForm& form, const std::string& display);
    // The first grid item of the first display group.
    template <class T>
    T* FirstItem()
    {
        return dynamic_cast<T*>(*CurSystem->DisplayGroups().begin().operator*()->GetItems().begin());
    }
    Xvr* X(const char* name);
    // Sets the current sample of a history.
    static void Put(bffr& history, double value, int status = 1);
};
