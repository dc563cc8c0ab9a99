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

// Writes formatted text to the log when it is open; otherwise to stderr, so
// that nothing reported outside an engine call is lost.
void LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes text unchanged (no formatting).
void LogWrite(const char* text);
