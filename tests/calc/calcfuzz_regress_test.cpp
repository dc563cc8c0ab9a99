// Replays the inputs kept under tests/data/calc/fuzz/: each once made the
// expression parser or an evaluation fail, or is a hostile input of its
// kind. Parsing and evaluating must simply finish (the sanitizers watch the
// rest).
#include "calcexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(CalcFuzzFindings, EveryKeptInputIsParsedAndEvaluatedWithoutFault)
{
    ReplayKeptInputs("calc/fuzz", ExerciseExpression);
}
