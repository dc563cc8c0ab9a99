#include "episodelog.h"

#include "appl.h"
#include "globals.h"

bool EpisodeLog::Bad(int n, double nsecs)
{
    const bool continues = n == last_ || (last_ != INT_MIN && n - 1 == last_);
    last_ = n;
    if (continues)
        return false;
    const double now = double(n) * (nsecs > 0.0 ? nsecs : 1.0);
    // The oldest of the last PerHour lines must lie an hour back (a step
    // counter started again begins a new hour).
    const double oldest = times_[next_];
    said_ = written_ < PerHour || now - oldest >= 3600.0 || now < oldest;
    if (!said_) {
        ++passed_;
        return false;
    }
    times_[next_] = now;
    next_ = (next_ + 1) % PerHour;
    if (written_ < PerHour)
        ++written_;
    return true;
}

bool EpisodeLog::Bad() { return Bad(CurN(), CurSystem ? double(CurSystem->Nsecs) : 0.0); }

std::string EpisodeLog::PassedNote()
{
    if (passed_ == 0)
        return std::string();
    const std::string note = " (" + std::to_string(passed_) + " more episodes since the last line)";
    passed_ = 0;
    return note;
}
