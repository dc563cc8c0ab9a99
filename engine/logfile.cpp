/*
 * Writes the engine's log text to the open log file, or to stderr while none is open, and copies
 * it to the living captures. Formatted and plain text goes through Put, which first ends a message
 * line left open; LogAppend bypasses Put to continue that line. LogStart sets the file name that
 * LogOpen later reopens, so it has to run before LogOpen can open anything.
 */
#include "logfile.h"

#include "outfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdarg>
#include <cstring>
#include <vector>

FILE* LogFile = nullptr;
std::string LogFileName;

// Hands written text to the captures (LogCapture) that live.
void LogCaptureAppend(const char* text, size_t length);

namespace {

// A message posted to the log leaves its line open for the pieces that
// follow it (LogAppend); where it went (the log file or stderr).
bool messageOpen = false;
// Kept because the destination can change between calls: a message left open on stderr must not
// put a blank line into the log file opened afterwards.
std::string messageOpenIn;

const std::string& Destination()
{
    static const std::string stderrName = "<stderr>";
    return LogFile ? LogFileName : stderrName;
}

LogCapture* innermostCapture = nullptr;

void Write(const char* text, size_t length)
{
    std::fwrite(text, 1, length, LogFile ? LogFile : stderr);
    LogCaptureAppend(text, length);
}

// Any other text ends an open message line first, unless it begins with a
// line end itself.
void Put(const char* text, size_t length)
{
    // Empty text leaves an open message open, and text[0] below is read only when there is a
    // character.
    if (length == 0)
        return;
    if (messageOpen && messageOpenIn == Destination() && text[0] != '\n')
        Write("\n", 1);
    messageOpen = false;
    Write(text, length);
}

} // namespace

void LogCaptureAppend(const char* text, size_t length)
{
    // Walks from the innermost capture outwards, so text written inside a nested capture reaches
    // the enclosing ones too.
    for (LogCapture* c = innermostCapture; c; c = c->outer_)
        c->text_.append(text, length);
}

LogCapture::LogCapture() : outer_(innermostCapture)
{
    innermostCapture = this;
}

LogCapture::~LogCapture()
{
    // Captures must end in the reverse order of their creation, since this simply restores the
    // enclosing one.
    innermostCapture = outer_;
}

FILE* LogOpen()
{
    if (!LogFile && !LogFileName.empty())
        LogFile = OpenOutputStream(LogFileName, "a");
    return LogFile;
}

void LogClose()
{
    if (LogFile) {
        std::fclose(LogFile);
        LogFile = nullptr;
    }
}

void LogPrintf(const char* fmt, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
    va_copy(again, ap);
    const int length = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    // The terminating null needs a place: 511 characters fit the buffer, while 512 take the second
    // pass with a vector of 513.
    if (length >= 0 && size_t(length) < sizeof small) {
        Put(small, size_t(length));
    } else if (length >= 0) {
        std::vector<char> text(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        Put(text.data(), size_t(length));
    }
    va_end(again);
}

void LogWrite(const char* text)
{
    if (text)
        Put(text, std::strlen(text));
}

void LogLineAnyTime(const std::string& line)
{
    LogScope log;
    LogWrite((line + "\n").c_str());
}

void LogMessageLine()
{
    messageOpen = true;
    messageOpenIn = Destination();
}

void LogAppend(const char* text)
{
    if (!text || !*text)
        return;
    const bool open = messageOpen;
    messageOpen = false;
    Write(text, std::strlen(text));
    messageOpen = open;
}

std::string LogBaseName(const char* arg)
{
    if (!arg)
        return std::string();
    std::string name(arg);
    // The directory goes first; otherwise the leading dot of "./plant.cfg" would cut the name to
    // nothing.
    const size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name.erase(0, sep + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string DatedFileName(const std::string& base, const std::string& ext, long long msecsSinceEpoch)
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("_yyyyMMdd_hhmm"));
    const std::string stem = base + stamp.toStdString();
    std::string name = stem + ext;
    for (int k = 2; QFileInfo::exists(QString::fromLocal8Bit(name.c_str())); ++k)
        name = stem + "_" + std::to_string(k) + ext;
    return name;
}

std::string LogDatedName(const std::string& base, long long msecsSinceEpoch)
{
    return DatedFileName(base, ".out", msecsSinceEpoch);
}

FILE* LogStart(const std::string& base, long long msecsSinceEpoch)
{
    // Closed before the rename, so that no stream stays attached to the file being moved away.
    LogClose();
    // Kept absolute, so that every engine call reopens this very file.
    const QString current = QFileInfo(QString::fromLocal8Bit((base + ".out").c_str())).absoluteFilePath();
    LogFileName = current.toLocal8Bit().toStdString();
    bool keepOld = false;
    if (QFileInfo::exists(current)) {
        const QString dated = QString::fromLocal8Bit(LogDatedName(base, msecsSinceEpoch).c_str());
        keepOld = !QFile::rename(current, dated);
    }
    LogFile = OpenOutputStream(LogFileName, keepOld ? "a" : "w");
    messageOpen = false;
    return LogFile;
}
