// The message view of a display group: the newest lines of one message box
// with their category and icon, read anew from the box at every step.
#pragma once

#include "messageviewbase.h"

#include <QIcon>

class Mssg;

class MessageView : public messageViewBase {
    Q_OBJECT
public:
    MessageView(Mssg* box, QWidget* parent = nullptr, const char* name = nullptr);

    // The category text of a line's level (its low four bits): "Fatal",
    // "Feil", "Advarsel", "Info", else "Ukjent".
    static QString categoryText(int level);

public slots:
    // Rebuilds the list from the box; the step number is not used.
    void slotUpdate(int n);

private:
    const QIcon& categoryIcon(int level) const;

    Mssg* box;
    QIcon errorIcon, warningIcon, infoIcon, unknownIcon;
};
