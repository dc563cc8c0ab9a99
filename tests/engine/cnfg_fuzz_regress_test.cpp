// Replays the inputs kept under tests/data/cnfg/fuzz/: each once made the
// reader fail or is a hostile input of its kind. Reading, writing and
// reading again must simply finish (the sanitizers watch the rest).
#include "cnfg_testclasses.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(CnfgFuzzFindings, EveryKeptInputIsReadWithoutFault)
{
    QDir dir(QString::fromStdString(TestDataPath("cnfg/fuzz")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        ScratchDir scratch;
        ExerciseReader(ReadTextFile(dir.filePath(name).toStdString()));
    }
}
