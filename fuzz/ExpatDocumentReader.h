#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An independent judge of which documents the state reader must take: Expat, a strict XML
// parser. For a well-formed document without a document type declaration, without processing
// instructions inside the root, with ASCII names and with value lists of ASCII characters other
// than control characters (tab, line feed and carriage return aside), it gives the text of every
// AllUserParam child of the root (any letter case) as JUCE's reader assembles it: text between two
// pieces of markup other than comments is dropped when it is blank, CDATA sections are always
// kept. Anything else: nothing.
std::optional<std::vector<std::string>> ExpatParameterTexts(std::string_view document);
