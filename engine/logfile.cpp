#include "logfile.h"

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
