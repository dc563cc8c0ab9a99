// Replays the inputs kept under tests/data/calc/fuzz/: each once made the
// expression parser or an evaluation fail, or is a hostile input of its
// kind. Parsing and evaluating must simply finish (the sanitizers watch the
// rest).
#include "calcexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(CalcFuzzFindings, EveryKeptInputIsParsedAndEvaluatedWithoutFault)
{
    QDir dir(QString::fromStdString(TestDataPath("calc/fuzz")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        ScratchDir scratch;
        ExerciseExpression(ReadTextFile(dir.filePath(name).toStdString()));
    }
}
