// Opening the files the engine writes from scratch (saved state, data logs,
// documentation pages).
#pragma once

#include <fstream>
#include <string>

// Opens name for writing, replacing an existing file. With ownerOnly the
// file is made readable and writable by its owner only before anything is
// written into it (also when it existed with wider permissions), for files
// that hold secrets. False when the file cannot be opened.
bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly);
// The same for a file that is written on: with append the file is kept and
// written at its end, else replaced. ownerOnly as above.
bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly, bool append);

// Whether a system name can be used as the stem of a file name in the
// working directory: not empty and without a path separator (the name comes
// from the configuration, on a remote display from the master).
bool IsPlainFileStem(const std::string& stem);
