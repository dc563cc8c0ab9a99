#include "episodelog.h"

#include "appl.h"
#include "globals.h"

bool EpisodeLog::Bad(int n, double nsecs, int kind)
{
    if (kind < 0 || kind >= MaxKinds)
        kind = MaxKinds - 1;
    const bool continues = n == last_ || (last_ != INT_MIN && n - 1 == last_);
    const bool sameKind = kind == lastKind_;
    last_ = n;
    lastKind_ = kind;
    if (continues && sameKind)
        return false;
    const double now = double(n) * (nsecs > 0.0 ? nsecs : 1.0);
    // The oldest of the last PerHour lines must lie an hour back (a step
    // counter started again begins a new hour); a kind not said within the
    // hour is said in any case.
    const auto withinHour = [now](double then) { return now >= then && now - then < 3600.0; };
    const double oldest = times_[next_];
    const bool kindNew = !kindSaid_[kind] || !withinHour(kindTimes_[kind]);
    said_ = written_ < PerHour || !withinHour(oldest) || kindNew;
    if (!said_) {
        ++passed_;
        return false;
    }
    times_[next_] = now;
    next_ = (next_ + 1) % PerHour;
    if (written_ < PerHour)
        ++written_;
    kindTimes_[kind] = now;
    kindSaid_[kind] = true;
    return true;
}

bool EpisodeLog::Bad(int kind) { return Bad(CurN(), CurSystem ? double(CurSystem->Nsecs) : 0.0, kind); }

std::string EpisodeLog::PassedNote()
{
    if (passed_ == 0)
        return std::string();
    const std::string note = " (" + std::to_string(passed_) + " more episodes since the last line)";
    passed_ = 0;
    return note;
}
