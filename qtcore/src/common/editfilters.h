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

// The one filter of a kind, made on first use and kept until the program
// ends (it outlives every form).
template <class Kind, int Committed, int Editing>
class EditFilterOf : public EditStateFilter {
public:
    static Kind* instance()
    {
        static Kind* filter = new Kind;
        return filter;
    }
    static bool isEditing(const QLineEdit* edit) { return instance()->editing(edit); }

protected:
    EditFilterOf() : EditStateFilter(Committed, Editing) {}
};

// Numeric edits: right-aligned when committed.
class LineEditFilter : public EditFilterOf<LineEditFilter, Qt::AlignRight, Qt::AlignLeft> {
    friend class EditFilterOf<LineEditFilter, Qt::AlignRight, Qt::AlignLeft>;
    LineEditFilter() = default;
};

// Text edits: left-aligned when committed.
class TextEditFilter : public EditFilterOf<TextEditFilter, Qt::AlignLeft, Qt::AlignRight> {
    friend class EditFilterOf<TextEditFilter, Qt::AlignLeft, Qt::AlignRight>;
    TextEditFilter() = default;
};
