#include "modelmatrixdialogbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

// Arrow pictures, 22 x 22, one character per pixel, "." transparent and the
// other characters greys shaded from the top left (light) to the bottom
// right (dark), with a lighter and a darker outline.
const char* const upArrowXpm[] = {
    "22 22 48 1",
    ". c None",
    "a c #555555",
    "b c #575757",
    "c c #595959",
    "d c #5b5b5b",
    "e c #5e5e5e",
    "f c #606060",
    "g c #626262",
    "h c #646464",
    "i c #666666",
    "j c #686868",
    "k c #6b6b6b",
    "l c #6d6d6d",
    "m c #6f6f6f",
    "n c #717171",
    "o c #737373",
    "p c #757575",
    "q c #777777",
    "r c #7a7a7a",
    "s c #7c7c7c",
    "t c #7e7e7e",
    "u c #808080",
    "v c #828282",
    "w c #848484",
    "x c #868686",
    "y c #898989",
    "z c #8b8b8b",
    "A c #8d8d8d",
    "B c #8f8f8f",
    "C c #919191",
    "D c #939393",
    "E c #969696",
    "F c #989898",
    "G c #9a9a9a",
    "H c #9c9c9c",
    "I c #9e9e9e",
    "J c #a0a0a0",
    "K c #a2a2a2",
    "L c #a5a5a5",
    "M c #a7a7a7",
    "N c #a9a9a9",
    "O c #ababab",
    "P c #adadad",
    "Q c #afafaf",
    "R c #b2b2b2",
    "S c #b4b4b4",
    "T c #b6b6b6",
    "U c #b8b8b8",
    "......................",
    "......................",
    "..........US..........",
    ".........USRP.........",
    "........USRPNSJ.......",
    ".......URQPNLJIG......",
    "......URQPNLJHGEC.....",
    "......UQONLJHFECAy....",
    ".....TQOMKJHFDCAywu...",
    "....TQOMKIHFDCAywurFn.",
    "...TPOMKIHFDBAywtrpnlj",
    "...TOMKIGEDBzxwtrpnljd",
    "...TMKIGEDBzxvtrpmljhc",
    "...LvtGEDBzxvtqomkidcb",
    "......SCBzxvsqomkid...",
    "......RAzxvsqomkihc...",
    "......Pyxusqomkihgb...",
    "......Nwusqolkiggfb...",
    "......Luspnljhgfffa...",
    "......Jrpnljhgffeea...",
    "......reeeddccbbaaa...",
    "......................"
};

const char* const downArrowXpm[] = {
    "22 22 60 1",
    ". c None",
    "a c #555555",
    "b c #575757",
    "c c #595959",
    "d c #5b5b5b",
    "e c #5d5d5d",
    "f c #5f5f5f",
    "g c #616161",
    "h c #636363",
    "i c #656565",
    "j c #676767",
    "k c #696969",
    "l c #6b6b6b",
    "m c #6d6d6d",
    "n c #6f6f6f",
    "o c #717171",
    "p c #747474",
    "q c #767676",
    "r c #787878",
    "s c #7a7a7a",
    "t c #7c7c7c",
    "u c #7e7e7e",
    "v c #808080",
    "w c #828282",
    "x c #848484",
    "y c #868686",
    "z c #888888",
    "A c #8a8a8a",
    "B c #8c8c8c",
    "C c #8e8e8e",
    "D c #909090",
    "E c #929292",
    "F c #949494",
    "G c #969696",
    "H c #989898",
    "I c #9a9a9a",
    "J c #9c9c9c",
    "K c #9e9e9e",
    "L c #a0a0a0",
    "M c #a2a2a2",
    "N c #a4a4a4",
    "O c #a6a6a6",
    "P c #a8a8a8",
    "Q c #aaaaaa",
    "R c #acacac",
    "S c #afafaf",
    "T c #b1b1b1",
    "U c #b3b3b3",
    "V c #b5b5b5",
    "W c #b7b7b7",
    "X c #b9b9b9",
    "Y c #bbbbbb",
    "Z c #bdbdbd",
    "0 c #bfbfbf",
    "1 c #c1c1c1",
    "2 c #c3c3c3",
    "3 c #c5c5c5",
    "4 c #c7c7c7",
    "5 c #c9c9c9",
    "6 c #cbcbcb",
    "......................",
    "......................",
    "......................",
    ".....666554322221K....",
    ".....6110ZYXUSPNJm....",
    ".....510ZYWUSPMJGj....",
    ".....50ZXWURPMJGEh....",
    ".....4YXWURPMJGDBf....",
    ".....4XWTROMIGDAye....",
    ".....3VTROLIFDAyvd....",
    "..043VTQOLIFCAyvtrIFj.",
    "...3VTQOLHFCAxvtrpmd..",
    "...VSQNLHECzxvtromjd..",
    "....QNKHECzxusqoljc...",
    ".....KHEBzxusqoligc...",
    "......YBzwusqnligc....",
    "......Bywusqnligb.....",
    ".......wtrpnkigfb.....",
    "........Npnkhfeb......",
    "........pmkhfeea......",
    ".........kdcbaa.......",
    "......................"
};

