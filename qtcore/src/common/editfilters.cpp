#include "editfilters.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

EditStateFilter::EditStateFilter(int committedAlignment, int editingAlignment)
    : committed(committedAlignment), editingAlign(editingAlignment)
{
}

bool EditStateFilter::editing(const QLineEdit* edit) const
{
    return edit && int(edit->alignment()) == editingAlign;
}

bool EditStateFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only plain line edits: a subclass (a spin box's editor, a table's
    // cell editor) keeps its own behaviour.
    if (!watched || watched->metaObject() != &QLineEdit::staticMetaObject)
        return false;
    auto* edit = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn: {
        edit->setAlignment(Qt::Alignment(editingAlign));
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Tab, Backtab and shortcuts select all by themselves; after a mouse
        // press the selection must wait until the press has been handled.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return false;
    }
    case QEvent::FocusOut:
        edit->deselect();
        if (editing(edit)) {
            // Back to the text the last refresh or commit set.
            while (edit->isUndoAvailable())
                edit->undo();
            edit->setAlignment(Qt::Alignment(committed));
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        edit->clearFocus(); // the focus-out step reverts the text
        return true;
    case QEvent::ContextMenu:
        if (QWidget* parent = edit->parentWidget()) {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            QApplication::postEvent(parent, new QContextMenuEvent(menu->reason(), edit->mapToGlobal(QPoint(0, 0)),
                                                                  QCursor::pos(), Qt::NoModifier));
        }
        return true;
    default:
        return false;
    }
}
