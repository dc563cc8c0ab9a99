// Table layout objects: a "Table:" grid item and its entries, shown top to
// bottom by the table view (application status rows, variable lists with
// their measurement lines and extra columns, headings, blank space).
//
// An entry that refers to a preceding list (ListMeas, ColumnList) belongs to
// the nearest variable list before it with only such entries between them:
// the order of the entries carries meaning, and both written forms keep it.
#pragma once

#include "displaylayout.h"

#include <string>
#include <vector>

// Base of the entries of a table; an entry read from text goes to the last
// item of the last display group when that is a table.
class TableEntry : public LayoutObj {
public:
    TableEntry(const char* name, int id) : LayoutObj(name, id) {}
    static void Place(LayoutObj* obj);
};

// "Table:" (row and column, no spans; four column widths, in characters,
// below 1 the table view's defaults).
class Table : public LayoutClass<Table, GridItem> {
public:
    static constexpr const char* Keyword = "Table:";
    static constexpr int Id = LayoutKind::Table;

    explicit Table(const char* name = nullptr) : LayoutClass(name) {}

    const LayoutList<TableEntry>& GetChildren() const { return children; }
    // Appends an entry; the table owns it from then on.
    void AddLayoutChild(TableEntry* entry) { children.Add(entry); }

    int GetNameColSize() const { return nameColSize; }
    int GetTextColSize() const { return textColSize; }
    int GetValueColSize() const { return valueColSize; }
    // 0: a default width; negative: as many control groups as the
    // application of the first listed variable has.
    int GetGroupsColSize() const { return groupsColSize; }
    void SetNameColSize(int n) { nameColSize = n; }
    void SetTextColSize(int n) { textColSize = n; }
    void SetValueColSize(int n) { valueColSize = n; }
    void SetGroupsColSize(int n) { groupsColSize = n; }

protected:
    void DeclareFields() override;
    void ChildKeywords(int mode) override { LayoutChildKeywords(children, mode); }

private:
    LayoutList<TableEntry> children;
    int nameColSize = -1;
    int textColSize = -1;
    int valueColSize = -1;
    int groupsColSize = -1;
};

// "Appl:": one status row of the application named by the entry's name.
class TableAppl : public LayoutClass<TableAppl, TableEntry> {
public:
    static constexpr const char* Keyword = "Appl:";
    static constexpr int Id = LayoutKind::TableAppl;
    explicit TableAppl(const char* name = nullptr) : LayoutClass(name) {}

protected:
    void DeclareFields() override {}
};

// Base of the six lists of variables of one kind: the heading of the name
// column ("Text=") and the variable names (the list key of the class).
class XvrList : public TableEntry {
public:
    XvrList(const char* name, int id) : TableEntry(name, id) {}
    std::string GetText() const { return text; }
    const std::vector<std::string>& GetNames() const { return names; }

protected:
    virtual const char* ListKey() const = 0;
    void DeclareFields() override;

private:
    std::string text;
    std::vector<std::string> names;
};

// The concrete lists: keyword, layout id and list key.
template <class T>
class XvrListOf : public LayoutClass<T, XvrList> {
protected:
    explicit XvrListOf(const char* name) : LayoutClass<T, XvrList>(name) {}
    const char* ListKey() const override { return T::ListKey; }
};

class MvrList : public XvrListOf<MvrList> {
public:
    static constexpr const char* Keyword = "MvrList:";
    static constexpr const char* ListKey = "Mvrs=";
    static constexpr int Id = LayoutKind::MvrList;
    explicit MvrList(const char* name = nullptr) : XvrListOf(name) {}
};

class CvrList : public XvrListOf<CvrList> {
public:
    static constexpr const char* Keyword = "CvrList:";
    static constexpr const char* ListKey = "Cvrs=";
    static constexpr int Id = LayoutKind::CvrList;
    explicit CvrList(const char* name = nullptr) : XvrListOf(name) {}
};

class DvrList : public XvrListOf<DvrList> {
public:
    static constexpr const char* Keyword = "DvrList:";
    static constexpr const char* ListKey = "Dvrs=";
    static constexpr int Id = LayoutKind::DvrList;
    explicit DvrList(const char* name = nullptr) : XvrListOf(name) {}
};

