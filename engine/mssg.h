// Run-time messages: posted with a level for an object, and appended to.
#pragma once

class node;

// Posts text with a level (low nibble 1 to 4; 0x10 replaces an earlier line
// with the same text) about obj.
void PostMsg(int level, node* obj, const char* text);
// Append to the message just posted: a blank and the integer; a blank and
// the number with six significant digits; the text unchanged (null: nothing).
void PostMsgInt(int n);
void PostMsgFloat(double x);
void PostMsgText(const char* text);
