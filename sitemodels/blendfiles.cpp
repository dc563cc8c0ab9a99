/*
 * Builds the names of blend files and opens, appends to and closes them. Failures to open or write
 * go to the log and to the operator as a message; a caller sees only a null stream from
 * OpenBlendFile, and AppendBlendData then writes nothing.
 */
#include "blendfiles.h"

#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "outfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void Report(node* owner, const std::string& text)
{
    LogPrintf("%d: %s\n", CurN(), text.c_str());
    PostMsg(1, owner, text.c_str());
}

} // namespace

std::string BlendIdText(double id)
{
    // The short form is kept when it reads back as the same number. 1234567 becomes 1.23457e+06,
    // which reads back as 1234570, so it is written as 1234567 instead.
    char text[64];
    std::snprintf(text, sizeof text, "%g", id);
    if (!std::isfinite(id) || std::strtod(text, nullptr) == id)
        return text;
    // Beyond 15 digits a double holds no more integer digits than the
    // shortest exact form shows.
    std::snprintf(text, sizeof text, std::fabs(id) < 1e15 ? "%.0f" : "%.17g", id);
    return text;
}

// The one place where the system's "REPORTS\" names become native paths.
std::string BlendFilePath(const std::string& name)
{
    return std::string(BlendFolder) + "/" + name;
}

bool BlendFileExists(const std::string& name)
{
    return QFileInfo(QString::fromLocal8Bit(BlendFilePath(name).c_str())).isFile();
}

std::FILE* OpenBlendFile(const std::string& name, const char* mode, node* owner)
{
    const std::string path = BlendFilePath(name);
    std::string why;
    std::FILE* file = OpenOutputStream(path, mode, &why);
    if (file)
        return file;
    // Checked only after the open has failed, to tell a missing folder from other causes.
    if (!QFileInfo(QString::fromLocal8Bit(BlendFolder)).isDir())
        Report(owner, std::string("** Blend file folder ") + BlendFolder + " is missing: " + name + " not written **");
    else
        Report(owner, "** Cannot open blend file " + path + ": " + why + " **");
    return nullptr;
}

void CloseBlendFile(std::FILE* file, const std::string& name, node* owner)
{
    if (!file)
        return;
    // Read before fclose, after which the stream is gone. fclose can itself fail while writing out
    // buffered data.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
        Report(owner, "** Blend file " + BlendFilePath(name) + " not written completely **");
}

void AppendBlendData(const std::string& name, const std::function<void(std::FILE*)>& header,
                     const std::function<void(std::FILE*)>& row, node* owner)
{
    // Must be asked before opening, because append mode creates the file.
    const bool existed = BlendFileExists(name);
    std::FILE* file = OpenBlendFile(name, "a", owner);
    if (!file)
        return;
    if (!existed)
        header(file);
    row(file);
    CloseBlendFile(file, name, owner);
}