// A list of variables with the columns "Name" and "Text1".
FormKit::ListView* makeVariableList(QWidget* parent, const char* name, const QString& nameColumn,
                                    const QString& textColumn)
{
    auto* list = new FormKit::ListView(parent, name);
    list->addColumn(nameColumn);
    list->addColumn(textColumn);
    return list;
}

// An up or down button that shows only its arrow picture, at its own size.
QPushButton* makeArrowButton(QWidget* parent, const char* name, const QPixmap& arrow)
{
    auto* button = FormKit::make<QPushButton>(parent, name);
    button->setIcon(QIcon(arrow));
    button->setIconSize(arrow.size());
    return button;
}

}  // namespace

modelMatrixDialogBase::modelMatrixDialogBase(QWidget* parent, const char* name, bool modal,
                                             Qt::WindowFlags fl)
    : QDialog(parent, fl), upArrowPixmap(upArrowXpm), downArrowPixmap(downArrowXpm)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    setSizeGripEnabled(true);
    modelMatrixDialogBaseLayout = FormKit::vbox(this, "modelMatrixDialogBaseLayout", 11, 6);

    // Cvr frame: available list, move buttons, selected list, order buttons.
    frame3 = FormKit::make<QFrame>(this, "frame3");
    FormKit::setFrame(frame3, FormKit::FrameShape::StyledPanel, QFrame::Raised);
    frame3Layout = FormKit::hbox(frame3, "frame3Layout", 11, 6);

    layout9 = FormKit::nestedVBox("layout9");
    textLabel2 = FormKit::make<QLabel>(frame3, "textLabel2");
    layout9->addWidget(textLabel2);
    cvList = makeVariableList(frame3, "cvList", tr("Name"), tr("Text1"));
    layout9->addWidget(cvList);
    frame3Layout->addLayout(layout9);

    layout14 = FormKit::nestedVBox("layout14");
    textLabel1_4 = FormKit::make<QLabel>(frame3, "textLabel1_4");
    layout14->addWidget(textLabel1_4);
    layout14->addItem(FormKit::vSpacer(20, 20));
    cvSelectAllPB = FormKit::make<QPushButton>(frame3, "cvSelectAllPB");
    layout14->addWidget(cvSelectAllPB);
    cvSelectCurrentPB = FormKit::make<QPushButton>(frame3, "cvSelectCurrentPB");
    layout14->addWidget(cvSelectCurrentPB);
    cvClearAllPB = FormKit::make<QPushButton>(frame3, "cvClearAllPB");
    layout14->addWidget(cvClearAllPB);
    cvClearCurrentPB = FormKit::make<QPushButton>(frame3, "cvClearCurrentPB");
    layout14->addWidget(cvClearCurrentPB);
    layout14->addItem(FormKit::vSpacer(20, 47));
    frame3Layout->addLayout(layout14);

    layout10 = FormKit::nestedVBox("layout10");
    textLabel1 = FormKit::make<QLabel>(frame3, "textLabel1");
    layout10->addWidget(textLabel1);
    cvSelectedList = makeVariableList(frame3, "cvSelectedList", tr("Name"), tr("Text1"));
    layout10->addWidget(cvSelectedList);
    frame3Layout->addLayout(layout10);

    layout12 = FormKit::nestedVBox("layout12");
    layout12->addItem(FormKit::vSpacer(20, 40));
    cvUpPB = makeArrowButton(frame3, "cvUpPB", upArrowPixmap);
    layout12->addWidget(cvUpPB);
    cvDownPB = makeArrowButton(frame3, "cvDownPB", downArrowPixmap);
    layout12->addWidget(cvDownPB);
    layout12->addItem(FormKit::vSpacer(20, 40));
    frame3Layout->addLayout(layout12);
    modelMatrixDialogBaseLayout->addWidget(frame3);

    // Mvr frame, built like the Cvr frame.
    frame3_2 = FormKit::make<QFrame>(this, "frame3_2");
    FormKit::setFrame(frame3_2, FormKit::FrameShape::StyledPanel, QFrame::Raised);
    frame3_2Layout = FormKit::hbox(frame3_2, "frame3_2Layout", 11, 6);

    layout9_2 = FormKit::nestedVBox("layout9_2");
    textLabel2_2 = FormKit::make<QLabel>(frame3_2, "textLabel2_2");
    layout9_2->addWidget(textLabel2_2);
    mvList = makeVariableList(frame3_2, "mvList", tr("Name"), tr("Text1"));
    layout9_2->addWidget(mvList);
    frame3_2Layout->addLayout(layout9_2);

    layout15 = FormKit::nestedVBox("layout15");
    textLabel2_4 = FormKit::make<QLabel>(frame3_2, "textLabel2_4");
    layout15->addWidget(textLabel2_4);
    layout15->addItem(FormKit::vSpacer(20, 20));
    mvSelectAllPB = FormKit::make<QPushButton>(frame3_2, "mvSelectAllPB");
    layout15->addWidget(mvSelectAllPB);
    mvSelectCurrentPB = FormKit::make<QPushButton>(frame3_2, "mvSelectCurrentPB");
    layout15->addWidget(mvSelectCurrentPB);
    mvClearAllPB = FormKit::make<QPushButton>(frame3_2, "mvClearAllPB");
    layout15->addWidget(mvClearAllPB);
    mvClearCurrentPB = FormKit::make<QPushButton>(frame3_2, "mvClearCurrentPB");
    layout15->addWidget(mvClearCurrentPB);
    layout15->addItem(FormKit::vSpacer(20, 46));
    frame3_2Layout->addLayout(layout15);

    layout10_2 = FormKit::nestedVBox("layout10_2");
    textLabel1_2 = FormKit::make<QLabel>(frame3_2, "textLabel1_2");
    layout10_2->addWidget(textLabel1_2);
    mvSelectedList = makeVariableList(frame3_2, "mvSelectedList", tr("Name"), tr("Text1"));
    layout10_2->addWidget(mvSelectedList);
    frame3_2Layout->addLayout(layout10_2);

    layout12_2 = FormKit::nestedVBox("layout12_2");
    layout12_2->addItem(FormKit::vSpacer(20, 40));
    mvUpPB = makeArrowButton(frame3_2, "mvUpPB", upArrowPixmap);
    layout12_2->addWidget(mvUpPB);
    mvDownPB = makeArrowButton(frame3_2, "mvDownPB", downArrowPixmap);
    layout12_2->addWidget(mvDownPB);
    layout12_2->addItem(FormKit::vSpacer(20, 40));
    frame3_2Layout->addLayout(layout12_2);
    modelMatrixDialogBaseLayout->addWidget(frame3_2);

    // Dvr frame, built like the Cvr frame.
    frame3_3 = FormKit::make<QFrame>(this, "frame3_3");
    FormKit::setFrame(frame3_3, FormKit::FrameShape::StyledPanel, QFrame::Raised);
    frame3_3Layout = FormKit::hbox(frame3_3, "frame3_3Layout", 11, 6);

    layout9_3 = FormKit::nestedVBox("layout9_3");
    textLabel2_3 = FormKit::make<QLabel>(frame3_3, "textLabel2_3");
    layout9_3->addWidget(textLabel2_3);
    dvList = makeVariableList(frame3_3, "dvList", tr("Name"), tr("Text1"));
    layout9_3->addWidget(dvList);
    frame3_3Layout->addLayout(layout9_3);

    layout16 = FormKit::nestedVBox("layout16");
    textLabel3 = FormKit::make<QLabel>(frame3_3, "textLabel3");
    layout16->addWidget(textLabel3);
    layout16->addItem(FormKit::vSpacer(20, 20));
    dvSelectAllPB = FormKit::make<QPushButton>(frame3_3, "dvSelectAllPB");
    layout16->addWidget(dvSelectAllPB);
    dvSelectCurrentPB = FormKit::make<QPushButton>(frame3_3, "dvSelectCurrentPB");
    layout16->addWidget(dvSelectCurrentPB);
    dvClearAllPB = FormKit::make<QPushButton>(frame3_3, "dvClearAllPB");
    layout16->addWidget(dvClearAllPB);
    dvClearCurrentPB = FormKit::make<QPushButton>(frame3_3, "dvClearCurrentPB");
    layout16->addWidget(dvClearCurrentPB);
    layout16->addItem(FormKit::vSpacer(20, 47));
    frame3_3Layout->addLayout(layout16);

    layout10_3 = FormKit::nestedVBox("layout10_3");
    textLabel1_3 = FormKit::make<QLabel>(frame3_3, "textLabel1_3");
    layout10_3->addWidget(textLabel1_3);
    dvSelectedList = makeVariableList(frame3_3, "dvSelectedList", tr("Name"), tr("Text1"));
    layout10_3->addWidget(dvSelectedList);
    frame3_3Layout->addLayout(layout10_3);

    layout12_3 = FormKit::nestedVBox("layout12_3");
    layout12_3->addItem(FormKit::vSpacer(20, 40));
    dvUpPB = makeArrowButton(frame3_3, "dvUpPB", upArrowPixmap);
    layout12_3->addWidget(dvUpPB);
    dvDownPB = makeArrowButton(frame3_3, "dvDownPB", downArrowPixmap);
    layout12_3->addWidget(dvDownPB);
    layout12_3->addItem(FormKit::vSpacer(20, 40));
    frame3_3Layout->addLayout(layout12_3);
    modelMatrixDialogBaseLayout->addWidget(frame3_3);

    // OK is the default button: Return anywhere the dialog gets it is OK.
    layout19 = FormKit::nestedHBox("layout19");
    layout19->addItem(FormKit::hSpacer(200, 20));
    buttonOk = FormKit::make<QPushButton>(this, "buttonOk");
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    layout19->addWidget(buttonOk);
    buttonCancel = FormKit::make<QPushButton>(this, "buttonCancel");
    buttonCancel->setAutoDefault(true);
    layout19->addWidget(buttonCancel);
    modelMatrixDialogBaseLayout->addLayout(layout19);

    languageChange();
    FormKit::resizeToDesign(this, QSize(732, 823));

    using D = modelMatrixDialogBase;
    connect(buttonCancel, &QPushButton::clicked, this, &D::reject);
    connect(buttonOk, &QPushButton::clicked, this, &D::slotOk);
    connect(cvSelectAllPB, &QPushButton::clicked, this, &D::slotSelectAllCv);
    connect(cvClearAllPB, &QPushButton::clicked, this, &D::slotClearAllCv);
    connect(cvSelectCurrentPB, &QPushButton::clicked, this, &D::slotSelectCurrCv);
    connect(cvClearCurrentPB, &QPushButton::clicked, this, &D::slotClearCurrCv);
    connect(cvUpPB, &QPushButton::clicked, this, &D::slotCvUp);
    connect(cvDownPB, &QPushButton::clicked, this, &D::slotCvDown);
    connect(mvClearAllPB, &QPushButton::clicked, this, &D::slotClearAllMv);
    connect(mvClearCurrentPB, &QPushButton::clicked, this, &D::slotClearCurrMv);
    connect(mvSelectAllPB, &QPushButton::clicked, this, &D::slotSelectAllMv);
    connect(mvSelectCurrentPB, &QPushButton::clicked, this, &D::slotSelectCurrMv);
    connect(mvDownPB, &QPushButton::clicked, this, &D::slotMvDown);
    connect(mvUpPB, &QPushButton::clicked, this, &D::slotMvUp);
    connect(dvClearAllPB, &QPushButton::clicked, this, &D::slotClearAllDv);
    connect(dvClearCurrentPB, &QPushButton::clicked, this, &D::slotClearCurrDv);
    connect(dvSelectAllPB, &QPushButton::clicked, this, &D::slotSelectAllDv);
    connect(dvSelectCurrentPB, &QPushButton::clicked, this, &D::slotSelectCurrDv);
    connect(dvUpPB, &QPushButton::clicked, this, &D::slotDvUp);
    connect(dvDownPB, &QPushButton::clicked, this, &D::slotDvDown);
}

