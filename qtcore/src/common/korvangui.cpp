/*
 * Translates GUI user levels to engine masks, back again and to names by stateless lookups with a
 * neutral answer for unknown input, and sets the style and font of the whole process.
 */
#include "korvangui.h"

#include "appl.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace KorvanGui {

int LevelMask(int level)
{
    switch (level) {
    // The leading :: reaches the engine's UserLevel; inside this namespace the plain name is the
    // GUI enum.
    case User: return ::UserLevel::USER;
    case Operator: return ::UserLevel::OPER;
    case Manager: return ::UserLevel::MNGR;
    case Root: return ::UserLevel::ROOT;
    default: return 0;
    }
}

UserLevel LevelOfMask(int mask)
{
    switch (mask) {
    case ::UserLevel::USER: return User;
    case ::UserLevel::OPER: return Operator;
    case ::UserLevel::MNGR: return Manager;
    case ::UserLevel::ROOT: return Root;
    default: return NoUser;
    }
}

const char* LevelName(int level)
{
    switch (level) {
    case User: return "User";
    case Operator: return "Operator";
    case Manager: return "Manager";
    case Root: return "Root";
    default: return "";
    }
}

void SetProgramLook()
{
    // create() returns null for a style Qt does not have; the current style then stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    QFont font = QApplication::font();
    font.setPointSize(10);
    QApplication::setFont(font);
}

} // namespace KorvanGui
