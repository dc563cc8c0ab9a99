// The message view of a display group: the newest lines of one message box
// with their category and icon, read anew from the box at every step and
// when a line is posted (a system that stands still posts too). The message
// column takes the row's width first and wraps; category, time and step get
// what is left, each whole or not shown.
#pragma once

#include "messageviewbase.h"

#include <QIcon>

class FormHost;
class Mssg;
class QStyledItemDelegate;

class MessageView : public messageViewBase {
    Q_OBJECT
public:
    // host: the window the view is shown in; the view follows the steps of
    // the system it shows.
    MessageView(FormHost& host, Mssg* box, QWidget* parent = nullptr, const char* name = nullptr);

    // The category text of a line's level (its low four bits): "Fatal",
    // "Feil", "Advarsel", "Info", else "Ukjent".
    static QString categoryText(int level);

public slots:
    // Rebuilds the list from the box; the step number is not used.
    void slotUpdate(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QIcon& categoryIcon(int level) const;
    // Sets the four columns' widths for the list's present width.
    void fitColumns();
    bool updatePending = false;
    bool fitting = false;
    // Lays the wrapped message out in its column's width.
    QStyledItemDelegate* wrapping = nullptr;

    Mssg* box;
    QIcon errorIcon, warningIcon, infoIcon, unknownIcon;
};