modelMatrixDialogBase::~modelMatrixDialogBase() = default;

void modelMatrixDialogBase::languageChange()
{
    const QString nameColumn = tr("Name");
    const QString textColumn = tr("Text1");
    auto headers = [&](FormKit::ListView* list) {
        list->setColumnText(0, nameColumn);
        list->setColumnText(1, textColumn);
    };

    setWindowTitle(tr("Model matrix selection"));
    // Every tool tip and What's-this help of the dialog is empty.
    FormKit::clearTips(this);
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        FormKit::clearTips(w);
    for (QFrame* frame : {frame3, frame3_2, frame3_3})
        for (QWidget* w : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            FormKit::clearTips(w);

    textLabel2->setText(tr("Available Cvrs"));
    headers(cvList);
    textLabel1_4->setText(QString());
    cvSelectAllPB->setText(tr("All --->"));
    cvSelectCurrentPB->setText(tr("--->"));
    cvClearAllPB->setText(tr("<--- All"));
    cvClearCurrentPB->setText(tr("<---"));
    textLabel1->setText(tr("Selected Cvrs"));
    headers(cvSelectedList);
    cvUpPB->setText(QString());
    cvDownPB->setText(QString());

    textLabel2_2->setText(tr("Available Mvrs"));
    headers(mvList);
    textLabel2_4->setText(QString());
    mvSelectAllPB->setText(tr("All --->"));
    mvSelectCurrentPB->setText(tr("--->"));
    mvClearAllPB->setText(tr("<--- All"));
    mvClearCurrentPB->setText(tr("<---"));
    textLabel1_2->setText(tr("Selected Mvrs"));
    headers(mvSelectedList);
    mvUpPB->setText(QString());
    mvDownPB->setText(QString());

    textLabel2_3->setText(tr("Available Dvrs"));
    headers(dvList);
    textLabel3->setText(QString());
    dvSelectAllPB->setText(tr("All --->"));
    dvSelectCurrentPB->setText(tr("--->"));
    dvClearAllPB->setText(tr("<--- All"));
    dvClearCurrentPB->setText(tr("<---"));
    textLabel1_3->setText(tr("Selected Dvrs"));
    headers(dvSelectedList);
    dvUpPB->setText(QString());
    dvDownPB->setText(QString());

    // Neither button has an accelerator: clear the ones "&O" and "&C" give.
    buttonOk->setText(tr("&OK"));
    FormKit::setAccel(buttonOk, QKeySequence(QString()));
    buttonCancel->setText(tr("&Cancel"));
    FormKit::setAccel(buttonCancel, QKeySequence(QString()));
}

void modelMatrixDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void modelMatrixDialogBase::slotOk()
{
    FormKit::notImplemented(staticMetaObject, "slotOk()");
}

void modelMatrixDialogBase::slotSelectAllCv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectAllCv()");
}

