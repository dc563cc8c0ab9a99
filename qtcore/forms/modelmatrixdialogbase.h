// Designed base of the dialog that chooses which Cvrs, Mvrs and Dvrs of an
// MPC application appear in its model matrix, and in which order. Each of
// the three frames holds the list of available variables, buttons that
// move all or the current variable between the lists, the list of selected
// variables, and up/down arrow buttons (22 x 22 grey arrow pictures) that
// move the current selected variable. OK is the default button.
#pragma once

#include <QDialog>
#include <QPixmap>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace FormKit {
class ListView;
}

class modelMatrixDialogBase : public QDialog {
    Q_OBJECT
public:
    modelMatrixDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                          bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~modelMatrixDialogBase() override;

    // Cvr frame.
    QFrame* frame3;
    QLabel* textLabel2;
    FormKit::ListView* cvList;
    QLabel* textLabel1_4;
    QPushButton* cvSelectAllPB;
    QPushButton* cvSelectCurrentPB;
    QPushButton* cvClearAllPB;
    QPushButton* cvClearCurrentPB;
    QLabel* textLabel1;
    FormKit::ListView* cvSelectedList;
    QPushButton* cvUpPB;
    QPushButton* cvDownPB;
    // Mvr frame.
    QFrame* frame3_2;
    QLabel* textLabel2_2;
    FormKit::ListView* mvList;
    QLabel* textLabel2_4;
    QPushButton* mvSelectAllPB;
    QPushButton* mvSelectCurrentPB;
    QPushButton* mvClearAllPB;
    QPushButton* mvClearCurrentPB;
    QLabel* textLabel1_2;
    FormKit::ListView* mvSelectedList;
    QPushButton* mvUpPB;
    QPushButton* mvDownPB;
    // Dvr frame.
    QFrame* frame3_3;
    QLabel* textLabel2_3;
    FormKit::ListView* dvList;
    QLabel* textLabel3;
    QPushButton* dvSelectAllPB;
    QPushButton* dvSelectCurrentPB;
    QPushButton* dvClearAllPB;
    QPushButton* dvClearCurrentPB;
    QLabel* textLabel1_3;
    FormKit::ListView* dvSelectedList;
    QPushButton* dvUpPB;
    QPushButton* dvDownPB;

    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    // The arrow pictures of the up and down buttons, made from XPM data
    // before anything else of the dialog.
    QPixmap upArrowPixmap;
    QPixmap downArrowPixmap;

    QVBoxLayout* modelMatrixDialogBaseLayout;
    QHBoxLayout* frame3Layout;
    QVBoxLayout* layout9;
    QVBoxLayout* layout14;
    QVBoxLayout* layout10;
    QVBoxLayout* layout12;
    QHBoxLayout* frame3_2Layout;
    QVBoxLayout* layout9_2;
    QVBoxLayout* layout15;
    QVBoxLayout* layout10_2;
    QVBoxLayout* layout12_2;
    QHBoxLayout* frame3_3Layout;
    QVBoxLayout* layout9_3;
    QVBoxLayout* layout16;
    QVBoxLayout* layout10_3;
    QVBoxLayout* layout12_3;
    QHBoxLayout* layout19;

    void changeEvent(QEvent* e) override;

protected slots:
    virtual void languageChange();
    virtual void slotOk();
    virtual void slotSelectAllCv();
    virtual void slotClearAllCv();
    virtual void slotSelectAllMv();
    virtual void slotClearAllMv();
    virtual void slotSelectAllDv();
    virtual void slotClearAllDv();
    virtual void slotSelectCurrCv();
    virtual void slotClearCurrCv();
    virtual void slotClearCurrMv();
    virtual void slotClearCurrDv();
    virtual void slotSelectCurrMv();
    virtual void slotSelectCurrDv();
    virtual void slotCvUp();
    virtual void slotCvDown();
    virtual void slotMvUp();
    virtual void slotMvDown();
    virtual void slotDvUp();
    virtual void slotDvDown();
};
