#include "testsupport.h"

#include "logfile.h"

#include <QDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::string TestDataPath(const std::string& relative)
{
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + relative;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

ScratchDir::ScratchDir()
    : oldCwd_(QDir::currentPath())
    , oldLogName_(LogFileName)
{
    QDir::setCurrent(dir_.path());
    LogClose();
    LogFileName = Path("test.out");
    LogOpen();
}

ScratchDir::~ScratchDir()
{
    LogClose();
    LogFileName = oldLogName_;
    QDir::setCurrent(oldCwd_);
}

std::string ScratchDir::Path(const std::string& name) const
{
    std::string p = dir_.path().toStdString();
    return name.empty() ? p : p + "/" + name;
}

std::string ScratchDir::LogText() const
{
    if (LogFile)
        std::fflush(LogFile);
    return ReadTextFile(Path("test.out"));
}

void ReplayKeptInputs(const std::string& folder, const std::function<void(const std::string&)>& replay)
{
    QDir dir(QString::fromStdString(TestDataPath(folder)));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << folder;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const std::string input = ReadTextFile(dir.filePath(name).toStdString());
        ScratchDir scratch;
        replay(input);
    }
}
