// Parameter help of the designed forms: What's-this rich text that
// documents one configuration keyword, headed by a link to the keyword's
// anchor in the help set (for example "Xvr.html#High").
//
// The bodies live in one table by help page and key (the helptexts_*.cpp
// files, one per page), each with the tool tip of the fields it documents,
// so a tip and help that recur in several forms are written once. A field
// names its keyword in its .ui file as the dynamic string property "help"
// ("Xvr#High"); the form's languageChange() calls applyHelp(), which sets
// the tip and the help of every such field. Both texts pass through the
// translation function with the form's class name as context, like every
// other text of the form.
#pragma once

#include <QString>
#include <vector>

class QMetaObject;
class QWidget;

namespace FormKit {

// A link to a keyword's anchor: <a href="Xvr.html#High" >High</a>. With an
// empty key the link points to the top of the page and needs a text.
QString helpLink(const char* page, const char* key, const char* text = nullptr);

// The level-4 heading of a help text: the link to the keyword's anchor,
// optionally preceded by a text ("Samplingsteller, "); with `linked` false
// the heading is the plain key.
QString helpHeading(const char* page, const char* key, const char* prefix = nullptr,
                    bool linked = true);

// The untranslated help text of a keyword (heading and body); null when the
// table has no such entry.
QString helpSource(const char* page, const char* key);

// The help text translated with the form's class name as context. A key
// missing from the table gives the heading alone and a warning.
QString helpText(const QMetaObject& form, const char* page, const char* key);

// The untranslated tool tip of a keyword's fields; null when it has none.
QString tipSource(const char* page, const char* key);

// Sets the tool tip and What's-this help of every widget below `root` (and
// of `root`) whose property "help" names a keyword as "page#key": the tip
// and the help text of the table, translated with the class name of `form`
// as context. A name that the table does not hold gives no tip, the
// heading alone and a warning (helpText()).
void applyHelp(QWidget* root, const QMetaObject& form);

struct HelpKey {
    const char* page;
    const char* key;
};
// Every entry of the table, page by page.
std::vector<HelpKey> helpKeys();

}  // namespace FormKit
