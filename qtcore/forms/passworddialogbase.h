// Designed base of the log-on dialog: a password field with OK and Cancel
// at fixed positions. The base only carries the widgets; the derived dialog
// appends the user level to the caption and checks the password in
// slotOk(). Nothing here logs or keeps the typed text.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class passwordDialogBase : public QDialog {
    Q_OBJECT
public:
    passwordDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                       bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~passwordDialogBase() override;

    QLabel* logonLabel;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QLineEdit* passwordLE;

protected:
    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotOk();
};
