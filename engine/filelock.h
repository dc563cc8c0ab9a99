// An exclusive claim on a file that a system writes for as long as it runs
// (its change log, its data log), so that a second writer of the same name
// finds it taken: another program in the same folder, or another system of
// this one. The claim is an advisory lock (flock) on an open descriptor of
// the file, held until Release or destruction; a lock held through another
// descriptor of the same file, in this process or another, makes Take
// answer Busy. It keeps nothing from being written by a program that does
// not ask for the lock.
//
//   FileLock lock;
//   if (lock.Take("plant.chg") == FileLock::Busy)
//       ... write "plant_2.chg" instead ...
#pragma once

#include <string>

class FileLock {
public:
    enum Result {
        Taken,     // the lock is this object's (the file exists)
        Busy,      // another holder has it
        Unlocked,  // the file cannot be opened or locked here: nothing held
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on the file of that name, creating the file (empty)
    // when it does not exist; its content is left as it is. A lock this
    // object holds on another file is given up once the new one is taken
    // (kept when the answer is Busy or Unlocked); one on the same name
    // that still names the locked file is simply kept.
    Result Take(const std::string& name);
    void Release();
    // Whether the lock on the file of that name is held through some
    // descriptor (another program's, or another holder's in this one). A
    // file that does not exist or cannot be opened is held by nobody.
    // Creates nothing and keeps nothing.
    static bool HeldElsewhere(const std::string& name);
    bool Held() const { return fd_ >= 0; }
    // The name the lock was taken under ("" when none is held).
    const std::string& Name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};