void modelMatrixDialogBase::slotClearAllCv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearAllCv()");
}

void modelMatrixDialogBase::slotSelectAllMv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectAllMv()");
}

void modelMatrixDialogBase::slotClearAllMv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearAllMv()");
}

void modelMatrixDialogBase::slotSelectAllDv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectAllDv()");
}

void modelMatrixDialogBase::slotClearAllDv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearAllDv()");
}

void modelMatrixDialogBase::slotSelectCurrCv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectCurrCv()");
}

void modelMatrixDialogBase::slotClearCurrCv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearCurrCv()");
}

void modelMatrixDialogBase::slotClearCurrMv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearCurrMv()");
}

void modelMatrixDialogBase::slotClearCurrDv()
{
    FormKit::notImplemented(staticMetaObject, "slotClearCurrDv()");
}

void modelMatrixDialogBase::slotSelectCurrMv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectCurrMv()");
}

void modelMatrixDialogBase::slotSelectCurrDv()
{
    FormKit::notImplemented(staticMetaObject, "slotSelectCurrDv()");
}

void modelMatrixDialogBase::slotCvUp()
{
    FormKit::notImplemented(staticMetaObject, "slotCvUp()");
}

void modelMatrixDialogBase::slotCvDown()
{
    FormKit::notImplemented(staticMetaObject, "slotCvDown()");
}

void modelMatrixDialogBase::slotMvUp()
{
    FormKit::notImplemented(staticMetaObject, "slotMvUp()");
}

void modelMatrixDialogBase::slotMvDown()
{
    FormKit::notImplemented(staticMetaObject, "slotMvDown()");
}

void modelMatrixDialogBase::slotDvUp()
{
    FormKit::notImplemented(staticMetaObject, "slotDvUp()");
}

void modelMatrixDialogBase::slotDvDown()
{
    FormKit::notImplemented(staticMetaObject, "slotDvDown()");
}
