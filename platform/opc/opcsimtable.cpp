// The item table of the simulated OPC server: items, lags and the plant's
// speed from a small text file, checked as a whole before anything is taken.
#include "opcsim.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

namespace OpcSim {

namespace {

// Bounds for one table: the length of a single line, and the item and lag lines taken together.
constexpr size_t MaxLine = 4096;
constexpr size_t MaxStatements = 100000;

// Matching is exact, so "r8" is not found where "R8" is, and a type outside this list cannot be
// declared by an item line.
const std::map<std::string, VARTYPE>& TypeNames()
{
    static const std::map<std::string, VARTYPE> names = {
        {"I1", VT_I1},   {"UI1", VT_UI1}, {"I2", VT_I2},     {"UI2", VT_UI2},   {"I4", VT_I4},
        {"UI4", VT_UI4}, {"I8", VT_I8},   {"UI8", VT_UI8},   {"R4", VT_R4},     {"R8", VT_R8},
        {"BOOL", VT_BOOL}, {"DATE", VT_DATE}, {"CY", VT_CY}, {"BSTR", VT_BSTR},
    };
    return names;
}

// Splits a line into words: blanks and tabs separate, a text in double
// quotes is one word without its quotes, "#" outside quotes ends the line.
bool SplitLine(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    // The caller passes the same vector for each line, so words of the line before must go first.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so that a file with CR LF line ends does not leave
        // one stuck to its last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "a text in double quotes is not closed";
                return false;
            }
            // Two quotes with nothing between them give an empty word, which still counts as a
            // word; the check for an empty item ID relies on that.
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // Only a separator ends a plain word, so a "#" or a quote in its middle, as in Tank#1,
            // stays part of it.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool ParseNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    // A successful strtod leaves errno as it was, so an old error would otherwise refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // The whole word must be used up: "5x" stops at the x and fails. "1e999" sets errno, and "inf"
    // and "nan", which strtod accepts, fail isfinite.
    return end && *end == 0 && errno == 0 && std::isfinite(value);
}

// One accepted item line, kept until the whole table has passed. A VT_BSTR row uses text, the
// other types use value.
struct ItemRow {
    std::string id;
    VARTYPE type;
    double value;
    std::string text;
    DWORD rights;
};

struct LagRow {
    std::string read;
    std::string written;
    double tau;
    double gain;
    double bias;
    double deadTime;
};

} // namespace

bool Simulation::LoadItemTable(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "item table " + path + ": cannot be opened";
        return false;
    }
    return LoadItemTable(in, path, error);
}

