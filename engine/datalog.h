// What the data-log and saved-state tables read of a variable. The variable
// classes live in a library above the engine and implement it.
//
// Every variable has a value column named after it. A class adds further
// columns after it by returning a table of them from DataLogColumns, each
// with the suffix of its column name (".STATE"), its tag word ("State") and
// the width the tag word takes in the header layout (its length, except
// where the file format counts it otherwise), and writes each column's
// value in DataLogValue.
#pragma once

#include <iosfwd>

struct DataLogColumn {
    const char* suffix; // appended to the variable's name: the column name
    const char* tag;    // appended to "Tag" and the name in the comment
    int tagWidth;       // taken from the padding after the comment
};

class DataLogVariable {
public:
    // The extra columns after the value column, in order; their number.
    virtual int DataLogColumns(const DataLogColumn** columns) const
    {
        *columns = nullptr;
        return 0;
    }
    // Writes the number of column i at step k: 0 the value column, 1 and
    // up the extra columns in the order of DataLogColumns.
    virtual void DataLogValue(std::ostream& out, int i, int k) = 0;

protected:
    ~DataLogVariable() = default;
};
