#include "logfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdarg>

FILE* LogFile = nullptr;
std::string LogFileName;

FILE* LogOpen()
{
    if (!LogFile && !LogFileName.empty())
        LogFile = std::fopen(LogFileName.c_str(), "a");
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
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(LogFile ? LogFile : stderr, fmt, ap);
    va_end(ap);
}

void LogWrite(const char* text)
{
    if (text)
        std::fputs(text, LogFile ? LogFile : stderr);
}

std::string LogBaseName(const char* arg)
{
    if (!arg)
        return std::string();
    std::string name(arg);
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
    LogClose();
    // Kept absolute, so that every engine call reopens this very file.
    const QString current = QFileInfo(QString::fromLocal8Bit((base + ".out").c_str())).absoluteFilePath();
    LogFileName = current.toLocal8Bit().toStdString();
    bool keepOld = false;
    if (QFileInfo::exists(current)) {
        const QString dated = QString::fromLocal8Bit(LogDatedName(base, msecsSinceEpoch).c_str());
        keepOld = !QFile::rename(current, dated);
    }
    LogFile = std::fopen(LogFileName.c_str(), keepOld ? "a" : "w");
    return LogFile;
}
