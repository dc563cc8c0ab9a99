// Pieces shared by the parameter exchangers (parm.cpp, parmvec.cpp).
#pragma once

class node;

// The keyword line: the keyword right-aligned in 15 characters and two
// blanks (node::Parm has switched right alignment on); ParmEndLine ends the
// line and switches the alignment back off.
void ParmBeginLine(const char* key);
void ParmEndLine();
// An optional line that is not written: takes back the listing entry that
// node::Parm made for it.
void ParmNoLine();
// Reads and drops one word; one text token.
void ParmSkipWord();
// Reads and drops the numbers that follow, at most most of them: the values
// of a keyword that configuration text may hold but never sets.
void ParmSkipNumbers(int most);
void ParmSkipText();
// Whether the text token just read is good (the input did not fail).
bool ParmTextRead();
// The path of obj from root as written ("0" for none, "/" for the root).
const char* ParmPath(node* obj, node* root);
// Resolves a written path; "0" is none. False when the path names nothing.
bool ParmResolve(const char* word, node* root, node** found);
