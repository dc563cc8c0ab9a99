// The GUI's shared enumerations: the user level an operator is logged on at
// and the kind of object a menu entry, a group item or a detail view is
// about.
#pragma once

#include <QMetaType>

namespace KorvanGui {

// The GUI's user level; the engine keeps the same level as the "LogOn="
// masks 0, 17, 34, 68, 136.
enum UserLevel { NoUser = 0, User = 1, Operator = 2, Manager = 3, Root = 4 };

// What a menu entry, a group item or a detail view is about. 12 to 24 occur
// only in menu entries.
enum DialogType {
    DtSystem = 1,
    DtAppl = 2,
    DtXvr = 4,
    DtMultiXvrPlot = 5,
    DtTable = 6,
    DtXYPlot = 7,
    DtModel = 8,
    DtModelMatrix = 9,
    DtMessages = 10,
    DtAllCvrs = 12,
    DtAllMvrs = 13,
    DtAllDvrs = 14,
    DtAllTvrs = 15,
    DtAllEvrs = 16,
    DtAllSvrs = 17,
    DtAllSampleTvrs = 18,
    DtAllXvrs = 19,
    DtRowAllModels = 20,
    DtRowActiveModels = 21,
    DtGroupAllModels = 22,
    DtGroupActiveModels = 23,
    DtFullModelMatrix = 24,
    DtCalcPvr = 25,
    DtCalcModl = 26,
    DtPriorityTable = 27,
    DtBlendMatrix = 28,
    DtImage = 29,
    DtXvrMatrix = 30,
    DtGeneric = 31,
};

// The engine's "LogOn=" mask of a GUI level (0 for anything but 1..4) and
// the GUI level of a mask (NoUser for anything but 17, 34, 68, 136).
int LevelMask(int level);
UserLevel LevelOfMask(int mask);
// "User", "Operator", "Manager", "Root" for 1..4; "" otherwise.
const char* LevelName(int level);

// The program's look, for the rest of the process: the Windows style at 10
// points. The main window sets it when it is built; form tests without one
// set it too (FakeFormHost), so that the forms look as in the program.
void SetProgramLook();

} // namespace KorvanGui

Q_DECLARE_METATYPE(KorvanGui::UserLevel)
Q_DECLARE_METATYPE(KorvanGui::DialogType)
