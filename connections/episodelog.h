// The log lines of a plant value that turns bad: one line when a run of
// bad steps (an episode) begins, none while it lasts; a step that is not
// reported bad ends it. A value that keeps turning bad and good again
// writes at most PerHour such lines in any hour of plant time (the step
// number times the step length); the next line it writes counts the
// episodes passed over in between.
//
// A fault has a kind (the caller's small number: a bad quality, a failed
// read, a text where a number belongs, ...). A fault of another kind than
// the run's is a new episode, and an episode of a kind not said in the
// last hour is said whatever the count, so that a value that keeps
// turning bad one way still has each other way it fails named.
//
//   if (log.Bad())
//       LogPrintf("%d %s: OPC Bad%s\n", CurN(), name, log.PassedNote().c_str());
#pragma once

#include <climits>
#include <string>

class EpisodeLog {
public:
    static constexpr int PerHour = 5;
    // Kinds 0 .. MaxKinds - 1; others count as the last.
    static constexpr int MaxKinds = 16;

    // A bad step n of a system that steps nsecs seconds: true when it
    // begins an episode whose line is to be written. Bad() takes the
    // current system's step and step length.
    bool Bad(int n, double nsecs, int kind = 0);
    bool Bad(int kind = 0);
    // Whether the line of the episode that step n continues was written.
    bool Said(int n) const { return said_ && (n == last_ || n - 1 == last_); }
    // " (N more episodes since the last line)" for the line written now,
    // or "" when none was passed over; the count starts again.
    std::string PassedNote();

private:
    int last_ = INT_MIN; // the last bad step
    int lastKind_ = -1;  // its kind
    bool said_ = false;  // the line of its episode was written
    int passed_ = 0;
    // The plant times (seconds) of the last PerHour lines, oldest at next_.
    double times_[PerHour] = {};
    int written_ = 0;
    int next_ = 0;
    // The plant time of the last line of each kind; kindSaid_ marks those
    // said at all.
    double kindTimes_[MaxKinds] = {};
    bool kindSaid_[MaxKinds] = {};
};
