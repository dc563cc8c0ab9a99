/*
 * Keeps one folder for the whole process and builds picture paths from it.
 */
#include "pictures.h"

#include <QDir>

namespace Pictures {

namespace {

QString& current()
{
    static QString folder;
    return folder;
}

}  // namespace

QString folder()
{
    return current();
}

void setFolder(const QString& folder)
{
    // An empty name stays empty, since QDir would make it the current directory.
    current() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString path(const QString& file)
{
    return current().isEmpty() ? QString() : QDir(current()).filePath(file);
}

}  // namespace Pictures
