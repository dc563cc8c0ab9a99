// The HTML documentation pieces of node and the system page.
#include "htmldoc.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "node.h"
#include "outfile.h"
#include "parm.h"

#include <QDir>
#include <QString>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A listing is read from a text buffer of this many characters; a longer
// one is cut at its end.
constexpr size_t ListingSize = 19999;
// The column names of a member-parameter table.
constexpr size_t ColumnsSize = 256;

std::string PageFileBuf;

// The system the pages of obj belong to: the current system when obj is in
// it, else the top of obj's tree.
node* DocRoot(node* obj)
{
    if (CurSystem && obj->IsWithin(CurSystem))
        return CurSystem;
    node* top = obj;
    while (top->Parent())
        top = top->Parent();
    return top;
}

std::string Html(const char* text)
{
    return HtmlLatin1(text);
}

std::string Html(const std::string& text)
{
    return HtmlLatin1(text.c_str());
}

const char* FirstText(node* obj)
{
    auto* texts = dynamic_cast<cell*>(obj);
    return texts ? texts->GetText1() : "";
}

// The page file name of obj as a text of its own (DocFile's buffer is
// shared).
std::string PageFile(node* obj)
{
    return std::string(obj->DocFile());
}

// Splits a listing into its lines (without their line ends).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string TrimLeft(const std::string& s)
{
    const size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

// The first blank-delimited word of a trimmed line and the rest after the
// blanks that follow it.
void SplitWord(const std::string& line, std::string& word, std::string& rest)
{
    const size_t end = line.find(' ');
    word = line.substr(0, end);
    rest = end == std::string::npos ? std::string() : TrimLeft(line.substr(end));
}

// Whether a trimmed listing line is a parameter line (its first word holds
// the "=" of a keyword) rather than a continuation (vector values, texts,
// object paths).
bool IsKeywordLine(const std::string& line)
{
    if (line.empty() || line[0] == '"' || line[0] == '\'')
        return false;
    const size_t end = line.find(' ');
    return line.substr(0, end).find('=') != std::string::npos;
}

// Whether a parameter line belongs to a table entry: it begins with the
// entry's keyword (a history's entry holds its stem, its line the stem and
// a suffix).
bool LineOfEntry(const std::string& line, const std::string& keyword)
{
    return !keyword.empty() && line.compare(0, keyword.size(), keyword) == 0;
}

} // namespace

// ---------------------------------------------------------------------------

std::string HtmlLatin1(const char* text)
{
    std::string html;
    if (!text)
        return html;
    for (const char* p = text; *p; ++p) {
        switch (static_cast<unsigned char>(*p)) {
        case 0xc6:
            html += "&AElig;";
            break;
        case 0xe6:
            html += "&aelig;";
            break;
        case 0xd8:
            html += "&Oslash;";
            break;
        case 0xf8:
            html += "&oslash;";
            break;
        case 0xc5:
            html += "&Aring;";
            break;
        case 0xe5:
            html += "&aring;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '&':
            html += "&amp;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += *p;
            break;
        }
    }
    return html;
}

std::string HtmlLink(const std::string& file)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string link;
    for (char ch : file) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) && c < 0x80)
            link += ch;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            link += ch;
        else {
            link += '%';
            link += hex[c >> 4];
            link += hex[c & 0xf];
        }
    }
    return link;
}

void HtmlImage(std::ostream& out, node* element)
{
    if (element)
        out << "<img src=" << HtmlLink(std::string(element->Name()) + ".png") << " width=120 height=70></a>\n";
}

// ---------------------------------------------------------------------------
// Page pieces

const char* node::DocFile()
{
    node* root = DocRoot(this);
    std::string file;
    if (this == root) {
        file = Name();
    } else {
        file = Path(root);
        if (!file.empty() && file[0] == '/')
            file.erase(0, 1);
    }
    // Path separators in names must not lead a page out of its folder.
    for (char& c : file)
        if (c == '/' || c == '\\')
            c = '_';
    PageFileBuf = file + ".html";
    return PageFileBuf.c_str();
}

bool node::DocHead(WholeFile& out, const char* heading)
{
    node* root = DocRoot(this);
    auto* system = dynamic_cast<Appl*>(root);
    // The one place pages are opened: the directory text, then the folder.
    const std::string folder = (system ? system->DocDir() : std::string()) + "adoc";
    QDir().mkpath(QString::fromLocal8Bit(folder.c_str()));
    const std::string file = PageFile(this);
    if (!out.Open(folder + "/" + file, false, "*.html"))
        return false; // no message, as for a page of a folder that takes none

    const std::string stem = file.substr(0, file.find('.'));
    out << "<html>\n<head>\n<title>\n KorvanDoc " << Html(stem) << "\n</title>\n<body>\n<a name=_top_></a>\n";
    out << "<p align=right>System: <a href=" << HtmlLink(PageFile(root)) << "#_top_>" << Html(root->Name())
        << "</a></p><hr size=5>\n";
    out << "<img src=logo.png width=100 height=75 align=right></a>\nDokumentasjon for:\n";
    out << "<h1>\n" << (heading ? heading : "") << ' ' << Html(Name()) << "\n</h1>\n";
    auto* texts = dynamic_cast<cell*>(this);
    out << Html(texts ? texts->GetText1() : "") << "\n<br>\n";
    out << Html(texts ? texts->GetText2() : "") << "\n<hr size=5>\n";
    return true;
}

