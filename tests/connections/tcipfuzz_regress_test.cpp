// Replays the inputs kept under tests/data/tcip/fuzz/: each once made the
// link's reading fail, or is a hostile input of its kind. Reading and
// handling them must simply finish (the sanitizers watch the rest).
#include "tcipexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(TcipFuzzFindings, EveryKeptInputIsReadAndHandledWithoutFault)
{
    QDir dir(QString::fromStdString(TestDataPath("tcip/fuzz")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        ScratchDir scratch;
        ExerciseLink(ReadTextFile(dir.filePath(name).toStdString()));
    }
}
