/*
 * Hands a group's focus to its first tab stop.
 */
#include "formgroup.h"

namespace FormKit {

void FormGroup::focusFirstField()
{
    // The walk ends at the first widget outside the group.
    for (QWidget* w = nextInFocusChain(); w != this && isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) {
            setFocusPolicy(Qt::TabFocus);
            setFocusProxy(w);
            return;
        }
}

}  // namespace FormKit
