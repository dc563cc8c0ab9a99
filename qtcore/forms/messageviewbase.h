// Designed base of the message window: a bold group box holding a
// four-column list of engine messages, filled by the derived view.
#pragma once

#include <QWidget>

class QGroupBox;
class QVBoxLayout;
namespace FormKit {
class ListView;
}

class messageViewBase : public QWidget {
    Q_OBJECT
public:
    messageViewBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());
    ~messageViewBase() override;

    QGroupBox* messageGB;
    FormKit::ListView* messageListView;

protected:
    QVBoxLayout* messageViewBaseLayout;
    QVBoxLayout* messageGBLayout;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
};
