// Replays the inputs kept under tests/data/mpc/fuzz/: each once made a whole
// system fail while it was read, initialised, stepped or saved, or is a
// hostile input of its kind. The run must simply finish (the sanitizers
// watch the rest).
#include "systemexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(SystemFuzzFindings, EveryKeptInputRunsWithoutFault)
{
    QDir dir(QString::fromStdString(TestDataPath("mpc/fuzz")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        ScratchDir scratch;
        PutModelFiles(TestDataPath("../../examples/models"));
        ExerciseSystem(ReadTextFile(dir.filePath(name).toStdString()));
    }
}
