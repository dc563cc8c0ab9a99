// The help viewer's profile ("kordoc.adp"): finding the viewer and the
// profile, and registering a system's documentation in the profile.
#pragma once

#include <QString>
#include <QStringList>

namespace HelpProfile {

// From the folder upward: the absolute path of the first subfolder sub
// that holds an entry of one of the names; empty when none up to the top.
QString findUpward(const QString& from, const QString& sub, const QStringList& names);

// Rewrites dir/"kordoc.adp" so that it ends with exactly one entry for the
// system, its page being pagesDir + system + ".html": the system's own
// previous entry (the "<DCF" element whose title is the system's name) is
// dropped, every other line is kept. The new profile is written to
// "kordoc.adpnew" first; the old one is kept as "kordoc_bkup.adp". On
// failure returns false with the reason, and "kordoc.adp" is as before.
bool registerSystem(const QString& dir, const QString& system, const QString& pagesDir, QString* error);

} // namespace HelpProfile
