#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the XML text of a saved state in one pass, without recursion, in time linear in its length.
// It takes what this and earlier builds wrote and the forms a person or a tool may give such a
// document: an XML declaration, comments and processing instructions before the root; attributes;
// other elements anywhere; text with character and entity references, CDATA sections and comments;
// anything after the root's end tag. From those it takes the same text as JUCE's XmlDocument and
// XmlElement::getAllSubText, which earlier builds used.
//
// It refuses the rest: markup left open or closed under another name, a document type declaration,
// a processing instruction inside the root, a name with characters beyond ASCII, an overlong UTF-8
// form (JUCE decodes some into '<', '?' or '-', and so sees markup a byte-wise reader does not), an
// incomplete reference, and, in the text of a value list, characters beyond ASCII and control
// characters other than tab, line feed and carriage return (how JUCE reads those depends on the
// host's locale).
class StateDocumentReader
{
public:
    // The text of every child of the root named AllUserParam (in any letter case, as JUCE compares
    // tag names), in document order; nothing when the document is refused.
    static std::optional<std::vector<std::string>> ParameterTexts(std::string_view document);
};
