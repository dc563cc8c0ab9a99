#include "korvangui.h"

#include "appl.h"

namespace KorvanGui {

int LevelMask(int level)
{
    switch (level) {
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

} // namespace KorvanGui
