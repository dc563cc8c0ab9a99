/*
 * Finds a folder by climbing the directory tree, and replaces one system's entry in the help
 * viewer's profile. The profile is handled as lines of text, not parsed: a line is copied, dropped
 * or, at the closing tag, replaced by a new entry and that tag. The title is the key of an entry,
 * so what is escaped on writing is unescaped before it is compared. The result goes to a second
 * file, which takes the profile's place only after the reading, the writing and the closing tag
 * have been checked.
 */
#include "helpprofile.h"

#include "outfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <unistd.h>

namespace HelpProfile {

// A sub without any of the names does not stop the climb: from /opt/k/rel with sub "bin", the
// folders tried are /opt/k/rel/bin, /opt/k/bin, /opt/bin and /bin.
QString findUpward(const QString& from, const QString& sub, const QStringList& names)
{
    QDir dir(from);
    if (!dir.exists())
        return QString();
    dir.makeAbsolute();
    for (;;) {
        const QDir candidate(dir.filePath(sub));
        if (candidate.exists()) {
            for (const QString& name : names) {
                const QFileInfo entry(candidate.filePath(name));
                // fileName() is the part after the last slash, so a name with a folder part never
                // matches.
                if (entry.exists() && entry.fileName() == name)
                    return candidate.absolutePath();
            }
        }
        if (!dir.cdUp())
            return QString();
    }
}

namespace {

QString unescape(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand comes last, so that nothing is decoded twice: "&amp;lt;" becomes "&lt;", not
    // "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Whether the line opens the documentation entry of the system.
bool opensEntryOf(const QString& line, const QString& system)
{
    if (!line.contains(QLatin1String("<DCF")))
        return false;
    static const QRegularExpression title(QStringLiteral("\\btitle\\s*=\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = title.match(line);
    return m.hasMatch() && unescape(m.captured(1)) == system;
}

QString attribute(const char* name, const QString& value)
{
    // Both values go in with one arg() call: a "%1" inside the value stays as it is.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
}

} // namespace

bool registerSystem(const QString& dir, const QString& system, const QString& pagesDir, QString* error)
{
    const QDir folder(dir);
    const QString path = folder.filePath(QStringLiteral("kordoc.adp"));
    const QString newPath = path + QStringLiteral("new");
    const QString backup = folder.filePath(QStringLiteral("kordoc_bkup.adp"));
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    // Opened before the new file is created, so a missing profile leaves nothing behind.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(path)));
    // Only a regular file (or a new one) is written: a FIFO in its place
    // would block the window.
    QFile out;
    const int fd = OpenOutputDescriptor(newPath.toLocal8Bit().toStdString(), false, false);
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(newPath)));
    }

    QTextStream read(&in);
    read.setCodec("UTF-8");
    QTextStream write(&out);
    write.setCodec("UTF-8");
    bool skipping = false;
    bool closed = false;
    // Empty lines are written when a line follows them: the ones before
    // the end give way to the new entry's own.
    int blanks = 0;
    while (!read.atEnd()) {
        const QString line = read.readLine();
        // The end of the profile ends an entry left open, too.
        const bool end = line.contains(QLatin1String("</assistant"));
        if (skipping && !end) {
            // The closing line is dropped with its entry; copying resumes on the line after it.
            if (line.contains(QLatin1String("</DCF")))
                skipping = false;
            continue;
        }
        skipping = false;
        if (end) {
            // Drops the blank line the last registration left after its entry; otherwise each run
            // would add one more.
            blanks = 0;
            write << "<DCF" << attribute("ref", pagesDir + system + QStringLiteral(".html"))
                  << attribute("icon", QStringLiteral("korvanlogo.png")) << attribute("imagedir", QStringLiteral("./"))
                  << attribute("title", system) << ">\n";
            write << "</DCF>\n\n";
            write << "</assistantconfig>\n";
            closed = true;
            continue;
        }
        if (opensEntryOf(line, system)) {
            // An entry opened and closed on one line has nothing further to skip.
            skipping = !line.contains(QLatin1String("</DCF"));
            continue;
        }
        if (line.trimmed().isEmpty()) {
            ++blanks;
            continue;
        }
        for (; blanks > 0; --blanks)
            write << '\n';
        write << line << '\n';
    }
    for (; blanks > 0; --blanks)
        write << '\n';
    // The stream buffers its text: it must reach the file before the close, and the checks below
    // then see a failed write.
    write.flush();
    in.close();
    out.close();
    auto dropNew = [&](const QString& why) {
        QFile::remove(newPath);
        return fail(why);
    };
    if (read.status() != QTextStream::Ok || in.error() != QFileDevice::NoError)
        return dropNew(QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(path)));
    if (write.status() != QTextStream::Ok || out.error() != QFileDevice::NoError)
        return dropNew(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(newPath)));
    // Without the closing tag the new entry was never written, so the copy must not replace the
    // profile.
    if (!closed)
        return dropNew(QStringLiteral("%1 has no end (</assistantconfig>)").arg(QDir::toNativeSeparators(path)));

    // QFile::rename does not overwrite, so each target name must be free first: the old backup
    // goes, then the profile moves to its name, then the new file takes the profile's.
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return dropNew(QStringLiteral("cannot remove %1").arg(QDir::toNativeSeparators(backup)));
    if (!QFile::rename(path, backup))
        return dropNew(QStringLiteral("cannot rename %1").arg(QDir::toNativeSeparators(path)));
    if (!QFile::rename(newPath, path)) {
        // Put the profile back; the backup's copy is what the viewer had.
        QFile::copy(backup, path);
        return dropNew(QStringLiteral("cannot rename %1").arg(QDir::toNativeSeparators(newPath)));
    }
    return true;
}

} // namespace HelpProfile
