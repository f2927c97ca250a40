#include "StateDocumentReader.h"

#include <cstdint>

namespace
{
constexpr std::string_view ParameterListTag = "AllUserParam";

// XML's blanks. JUCE also skips vertical tab, form feed and, depending on the locale, blanks
// beyond ASCII; documents with those are refused.
bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The ASCII characters JUCE's reader takes into a tag or attribute name.
bool IsNameCharacter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

// What the text of a value list may hold: every character there is one JUCE's number reader and
// its blank test treat alike in every locale.
bool IsListCharacter(char32_t c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x80);
}

bool IsXmlCharacter(std::uint64_t c) noexcept
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

int HexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The entities every XML reader knows; JUCE compares their names in any letter case.
struct PredefinedEntity
{
    std::string_view Name;
    char Character;
};

constexpr PredefinedEntity PredefinedEntities[] = {
    {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'},
};

// The longest character references JUCE reads; longer ones it misreads.
constexpr int MaxHexReferenceDigits = 8;
constexpr int MaxDecimalReferenceDigits = 12;

class Reader
{
public:
    explicit Reader(std::string_view document) : Text(document) {}

    std::optional<std::vector<std::string>> Read()
    {
        if (!SkipProlog() || !StartsWith("<"))
            return std::nullopt;

        std::string_view rootName;
        bool rootIsEmpty = false;
        if (!ReadStartTag(rootName, rootIsEmpty))
            return std::nullopt;
        if (rootIsEmpty)
            return Lists;

        Open.push_back(rootName);
        while (!Open.empty())
            if (!ReadContent())
                return std::nullopt;
        return Lists; // whatever follows the root is never read
    }

private:
    std::string_view Text;
    size_t Pos = 0;

    // The names of the open elements, the root first.
    std::vector<std::string_view> Open;
    // Inside a child of the root named AllUserParam: its text so far.
    bool InList = false;
    std::string List;
    // The text since the last markup other than a comment; JUCE keeps it only if it holds
    // something other than blanks.
    std::string Run;
    bool RunHasContent = false;
    std::vector<std::string> Lists;

    bool AtEnd() const noexcept
    {
        return Pos >= Text.size();
    }

    bool StartsWith(std::string_view s) const noexcept
    {
        return Text.substr(Pos, s.size()) == s;
    }

    bool Expect(char c) noexcept
    {
        if (AtEnd() || Text[Pos] != c)
            return false;
        ++Pos;
        return true;
    }

    void SkipBlanks() noexcept
    {
        while (!AtEnd() && IsBlank(Text[Pos]))
            ++Pos;
    }

    std::string_view ReadName() noexcept
    {
        const size_t start = Pos;
        while (!AtEnd() && IsNameCharacter(Text[Pos]))
            ++Pos;
        return Text.substr(start, Pos - start);
    }

    // Decodes the character at Pos and moves past it. Refuses a sequence cut short and an overlong
    // one: JUCE decodes those too, some into '<', '>' or '-', so a reader going by bytes would see
    // different markup.
    bool Step(char32_t& c) noexcept
    {
        const auto lead = static_cast<unsigned char>(Text[Pos]);
        if (lead < 0x80)
        {
            c = lead;
            ++Pos;
            return true;
        }

        const int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || Text.size() - Pos <= static_cast<size_t>(extra))
            return false;

        char32_t value = lead & (0x3Fu >> extra);
        for (int i = 1; i <= extra; ++i)
        {
            const auto next = static_cast<unsigned char>(Text[Pos + static_cast<size_t>(i)]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }

        constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
        if (value < Smallest[extra] || value > 0x10FFFF)
            return false;
        c = value;
        Pos += static_cast<size_t>(extra) + 1;
        return true;
    }

    // Moves past the next occurrence of terminator, each character on the way checked; with
    // collect, they are also added to it, and must be list characters.
    bool SkipPast(std::string_view terminator, std::string* collect = nullptr)
    {
        while (!AtEnd())
        {
            if (StartsWith(terminator))
            {
                Pos += terminator.size();
                return true;
            }
            const size_t start = Pos;
            char32_t c = 0;
            if (!Step(c))
                return false;
            if (collect != nullptr)
            {
                if (!IsListCharacter(c))
                    return false;
                collect->append(Text.substr(start, Pos - start));
            }
        }
        return false;
    }

    // Blanks, comments and processing instructions (the XML declaration among them).
    bool SkipProlog()
    {
        for (;;)
        {
            SkipBlanks();
            if (StartsWith("<!--"))
            {
                Pos += 4;
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<?"))
            {
                Pos += 2;
                if (!SkipPast("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // At '&': the reference's text into expansion.
    bool ReadReference(std::string& expansion)
    {
        ++Pos;
        if (Expect('#'))
        {
            const bool hex = Expect('x') || Expect('X');
            const int maxDigits = hex ? MaxHexReferenceDigits : MaxDecimalReferenceDigits;
            std::uint64_t code = 0;
            int digits = 0;
            for (; !AtEnd() && Text[Pos] != ';'; ++Pos, ++digits)
            {
                const int digit = hex ? HexDigitValue(Text[Pos]) : (Text[Pos] >= '0' && Text[Pos] <= '9' ? Text[Pos] - '0' : -1);
                if (digit < 0 || digits == maxDigits)
                    return false;
                code = code * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
            }
            if (digits == 0 || !Expect(';') || !IsXmlCharacter(code))
                return false;
            AppendUtf8(expansion, static_cast<char32_t>(code));
            return true;
        }

        const std::string_view name = ReadName();
        if (name.empty() || !Expect(';'))
            return false;
        for (const PredefinedEntity& entity : PredefinedEntities)
        {
            if (EqualsIgnoringCase(name, entity.Name))
            {
                expansion = entity.Character;
                return true;
            }
        }
        // Without a document type there are no other entities; JUCE reads one as its name.
        expansion = name;
        return true;
    }

    static void AppendUtf8(std::string& s, char32_t c)
    {
        if (c < 0x80)
        {
            s += static_cast<char>(c);
            return;
        }
        const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        constexpr unsigned char LeadBits[] = {0, 0xC0, 0xE0, 0xF0};
        s += static_cast<char>(LeadBits[extra] | (c >> (6 * extra)));
        for (int i = extra - 1; i >= 0; --i)
            s += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
    }

    // At '<' of a start tag: the element's name and attributes; empty for "/>".
    bool ReadStartTag(std::string_view& name, bool& isEmpty)
    {
        ++Pos;
        name = ReadName();
        if (name.empty())
            return false;

        for (;;)
        {
            SkipBlanks();
            if (StartsWith("/>"))
            {
                Pos += 2;
                isEmpty = true;
                return true;
            }
            if (Expect('>'))
            {
                isEmpty = false;
                return true;
            }
            if (ReadName().empty())
                return false;
            SkipBlanks();
            if (!Expect('='))
                return false;
            SkipBlanks();
            if (!ReadAttributeValue())
                return false;
        }
    }

    bool ReadAttributeValue()
    {
        if (AtEnd() || (Text[Pos] != '"' && Text[Pos] != '\''))
            return false;
        const char quote = Text[Pos++];
        while (!AtEnd() && Text[Pos] != quote)
        {
            std::string unused;
            char32_t c = 0;
            if (Text[Pos] == '&' ? !ReadReference(unused) : !Step(c))
                return false;
        }
        return Expect(quote);
    }

    void AddToRun(std::string_view text, bool hasContent)
    {
        if (!InList)
            return;
        Run.append(text);
        RunHasContent = RunHasContent || hasContent;
    }

    // Markup other than a comment ends the text run.
    void EndRun()
    {
        if (InList && RunHasContent)
            List += Run;
        Run.clear();
        RunHasContent = false;
    }

    static bool HasContent(std::string_view text) noexcept
    {
        for (const char c : text)
            if (!IsBlank(c))
                return true;
        return false;
    }

    // One step inside the innermost open element.
    bool ReadContent()
    {
        if (AtEnd())
            return false;
        if (Text[Pos] != '<')
            return ReadCharacterData();

        if (StartsWith("<!--"))
        {
            Pos += 4;
            return SkipPast("-->"); // the text run goes on after a comment
        }

        EndRun();
        if (StartsWith("</"))
            return ReadEndTag();
        if (StartsWith("<![CDATA["))
        {
            Pos += 9;
            return SkipPast("]]>", InList ? &List : nullptr); // kept even when blank
        }
        if (StartsWith("<?") || StartsWith("<!"))
            return false;

        std::string_view name;
        bool isEmpty = false;
        if (!ReadStartTag(name, isEmpty))
            return false;
        const bool opensList = Open.size() == 1 && EqualsIgnoringCase(name, ParameterListTag);
        if (opensList && isEmpty)
            Lists.emplace_back();
        if (isEmpty)
            return true;
        if (opensList)
        {
            InList = true;
            List.clear();
        }
        Open.push_back(name);
        return true;
    }

    bool ReadEndTag()
    {
        Pos += 2;
        if (ReadName() != Open.back())
            return false;
        SkipBlanks();
        if (!Expect('>'))
            return false;
        if (InList && Open.size() == 2)
        {
            Lists.push_back(std::move(List));
            List.clear();
            InList = false;
        }
        Open.pop_back();
        return true;
    }

    // Characters and references up to the next '<'. A carriage return becomes a line feed, and
    // one before a line feed is dropped, as in JUCE's reader; a reference's text is kept as it is.
    bool ReadCharacterData()
    {
        while (!AtEnd() && Text[Pos] != '<')
        {
            if (Text[Pos] == '&')
            {
                std::string expansion;
                if (!ReadReference(expansion))
                    return false;
                if (InList)
                {
                    for (const char c : expansion)
                        if (!IsListCharacter(static_cast<unsigned char>(c)))
                            return false;
                }
                AddToRun(expansion, HasContent(expansion));
                continue;
            }
            if (Text[Pos] == '\r')
            {
                ++Pos;
                if (AtEnd() || Text[Pos] != '\n')
                    AddToRun("\n", false);
                continue;
            }

            const size_t start = Pos;
            char32_t c = 0;
            if (!Step(c))
                return false;
            if (InList && !IsListCharacter(c))
                return false;
            AddToRun(Text.substr(start, Pos - start), c >= 0x80 || !IsBlank(static_cast<char>(c)));
        }
        return true;
    }
};
} // namespace

std::optional<std::vector<std::string>> StateDocumentReader::ParameterTexts(std::string_view document)
{
    return Reader(document).Read();
}
