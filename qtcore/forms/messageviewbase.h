// Designed base of the message window: a bold group box holding a
// four-column list of engine messages, filled by the derived view.
#pragma once

#include "formbase.h"
#include "ui_messageviewbase.h"

class messageViewBase
    : public FormKit::FormBase<messageViewBase, QWidget, Ui::messageViewBase> {
    Q_OBJECT
public:
    messageViewBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
