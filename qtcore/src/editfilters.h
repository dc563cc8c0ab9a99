// The two event filters every line edit of a form carries. They keep a line
// edit in one of two visible states by its horizontal alignment, committed
// or being edited, and give all edits the same behaviour: focusing one
// selects its whole text, Escape or leaving it reverts what was typed,
// a right click opens the form's context menu instead of the edit's own.
//
//   kind      committed    being edited   filter
//   numeric   AlignRight   AlignLeft      LineEditFilter::instance()
//   text      AlignLeft    AlignRight     TextEditFilter::instance()
//
// An edit is being edited only when its alignment is exactly the editing
// one; any other value (Qt's default Left|VCenter included) is committed,
// so a refresh may overwrite it. Return is the form's business: its slot
// commits (a binder's apply) or rejects.
#pragma once

#include <QObject>

class QLineEdit;

class EditStateFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool editing(const QLineEdit* edit) const;

protected:
    EditStateFilter(int committedAlignment, int editingAlignment);

private:
    int committed;
    int editingAlign;
};

// Numeric edits: right-aligned when committed.
class LineEditFilter : public EditStateFilter {
public:
    static LineEditFilter* instance();
    static bool isEditing(const QLineEdit* edit);

private:
    LineEditFilter();
};

// Text edits: left-aligned when committed.
class TextEditFilter : public EditStateFilter {
public:
    static TextEditFilter* instance();
    static bool isEditing(const QLineEdit* edit);

private:
    TextEditFilter();
};
