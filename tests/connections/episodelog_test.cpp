// The log budget of plant values that turn bad: a line per run of bad
// steps, at most five an hour of plant time, the passed-over runs counted
// into the next line.
#include "episodelog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EpisodeLog, ALinePerRunOfBadStepsAndAtMostFiveAnHour)
{
    // Steps of a minute, bad every other step: a run each time, a line for
    // the first five in the hour, then none until the first one's hour is
    // over.
    EpisodeLog log;
    std::vector<int> said;
    std::vector<std::string> notes;
    for (int n = 1; n <= 200; n += 2)
        if (log.Bad(n, 60.0)) {
            said.push_back(n);
            notes.push_back(log.PassedNote());
        }
    EXPECT_EQ(said, (std::vector<int>{1, 3, 5, 7, 9, 61, 63, 65, 67, 69, 121, 123, 125, 127, 129, 181, 183, 185, 187,
                                      189}));
    const std::string passed = " (25 more episodes since the last line)";
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(notes[i], i > 0 && i % 5 == 0 ? passed : "") << said[i];

    // A run lasts while the steps follow each other (or repeat one), and
    // what was said for it holds while it lasts.
    EpisodeLog run;
    EXPECT_TRUE(run.Bad(10, 1.0));
    EXPECT_FALSE(run.Bad(10, 1.0));
    EXPECT_FALSE(run.Bad(11, 1.0));
    EXPECT_TRUE(run.Said(12));
    EXPECT_FALSE(run.Said(13));
    EXPECT_TRUE(run.Bad(13, 1.0));
    // A step counter started again begins a new hour.
    for (int n = 15; n < 30; n += 2)
        run.Bad(n, 1.0);
    EXPECT_FALSE(run.Bad(31, 1.0));
    EXPECT_FALSE(run.Said(31));
    EXPECT_TRUE(run.Bad(2, 1.0));
    EXPECT_EQ(run.PassedNote(), " (6 more episodes since the last line)");
    EXPECT_EQ(run.PassedNote(), "");
}

TEST(EpisodeLog, AnotherKindOfFaultIsNamedWithinTheHour)
{
    // Five runs of one kind use the hour's lines; a fault of another kind
    // later in the hour is named, once an hour per kind, and a kind that
    // changes within a run begins a new episode.
    EpisodeLog log;
    for (int n = 1; n <= 9; n += 2)
        ASSERT_TRUE(log.Bad(n, 60.0, 0));
    const struct {
        int step, kind;
        bool said;
    } steps[] = {
        {11, 0, false}, // the first kind again: over the hour's budget
        {13, 1, true},  // a failed read
        {15, 2, true},  // a text
        {16, 3, true},  // a number that is not finite, in the same run
        {17, 3, false}, // the run goes on
        {19, 1, false}, // a failed read again within the hour
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        EXPECT_EQ(log.Bad(s.step, 60.0, s.kind), s.said);
    }
}
