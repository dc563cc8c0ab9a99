// Reading the saved-state and data-log tables back in tests: lines, the
// rows after the header, and the blank-separated words of a line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The rows of a table: the lines after the empty line that ends the header.
inline std::vector<std::string> Rows(const std::string& table)
{
    std::vector<std::string> rows;
    bool header = true;
    for (const std::string& l : SplitLines(table)) {
        if (header) {
            header = !l.empty();
            continue;
        }
        rows.push_back(l);
    }
    return rows;
}

inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}
