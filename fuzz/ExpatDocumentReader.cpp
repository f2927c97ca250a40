/*
 * Reads a document with Expat as UTF-8 and returns, for each element named AllUserParam (in any
 * case) directly under the root, its text, in document order. A Judge receives every Expat
 * callback through the user-data pointer and tracks the depth, whether a list is open, and whether
 * the document stays in scope. Plain text runs are kept only when they hold something other than
 * whitespace, while CDATA text is always kept whole. The result is nullopt when the parse fails or
 * when InScope was cleared along the way.
 */
#include "ExpatDocumentReader.h"

#include <expat.h>

#include <cstring>

namespace
{
struct Judge
{
    bool InScope = true;
    int Depth = 0; // 1 inside the root
    bool InList = false;
    bool InCdata = false;
    std::string List;
    std::string Run;
    // Decides whether the pending Run joins the list. For "<AllUserParam> <a/>0.5</AllUserParam>",
    // the lone space is dropped and "0.5" is kept.
    bool RunHasContent = false;
    std::vector<std::string> Lists;

    static bool IsAscii(const char* s) noexcept
    {
        for (; *s != 0; ++s)
            if (static_cast<unsigned char>(*s) >= 0x80)
                return false;
        return true;
    }

    static bool EqualsIgnoringCase(const char* a, const char* b) noexcept
    {
        for (; *a != 0 && *b != 0; ++a, ++b)
        {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(*a) != lower(*b))
                return false;
        }
        // Both strings must end together, so "AllUserParams" does not match.
        return *a == *b;
    }

    void EndRun()
    {
        if (InList && RunHasContent)
            List += Run;
        Run.clear();
        RunHasContent = false;
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& judge = *static_cast<Judge*>(data);
        // Closes the pending run before the depth changes, so that text ahead of a tag is judged
        // as one piece.
        judge.EndRun();
        judge.InScope = judge.InScope && IsAscii(name);
        for (const XML_Char** a = attributes; *a != nullptr; a += 2)
            judge.InScope = judge.InScope && IsAscii(a[0]);
        if (++judge.Depth == 2 && EqualsIgnoringCase(name, "AllUserParam"))
        {
            judge.InList = true;
            judge.List.clear();
        }
    }

    static void XMLCALL End(void* data, const XML_Char*)
    {
        auto& judge = *static_cast<Judge*>(data);
        judge.EndRun();
        // The post-decrement compares the depth the closing element had. Text of deeper elements
        // inside the list also reaches List, because InList stays set until this point.
        if (judge.Depth-- == 2 && judge.InList)
        {
            judge.Lists.push_back(judge.List);
            judge.InList = false;
        }
    }

    static void XMLCALL Characters(void* data, const XML_Char* s, int length)
    {
        auto& judge = *static_cast<Judge*>(data);
        if (!judge.InList)
            return;
        for (int i = 0; i < length; ++i)
        {
            const auto c = static_cast<unsigned char>(s[i]);
            // Only text inside a list is checked here, so other text never affects InScope.
            if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
                judge.InScope = false;
            if (!judge.InCdata)
                judge.RunHasContent = judge.RunHasContent || !(c == ' ' || c == '\t' || c == '\n' || c == '\r');
        }
        (judge.InCdata ? judge.List : judge.Run).append(s, static_cast<size_t>(length));
    }

    static void XMLCALL StartCdata(void* data)
    {
        auto& judge = *static_cast<Judge*>(data);
        judge.EndRun();
        judge.InCdata = true;
    }

    static void XMLCALL EndCdata(void* data)
    {
        static_cast<Judge*>(data)->InCdata = false;
    }

    static void XMLCALL Instruction(void* data, const XML_Char*, const XML_Char*)
    {
        auto& judge = *static_cast<Judge*>(data);
        // Processing instructions are allowed only outside the root element, where the depth is 0.
        judge.InScope = judge.InScope && judge.Depth == 0;
    }

    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Judge*>(data)->InScope = false;
    }
};
} // namespace

std::optional<std::vector<std::string>> ExpatParameterTexts(std::string_view document)
{
    // The text is read as UTF-8 whatever its declaration says, as JUCE reads it.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
        return std::nullopt;

    Judge judge;
    XML_SetUserData(parser, &judge);
    XML_SetElementHandler(parser, Judge::Start, Judge::End);
    XML_SetCharacterDataHandler(parser, Judge::Characters);
    XML_SetCdataSectionHandler(parser, Judge::StartCdata, Judge::EndCdata);
    XML_SetProcessingInstructionHandler(parser, Judge::Instruction);
    XML_SetStartDoctypeDeclHandler(parser, Judge::Doctype);

    const bool wellFormed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);

    if (!wellFormed || !judge.InScope)
        return std::nullopt;
    return judge.Lists;
}
