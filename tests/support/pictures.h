// The pictures of docs/screenshots. A picture test builds a form as an
// operator sees it, checks it (every text whole, for one) and hands its
// picture to Pictures::save(). In the test programs no folder is set: the
// test checks and draws, and writes nothing. The picture program
// korvan_pictures (support/main_pictures.cpp, run by scripts/pictures.sh
// under Xvfb) runs the same tests with the folder set.
#pragma once

#include <QString>

namespace Pictures {

// The folder pictures go to; empty when none are written.
QString folder();
void setFolder(const QString& folder);

// The path of picture `file` in the folder; empty when none are written.
QString path(const QString& file);

// Saves `picture` (a QImage or QPixmap) as `file` in the folder, with the
// PNG compression `quality` (-1: Qt's default, 9: smallest). True when it
// was saved, or when no pictures are written.
template <class Picture>
bool save(const Picture& picture, const QString& file, int quality = -1)
{
    const QString to = path(file);
    return to.isEmpty() || picture.save(to, nullptr, quality);
}

}  // namespace Pictures
