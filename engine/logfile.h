// The engine's log file: one text stream per process, opened for appending
// around every engine call and closed in between.
#pragma once

#include <cstdio>
#include <string>

// The open log stream, or null between engine calls.
extern FILE* LogFile;
// The log's file name, kept so that each engine call can reopen it.
extern std::string LogFileName;

// Opens LogFileName for appending when it is not open; returns the stream
// (null when the file cannot be opened).
FILE* LogOpen();
// Closes the log stream when it is open.
void LogClose();

// Opens the log for its lifetime when it is closed (outside an engine call,
// where the operator's changes arrive), so that what is written meanwhile
// reaches the file rather than stderr; closes it again only then.
class LogScope {
public:
    LogScope() : opened_(!LogFile && LogOpen()) {}
    ~LogScope()
    {
        if (opened_)
            LogClose();
    }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    bool opened_;
};

// Keeps a copy of the text written to the log (file or stderr) while it
// lives, for a caller that shows it elsewhere as well. Captures nest: each
// keeps what was written during its own lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& Text() const { return text_; }

private:
    friend void LogCaptureAppend(const char* text, size_t length);
    LogCapture* outer_;
    std::string text_;
};

// Writes formatted text to the log when it is open; otherwise to stderr, so
// that nothing reported outside an engine call is lost.
void LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes text unchanged (no formatting).
void LogWrite(const char* text);
// Writes the text and a line end, opening the log for it when no engine
// call has it open (the operator's actions arrive between engine calls).
void LogLineAnyTime(const std::string& line);
// A message posted to the log (no message box took it) is written as a line
// end and the message, and its line is left open for the pieces that follow
// it: after writing it, the poster calls LogMessageLine, and the pieces go
// through LogAppend. Any other text written next starts a line of its own.
void LogMessageLine();
void LogAppend(const char* text);

// Start of a program run.
// The log's base name for a configuration argument: the file's own name
// (the text after its last "/" or "\") cut before its first "."; empty for
// no argument. "C:\cfg\plant.rev.cnfg" and "./plant.cfg" both give "plant".
std::string LogBaseName(const char* arg);
// The name an earlier log is kept under: base, "_", the local date and time
// as yyyyMMdd_hhmm, ".out"; when a log was already kept under that name (an
// earlier start in the same minute), "_2", "_3", ... is added before ".out"
// so that no earlier log is overwritten.
std::string LogDatedName(const std::string& base, long long msecsSinceEpoch);
// The same for a file of another extension (ext with its "."), as the
// change log keeps the one of the run before.
std::string DatedFileName(const std::string& base, const std::string& ext, long long msecsSinceEpoch);
// Moves an existing log (base followed by ".out") to its dated name and
// opens a new one (truncated), keeping its name in LogFileName. An old log
// that cannot be moved is appended to rather than lost. Returns the stream
// (null when it cannot be opened).
FILE* LogStart(const std::string& base, long long msecsSinceEpoch);
