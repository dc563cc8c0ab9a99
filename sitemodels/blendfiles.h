// The files of the blend models: per-blend reports and the data files to
// which every completed blend appends a row, all under the folder
// "REPORTS" of the working directory (the system's "REPORTS\"). The folder
// is not created: without it nothing is written, and the log and the
// model's messages say so. Files are written as the C formats give them,
// with LF line ends, texts in Latin-1.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class node;

// The folder of the blend files, as the system names it and as opened.
constexpr const char* BlendFolder = "REPORTS";

// A blend identity as it names a report: "%g" where that gives the number
// back exactly (1234 gives "1234"); otherwise its integer digits, so that
// identities above six digits, which "%g" would round, keep files of
// their own (1234567 gives "1234567", not "1.23457e+06").
std::string BlendIdText(double id);

// The native path of a file of the folder.
std::string BlendFilePath(const std::string& name);
// Whether the file exists in the folder.
bool BlendFileExists(const std::string& name);
// Opens a file of the folder with a C mode ("w+", "a"). When it cannot be
// opened (a missing folder included) the step number, the file and the
// reason go to the log file and to owner's messages, and null is returned.
std::FILE* OpenBlendFile(const std::string& name, const char* mode, node* owner);
// Closes a file opened by OpenBlendFile; a write that failed on the way is
// reported as above.
void CloseBlendFile(std::FILE* file, const std::string& name, node* owner);
// Appends one row to a data file of the folder: header first when the
// file did not exist before.
void AppendBlendData(const std::string& name, const std::function<void(std::FILE*)>& header,
                     const std::function<void(std::FILE*)>& row, node* owner);