bool node::DocTail(WholeFile& out)
{
    out << "<hr size=5>\n</body>\n";
    if (out.Commit())
        return true;
    LogPrintf("** Documentation page %s not written: %s **\n", out.Name().c_str(), out.Error().c_str());
    return false;
}

void node::DocMembers(node* list, std::ostream& out, const char* heading)
{
    if (!list || !list->First())
        return;
    out << (heading ? heading : "") << "<br>\n<center><table width=90% border=0>\n";
    for (node* m = list->First(); m; m = m->Next()) {
        out << "<tr>\n<td width=30%><img src=red-ball.png width=12 height=12> <a href=" << HtmlLink(PageFile(m))
            << "#_top_>" << Html(m->Name()) << "</a> </td><td width=70%>" << Html(FirstText(m)) << "\n</td></tr>\n";
    }
    out << "</table></center>\n";
}

void node::DocParams(std::ostream& out)
{
    out << "<br><hr>\n<b>" << Html(Name()) << " har f&oslash;lgende parameterverdier:</b><br>\n<br>\n"
        << "<center><table width=90% border=2>\n";

    // Listed as ROOT sees it, so that every parameter ROOT may see is marked
    // visible; parameters that no level may see (the passwords) are never
    // listed.
    auto* system = dynamic_cast<Appl*>(DocRoot(this));
    CurSystemScope current(system ? system : CurSystem);
    const int logOn = system ? system->LogOn : 0;
    if (system)
        system->LogOn = UserLevel::ROOT;
    std::string listing = ListParams(this, Cnfg::ListValues);
    if (system)
        system->LogOn = logOn;
    if (listing.size() > ListingSize)
        listing.resize(ListingSize);

    int entry = 0;
    bool rowOpen = false;
    for (const std::string& raw : Lines(listing)) {
        const std::string line = TrimLeft(raw);
        if (line.empty())
            continue;
        std::string word, rest;
        SplitWord(line, word, rest);
        if (!IsKeywordLine(line)) {
            // A further line of the open parameter's values.
            if (rowOpen)
                out << ' ' << Html(word) << ' ' << Html(rest);
            continue;
        }
        if (rowOpen) {
            out << "</td></tr>\n";
            rowOpen = false;
        }
        if (entry >= ParmTable.count || !LineOfEntry(line, ParmTable.entry[entry].keyword))
            continue; // a line without its entry (beyond the table's capacity)
        const bool visible = (ParmTable.entry[entry].access & ParmType::Visible) != 0;
        ++entry;
        if (!visible)
            continue;
        const size_t eq = line.find('=');
        const std::string keyword = line.substr(0, eq);
        const std::string value = TrimLeft(line.substr(eq + 1));
        out << "<tr>\n<td width=30%><a href=\"KorvanParams.html#" << Html(keyword) << "\">" << Html(keyword)
            << "</a></td><td width=70%>" << Html(value);
        rowOpen = true;
    }
    if (rowOpen)
        out << "</td></tr>\n";
    out << "</table></center>\n";
}

void node::DocMemberParams(node* list, std::ostream& out, const char* columns)
{
    std::string text(columns ? columns : "");
    if (text.size() > ColumnsSize)
        text.resize(ColumnsSize);
    std::vector<std::string> names;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const size_t end = text.find(' ', start);
        names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }

    out << "<center><table width=90% border=2>\n<tr><td></td>";
    for (const std::string& c : names)
        out << "<td><a href=\"KorvanParams.html#" << Html(c) << "\">" << Html(c) << "</a></td>";
    out << "</tr>\n";

    for (node* m = list ? list->First() : nullptr; m; m = m->Next()) {
        out << "<tr><td><a href=" << HtmlLink(PageFile(m)) << "#_top_>" << Html(m->Name()) << "</a></td>";
        // One line per listed parameter, vectors as their counts.
        const std::vector<std::string> lines = Lines(ListParams(m, Cnfg::ListCounts));
        for (const std::string& c : names) {
            int found = -1;
            for (int i = 0; i < ParmTable.count && i < int(lines.size()); ++i) {
                const std::string& key = ParmTable.entry[i].keyword;
                if (key == c || key == c + "=") {
                    found = i;
                    break;
                }
            }
            std::string cell;
            if (found >= 0) {
                std::string word;
                SplitWord(TrimLeft(lines[size_t(found)]), word, cell);
                // A history whose sample at N is off shows no value.
                if (word == c + "Off=")
                    cell.clear();
                else if (cell.empty())
                    cell = "?";
            }
            // A parameter the member does not have leaves its cell empty, so
            // that the cells stay under their columns.
            out << "<td>" << Html(cell) << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</table></center>\n";
}

// ---------------------------------------------------------------------------
// The system

void Appl::WriteDocTo(const char* dir)
{
    docDir = dir ? dir : "";
    Doc(1);
}

int Appl::Doc(int level)
{
    CurSystemScope current(this);
    WholeFile out;
    if (DocHead(out, "Korvan system")) {
        DocMembers(appls, out, "Applikasjoner:");
        DocMembers(procs, out, "Prosesskoblinger:");
        DocParams(out);
        DocTail(out);
    }
    // The process connections write no pages of their own, and the system
    // page links them: each gets a page with its texts and parameters (a
    // class that documents itself rewrites it in the walk below).
    for (node* p = procs->First(); p; p = p->Next()) {
        WholeFile page;
        if (p->DocHead(page, "Prosesskobling")) {
            p->DocParams(page);
            DocTail(page);
        }
    }
    return node::Doc(level);
}
