/*
 * Reads a state block as earlier builds did: a byte pre-check, JUCE's getXmlFromBinary, then each
 * AllUserParam child's text split on commas into floats. A block that fails the check or the parse
 * leaves Refused true with no lists.
 */
#include "LegacyStateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace
{
// The check earlier builds made before JUCE's reader saw a block.
bool IsSafeForXmlReader(const char* bytes, int sizeInBytes) noexcept
{
    if (std::count(bytes, bytes + sizeInBytes, '<') > 256)
        return false;
    if (sizeInBytes <= 8)
        return true;
    const int length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    // Only min(size - 8, length) bytes after the header must be valid UTF-8: size 20 with length
    // 100 checks 12 bytes.
    return length <= 0 || juce::CharPointer_UTF8::isValidString(bytes + 8, std::min(sizeInBytes - 8, length));
}
} // namespace

LegacyState ReadLegacyState(const void* data, int sizeInBytes)
{
    LegacyState state;
    if (data == nullptr || sizeInBytes <= 0 || !IsSafeForXmlReader(static_cast<const char*>(data), sizeInBytes))
        return state;

    const std::unique_ptr<juce::XmlElement> xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return state;

    // Refused drops once the XML parses, even when no matching child follows.
    state.Refused = false;
    for (const juce::XmlElement* child : xml->getChildWithTagNameIterator("AllUserParam"))
    {
        LegacyValueList list;
        list.Text = child->getAllSubText();

        juce::StringArray tokens;
        tokens.addTokens(list.Text, ",", "");
        const int n = tokens.size();
        for (int i = 0; i < std::min(n, static_cast<int>(NumUnspillerParameters)); ++i)
        {
            // getFloatValue itself, unless its int arithmetic would overflow on this token.
            const std::optional<float> value = ReadFloatValue(tokens[i]);
            // One unreadable token marks the whole list Undefined.
            list.Undefined = list.Undefined || !value.has_value();
            list.Values[static_cast<size_t>(i)] = value.value_or(0.0f);
        }
        // Extra tokens are not read but still set Count to -1: twelve tokens give -1.
        list.Count = n <= NumUnspillerParameters ? n : -1;
        state.Lists.push_back(list);
    }
    return state;
}
