// HTML documentation of a configured system: one page per documented object
// under the "adoc" folder of the documentation directory (Appl::WriteDocTo).
// The page pieces every documenting class uses are node::DocHead,
// node::DocMembers, node::DocParams, node::DocMemberParams and node::DocTail
// (node.h). The parameter reference "KorvanParams.html", the "_GenDok" pages
// and the images "logo.png" and "red-ball.png" are expected beside the
// pages; the engine does not write them.
#pragma once

#include "outfile.h" // the pages are WholeFiles

#include <iosfwd>
#include <string>

class node;

// A free text for a page: the Norwegian letters as entities ("Æ" "&AElig;",
// "æ" "&aelig;", "Ø" "&Oslash;", "ø" "&oslash;", "Å" "&Aring;", "å"
// "&aring;", Latin-1), and "<", ">", "&", double and single quotes escaped,
// so that no text of an operator or a configuration becomes markup.
std::string HtmlLatin1(const char* text);

// A file name as the target of a link or an image: every byte other than
// letters, digits and "-", ".", "_", "~" as "%" and two hex digits, so that
// a "#", "%", "?", "&", blank or Latin-1 letter of an object's name opens the
// page of that name instead of a broken one (and the unquoted attribute
// ends where it should).
std::string HtmlLink(const std::string& file);

// The image line of a step-response element's page and of the model tables:
// "<img src=" + name + ".png width=120 height=70></a>" and a line end (the
// file name as HtmlLink gives it).
void HtmlImage(std::ostream& out, node* element);
