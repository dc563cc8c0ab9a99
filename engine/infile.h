// Opening a file that comes from outside (configurations, model, component
// and state files): only a regular file is read, and only up to a size
// limit. A FIFO would block the program in its open or read, a device such
// as /dev/zero never ends, and a folder holds no text: each is refused with
// a reason that the reader reports in its own words.
#pragma once

#include <cstdio>
#include <string>

// The largest outside file read: 64 MB.
constexpr long long MaxInputFileBytes = 64LL * 1024 * 1024;

enum class InputFile {
    Read,       // the file was read (or opened)
    Missing,    // it cannot be opened (no such file, no permission)
    NotRegular, // a folder, FIFO, socket or device
    TooLarge,   // beyond the limit
    Failed,     // a read error
};

// Opens name for reading without waiting for a writer (a FIFO is refused,
// not waited on). Anything but Read leaves why the file was refused in
// problem ("is a folder", "is a FIFO", "is larger than 64 MB", or the
// system's reason for Missing), and *file null.
InputFile OpenInputFile(const std::string& name, std::FILE** file, std::string& problem,
                        long long maxBytes = MaxInputFileBytes);
// Reads the whole of name into text; a file that grows beyond the limit
// while it is read is TooLarge too.
InputFile ReadInputFile(const std::string& name, std::string& text, std::string& problem,
                        long long maxBytes = MaxInputFileBytes);
// A name under which a stream opens the very file that file holds open
// (checked by OpenInputFile), not whatever name stands for by then:
// /proc/self/fd/N where the system offers it, else name itself.
std::string OpenedFileName(std::FILE* file, const std::string& name);
std::string OpenedFileName(int fd, const std::string& name);
// The text with CR LF line ends made LF.
std::string WithLfLineEnds(const std::string& raw);