class EvrList : public XvrListOf<EvrList> {
public:
    static constexpr const char* Keyword = "EvrList:";
    static constexpr const char* ListKey = "Evrs=";
    static constexpr int Id = LayoutKind::EvrList;
    explicit EvrList(const char* name = nullptr) : XvrListOf(name) {}
};

class TvrList : public XvrListOf<TvrList> {
public:
    static constexpr const char* Keyword = "TvrList:";
    static constexpr const char* ListKey = "Tvrs=";
    static constexpr int Id = LayoutKind::TvrList;
    explicit TvrList(const char* name = nullptr) : XvrListOf(name) {}
};

class SampleTvrList : public XvrListOf<SampleTvrList> {
public:
    static constexpr const char* Keyword = "SampleTvrList:";
    static constexpr const char* ListKey = "SampleTvrs=";
    static constexpr int Id = LayoutKind::SampleTvrList;
    explicit SampleTvrList(const char* name = nullptr) : XvrListOf(name) {}
};

// "Heading:": a bold heading, its font size offset in points from the
// application font.
class Heading : public LayoutClass<Heading, TableEntry> {
public:
    static constexpr const char* Keyword = "Heading:";
    static constexpr int Id = LayoutKind::Heading;
    explicit Heading(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetText() const { return text; }
    int GetSizeOffset() const { return sizeOffset; }

protected:
    void DeclareFields() override;

private:
    std::string text;
    int sizeOffset = 0;
};

// "ListMeas:": the variable named by the entry's name, on a line under the
// preceding list, in column "ColPos=" of it.
class ListMeas : public LayoutClass<ListMeas, TableEntry> {
public:
    static constexpr const char* Keyword = "ListMeas:";
    static constexpr int Id = LayoutKind::ListMeas;
    explicit ListMeas(const char* name = nullptr) : LayoutClass(name) {}

    int GetColPos() const { return colPos; }
    std::string GetHeading() const { return heading; }
    // The variable whose limits colour the value; empty: none.
    std::string GetStatusXvr() const { return statusXvr; }

protected:
    void DeclareFields() override;

private:
    int colPos = -1;
    std::string heading;
    std::string statusXvr;
};

// "FreeMeas:": the variable named by the entry's name on a line of its own.
class FreeMeas : public LayoutClass<FreeMeas, TableEntry> {
public:
    static constexpr const char* Keyword = "FreeMeas:";
    static constexpr int Id = LayoutKind::FreeMeas;
    explicit FreeMeas(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetHeading() const { return heading; }
    std::string GetStatusXvr() const { return statusXvr; }
    int GetColPos() const { return colPos; }
    int GetSizeOffset() const { return sizeOffset; }

protected:
    void DeclareFields() override;

private:
    std::string heading;
    std::string statusXvr;
    int colPos = -1;
    int sizeOffset = 0;
};

// "ColumnList:": an extra column beside the preceding list, one variable per
// row of it; "StatusXvrs=" by position, rows beyond its end have none.
class ColumnList : public LayoutClass<ColumnList, TableEntry> {
public:
    static constexpr const char* Keyword = "ColumnList:";
    static constexpr int Id = LayoutKind::ColumnList;
    explicit ColumnList(const char* name = nullptr) : LayoutClass(name) {}

    std::string GetHeading() const { return heading; }
    std::string GetTooltip() const { return tooltip; }
    const std::vector<std::string>& GetXvrs() const { return xvrs; }
    const std::vector<std::string>& GetStatusXvrs() const { return statusXvrs; }

protected:
    void DeclareFields() override;

private:
    std::string heading;
    std::string tooltip;
    std::vector<std::string> xvrs;
    std::vector<std::string> statusXvrs;
};

// "Spacer:": empty space of "Size=" times 10 pixels.
class Spacer : public LayoutClass<Spacer, TableEntry> {
public:
    static constexpr const char* Keyword = "Spacer:";
    static constexpr int Id = LayoutKind::Spacer;
    explicit Spacer(const char* name = nullptr) : LayoutClass(name) {}

    int GetSize() const { return size; }

protected:
    void DeclareFields() override;

private:
    int size = 0;
};

void RegisterTableClasses();