// Works in two passes: the loop parses and checks each line into rows, lags and speed, and only
// the tail calls AddItem, AddLag and SetSpeed. A new check belongs in the loop, so that a refused
// table leaves the simulation unchanged. An empty stream is a valid table that adds nothing.
bool Simulation::LoadItemTable(std::istream& in, const std::string& path, std::string* error)
{
    std::string why;
    auto fail = [&](int line, const std::string& text) {
        if (error)
            *error = "item table " + path + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " + text;
        return false;
    };

    std::vector<ItemRow> rows;
    std::vector<LagRow> lags;
    std::map<std::string, VARTYPE> declared;
    std::map<std::string, int> lagsOn; // lags per read item
    double speed = 0.0;                // 0: not given
    std::string line;
    std::vector<std::string> w;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > MaxLine)
            return fail(number, "the line is longer than " + std::to_string(MaxLine) + " characters");
        if (!SplitLine(line, w, why))
            return fail(number, why);
        if (w.empty())
            continue;
        // Tested before the line is parsed: the 100000th item or lag still passes, and any
        // statement after it fails.
        if (rows.size() + lags.size() >= MaxStatements)
            return fail(number, "more than " + std::to_string(MaxStatements) + " statements");
        if (w[0] == "item") {
            if (w.size() < 3 || w.size() > 5)
                return fail(number, "expected: item <ID> <type> [<value>] [r|w|rw]");
            ItemRow row{w[1], VT_EMPTY, 0.0, std::string(), OPC_READABLE | OPC_WRITEABLE};
            auto type = TypeNames().find(w[2]);
            if (type == TypeNames().end())
                return fail(number, "unknown type '" + w[2] + "'");
            row.type = type->second;
            // next points at the first word not yet used, as value and access are both optional.
            // With "item T1 R8 r" the word r is no value, so value stays 0 and r sets the access;
            // with "item T1 R8 5" the 5 is the value and the access stays rw.
            size_t next = 3;
            if (w.size() > next && w[next] != "r" && w[next] != "w" && w[next] != "rw") {
                if (row.type == VT_BSTR) {
                    row.text = w[next];
                } else {
                    if (!ParseNumber(w[next], row.value))
                        return fail(number, "'" + w[next] + "' is no number");
                    // A trial conversion whose result is dropped; the row keeps the double. A
                    // value of 300 for UI1, which ends at 255, is refused here. Strings took the
                    // other branch, so neither VARIANT owns memory to clear.
                    VARIANT v, out;
                    VariantInit(&v);
                    VariantInit(&out);
                    v.vt = VT_R8;
                    v.dblVal = row.value;
                    if (FAILED(VariantChangeType(&out, &v, 0, row.type)))
                        return fail(number, "the value " + w[next] + " does not fit type " + w[2]);
                }
                ++next;
            }
            if (w.size() > next) {
                const std::string& r = w[next];
                if (r == "r")
                    row.rights = OPC_READABLE;
                else if (r == "w")
                    row.rights = OPC_WRITEABLE;
                else if (r == "rw")
                    row.rights = OPC_READABLE | OPC_WRITEABLE;
                else
                    return fail(number, "access must be r, w or rw, not '" + r + "'");
                ++next;
            }
            // Catches words in the wrong order: in "item T1 R8 r 5" the r is used as access and
            // the 5 is left over.
            if (w.size() > next)
                return fail(number, "unexpected '" + w[next] + "'");
            if (row.id.empty())
                return fail(number, "the item ID is empty");
            // Must come before the move below, which takes the ID out of row. Later lag lines look
            // the item up here, since AddItem has not run yet.
            declared[row.id] = row.type;
            rows.push_back(std::move(row));
        } else if (w[0] == "lag") {
            if (w.size() < 4 || w.size() > 7)
                return fail(number,
                            "expected: lag <read ID> <written ID> <tau seconds> [<gain> [<bias> [<dead time seconds>]]]");
            // Gain 1, bias 0 and no dead time hold unless given: "lag A B 10 2" means tau 10, gain
            // 2, bias 0, dead time 0.
            LagRow lag{w[1], w[2], 0.0, 1.0, 0.0, 0.0};
            if (!ParseNumber(w[3], lag.tau) || lag.tau < 0.0)
                return fail(number, "the time constant must be a number of seconds, 0 or more");
            if (w.size() > 4 && !ParseNumber(w[4], lag.gain))
                return fail(number, "'" + w[4] + "' is no number");
            if (w.size() > 5 && !ParseNumber(w[5], lag.bias))
                return fail(number, "'" + w[5] + "' is no number");
            if (w.size() > 6 && (!ParseNumber(w[6], lag.deadTime) || lag.deadTime < 0.0 || lag.deadTime > MaxDeadTime))
                return fail(number, "the dead time must be a number of seconds from 0 to " +
                                        std::to_string(int(MaxDeadTime)));
            // Both ends of a lag must be numeric. A declaration in this table goes before an item
            // the simulation already has, and the item line must stand above the lag line.
            for (const std::string* id : {&lag.read, &lag.written}) {
                const bool known =
                    declared.count(*id) ? declared[*id] != VT_BSTR : HasItem(*id) && ValueType(*id) != VT_BSTR;
                if (!known)
                    return fail(number, "'" + *id + "' is no number item declared before");
            }
            // The count starts from the lags the simulation already has on the item, so the limit
            // covers old and new ones together: with 2 there, the first lag line here makes 3.
            auto on = lagsOn.find(lag.read);
            if (on == lagsOn.end())
                on = lagsOn.emplace(lag.read, LagCount(lag.read)).first;
            if (++on->second > MaxLagsPerItem)
                return fail(number, "more than " + std::to_string(MaxLagsPerItem) + " lags on '" + lag.read + "'");
            lags.push_back(std::move(lag));
        } else if (w[0] == "speed") {
            if (w.size() != 2)
                return fail(number, "expected: speed <plant seconds per second>");
            // An accepted speed is above 0, so 0 can serve as the mark for "not given".
            if (speed > 0.0)
                return fail(number, "the speed is given twice");
            if (!ParseNumber(w[1], speed) || speed <= 0.0 || speed > MaxSpeed)
                return fail(number, "the speed must be a number above 0 and at most " + std::to_string(int(MaxSpeed)));
        } else {
            return fail(number, "unknown statement '" + w[0] + "' (item, lag or speed)");
        }
    }
    // getline also stops at the normal end of the stream; bad() is set only for a real read
    // failure, which would otherwise pass a cut-off table as complete.
    if (in.bad())
        return fail(number, "read error");

    // Items go in before lags, because a lag may name an item that this same table declares.
    for (const ItemRow& row : rows) {
        if (row.type == VT_BSTR)
            AddTextItem(row.id, row.text, row.rights);
        else
            AddItem(row.id, row.type, row.value, row.rights);
    }
    for (const LagRow& lag : lags)
        AddLag(lag.read, lag.written, lag.tau, lag.gain, lag.bias, lag.deadTime);
    if (speed > 0.0)
        SetSpeed(speed);
    return true;
}

} // namespace OpcSim
