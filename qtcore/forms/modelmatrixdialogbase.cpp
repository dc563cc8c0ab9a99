/*
 * Builds the model matrix dialog, puts the arrow pictures on its six move buttons and ties every
 * button to a slot. A click goes straight to a virtual slot of this class, except that Cancel goes
 * to reject(). The bodies here only report through notImplemented() and touch neither the lists
 * nor the dialog's result, so the derived dialog supplies the behaviour by overriding them. The
 * constructor's order matters: the pictures are made first, the widgets next, and the connections
 * last.
 */
#include "modelmatrixdialogbase.h"

#include <QIcon>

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

// The first string gives width, height, number of colours and characters per pixel, and the rest
// must agree with it. Here 60 colour lines (the dot, 26 small letters, 26 capitals and the digits
// 0 to 6) and 22 rows follow, 83 strings in all. A colour added without raising the 60 would be
// read as a pixel row.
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

}  // namespace

// The pixmaps are initialised from the XPM arrays before the body runs, so they are ready when the
// buttons need them. A QPixmap needs a running QGuiApplication, so the dialog cannot be
// constructed before the application object.
modelMatrixDialogBase::modelMatrixDialogBase(QWidget* parent, const char* name, bool modal,
                                             Qt::WindowFlags fl)
    : FormBase(parent, fl), upArrowPixmap(upArrowXpm), downArrowPixmap(downArrowXpm)
{
    // Qt applies a change of modality when a dialog is shown, so it is set here while the dialog
    // is still hidden.
    setModal(modal);
    // The button and list pointers used below belong to the designed form and can be used only
    // once it is built.
    build(name);
    // The up and down buttons show only their arrow pictures, at their own
    // size.
    for (QPushButton* up : {cvUpPB, mvUpPB, dvUpPB}) {
        up->setIcon(QIcon(upArrowPixmap));
        // Without this the style's default icon size would apply, and a QIcon scales a larger
        // picture down to it, so the 22 x 22 arrow could shrink.
        up->setIconSize(upArrowPixmap.size());
    }
    for (QPushButton* down : {cvDownPB, mvDownPB, dvDownPB}) {
        down->setIcon(QIcon(downArrowPixmap));
        down->setIconSize(downArrowPixmap.size());
    }
    finish();

    using D = modelMatrixDialogBase;
    // Cancel needs no slot of its own: reject() hides the dialog and sets its result to Rejected.
    connect(buttonCancel, &QPushButton::clicked, this, &D::reject);
    // OK is not tied to accept(), so the dialog stays open until an override of slotOk() closes
    // it. That lets the override check or store the selection first.
    connect(buttonOk, &QPushButton::clicked, this, &D::slotOk);
    // A connection to a virtual member calls the most derived override, so a derived dialog only
    // has to override the slot. Connecting the same button again there would run the slot twice
    // per click.
    connect(cvSelectAllPB, &QPushButton::clicked, this, &D::slotSelectAllCv);
    connect(cvClearAllPB, &QPushButton::clicked, this, &D::slotClearAllCv);
    connect(cvSelectCurrentPB, &QPushButton::clicked, this, &D::slotSelectCurrCv);
    connect(cvClearCurrentPB, &QPushButton::clicked, this, &D::slotClearCurrCv);
    // The clicked() signal carries a checked flag, which is dropped because these slots take no
    // argument. An override has to find the current variable in its own list.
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

// An override in a derived dialog has to call this one too, or the retranslate() step is skipped.
void modelMatrixDialogBase::languageChange()
{
    retranslate();
}

void modelMatrixDialogBase::slotOk()
{
    notImplemented("slotOk()");
}

void modelMatrixDialogBase::slotSelectAllCv()
{
    notImplemented("slotSelectAllCv()");
}

void modelMatrixDialogBase::slotClearAllCv()
{
    notImplemented("slotClearAllCv()");
}

void modelMatrixDialogBase::slotSelectAllMv()
{
    notImplemented("slotSelectAllMv()");
}

void modelMatrixDialogBase::slotClearAllMv()
{
    notImplemented("slotClearAllMv()");
}

void modelMatrixDialogBase::slotSelectAllDv()
{
    notImplemented("slotSelectAllDv()");
}

void modelMatrixDialogBase::slotClearAllDv()
{
    notImplemented("slotClearAllDv()");
}

// The current-variable slots also run when the list has no current entry, since nothing here
// disables the buttons; an override has to allow for that.
void modelMatrixDialogBase::slotSelectCurrCv()
{
    notImplemented("slotSelectCurrCv()");
}

void modelMatrixDialogBase::slotClearCurrCv()
{
    notImplemented("slotClearCurrCv()");
}

void modelMatrixDialogBase::slotClearCurrMv()
{
    notImplemented("slotClearCurrMv()");
}

void modelMatrixDialogBase::slotClearCurrDv()
{
    notImplemented("slotClearCurrDv()");
}

void modelMatrixDialogBase::slotSelectCurrMv()
{
    notImplemented("slotSelectCurrMv()");
}

void modelMatrixDialogBase::slotSelectCurrDv()
{
    notImplemented("slotSelectCurrDv()");
}

// The move slots are called whatever the position of the entry, so an override has to handle the
// first entry on the way up and the last on the way down.
void modelMatrixDialogBase::slotCvUp()
{
    notImplemented("slotCvUp()");
}

void modelMatrixDialogBase::slotCvDown()
{
    notImplemented("slotCvDown()");
}

void modelMatrixDialogBase::slotMvUp()
{
    notImplemented("slotMvUp()");
}

void modelMatrixDialogBase::slotMvDown()
{
    notImplemented("slotMvDown()");
}

void modelMatrixDialogBase::slotDvUp()
{
    notImplemented("slotDvUp()");
}

void modelMatrixDialogBase::slotDvDown()
{
    notImplemented("slotDvDown()");
}
