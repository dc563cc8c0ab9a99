// Opening the files the engine writes: the logs it writes on (data logs,
// change log) and the files it writes whole (saved state, documentation
// pages, state files).
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Every file the program opens for writing is opened through one of these:
// only a regular file is written on, or a new one created. A FIFO would
// block the open or the writes until some reader comes, a device or a
// socket would take the text somewhere else; each is refused, and so is a
// folder. A name that is a symbolic link is written where the link points.
//
// Opens name for writing (created when it does not exist): with append at
// its end, else emptied. With ownerOnly the file is made readable and
// writable by its owner only before anything is written into it (also when
// it existed with wider permissions), for files that hold secrets. Returns
// the descriptor, or -1 with the reason in why ("is a FIFO, not a regular
// file", or the system's).
int OpenOutputDescriptor(const std::string& name, bool append, bool ownerOnly, std::string* why = nullptr);
// The same as a C stream; mode is "w", "a", "w+" or "a+" (read back too).
std::FILE* OpenOutputStream(const std::string& name, const char* mode, std::string* why = nullptr);
// The same as a C++ stream, replacing an existing file; false when it cannot
// be opened.
bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly);
// The same for a file that is written on: with append the file is kept and
// written at its end, else replaced. ownerOnly as above.
bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly, bool append);

// Whether a system name can be used as the stem of a file name in the
// working directory: not empty and without a path separator (the name comes
// from the configuration, on a remote display from the master).
bool IsPlainFileStem(const std::string& stem);

// A file written whole or not at all. The text goes to a temporary file in
// the same folder ("<name>.<pid>_<start>-<n>.tmp": the writer's process
// number and that process's start); Commit flushes and syncs it and
// only then renames it over the file, so that a full disk, a file-size
// limit or the program's end in the middle of the writing (a kill, a power
// cut) leaves the old file byte for byte. Until Commit nothing of the old
// file changes; a WholeFile destroyed without Commit removes its temporary
// file. A name that is a symbolic link is written where the link points.
//
// A writer holds a lock (flock) on its temporary file from its creation
// until it is renamed or removed: a temporary file that nobody holds is one
// whose writer was cut off, in whatever process, container or machine that
// shares the folder, whatever its process number says. In a folder that
// takes no locks (a network folder without its lock service) the file is
// written without one, said once for the folder, and a temporary file there
// is a cut-off writer's when the process its name gives runs no more here,
// or a process of that number runs that started at another time (the
// number given again, after the writer ended or the machine was started
// again), or it is this one and none of its writers has the file. Files
// of the form writers wrote before their start was in the name
// ("<name>.<pid>-<n>.tmp") are read too, by their number alone. The first
// WholeFile of a kind in a folder removes what cut-off writers of that kind
// left there (TidyFolder); files of other names are never touched.
//
//   WholeFile out;
//   if (!out.Open("plant_s.cfg", false)) ... cannot open ...
//   out << ...;
//   if (!out.Commit()) ... cannot write (out.Error() says why) ...
//
// Two files that belong together are Finished each first and Replaced
// after both are whole.
class WholeFile : public std::ostream {
public:
    WholeFile();
    ~WholeFile() override;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file for name. With ownerOnly it is readable and
    // writable by its owner only; otherwise it takes the permissions of the
    // file it replaces (new files: the usual ones). kind names the files of
    // its kind in the folder as a pattern of file names ("*.html"), whose
    // left temporary files the first such writer in the folder removes;
    // without one, the kind is name's own file. False when the folder takes
    // no file or the name is a folder.
    bool Open(const std::string& name, bool ownerOnly, const char* kind = nullptr);
    // Writes out what is buffered, syncs the temporary file to the disk and
    // closes it. False on any write error (the temporary file is removed).
    bool Finish();
    // Renames the finished temporary file over the file and syncs the
    // folder. False when it cannot (the temporary file is removed).
    bool Replace();
    // Finish and Replace.
    bool Commit();
    // Gives up: the temporary file is removed, the file stays as it was.
    void Discard();
    // The file written (as given to Open).
    const std::string& Name() const { return name_; }
    // Why the last step failed ("" when none did).
    const std::string& Error() const { return error_; }

    // Where a WholeFile of name writes: a link's destination, else name.
    static std::string Target(const std::string& name);
    // The temporary files that writers of name left when they were ended
    // before Commit (a kill, a power cut): regular files named exactly
    // "<target>.<pid>_<start>-<n>.tmp" or "<target>.<pid>-<n>.tmp" beside
    // the Target that no writer holds.
    static std::vector<std::string> LeftBehind(const std::string& name);
    // Holds a file that LeftBehind named, so that it can be read, renamed or
    // removed without a writer taking it up meanwhile: a writer that
    // created it and has yet to lock it finds it gone or taken, and makes
    // another. Not held (Held() false) when its writer holds it after all,
    // or it is gone.
    class Hold {
    public:
        explicit Hold(const std::string& path);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool Held() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };
    // Removes what LeftBehind names, each while it is held; returns how
    // many files.
    static int RemoveLeftBehind(const std::string& name);
    // Removes the temporary files that cut-off writers left in folder ("."
    // is the working folder) for the names that match kind (a pattern of
    // file names, as for Open); returns how many. Logs a line when it
    // removed some.
    static int TidyFolder(const std::string& folder, const std::string& kind);
    // Tidies folder of kind the first time this process writes or reads
    // files of that kind there; later calls do nothing.
    static void TidyFolderOnce(const std::string& folder, const std::string& kind);
    // Renames a whole file over name's Target and syncs the folder, so that
    // the new name lasts; false when the rename fails (errno says why).
    static bool PutInPlace(const std::string& whole, const std::string& name);

private:
    class Buffer;
    void Fail(const char* step, int error);

    std::unique_ptr<Buffer> buf_;
    std::string name_;   // as given
    std::string target_; // where it is written (a link's destination)
    std::string temp_;   // the temporary file, "" when there is none
    int lock_ = -1;      // holds the temporary file (and its lock) until it is renamed or removed
    bool finished_ = false;
    std::string error_;
};

// How the program locks a file (flock's form: 0, or -1 with errno). Tests
// put a folder's answers in place (a network folder without its lock
// service answers ENOLCK); SetFileLocker returns the one it replaced, and
// null puts flock back.
using FileLocker = int (*)(int fd, int operation);
FileLocker SetFileLocker(FileLocker locker);

// Makes a write beyond the process's file-size limit fail with an error
// (EFBIG) that the writer reports, instead of a signal (SIGXFSZ) that ends
// the program without a word. The program calls it once at its start.
void IgnoreFileSizeSignal();
