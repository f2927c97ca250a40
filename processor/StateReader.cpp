#include "StateReader.h"

#include "StateDocumentReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
constexpr char MagicNumber[] = {'V', 'C', '2', '!'};
constexpr int HeaderBytes = 8;

// Earlier builds refused blocks with more than this many '<' anywhere (so that JUCE's recursive
// reader could not nest deep enough to exhaust the stack) and text that is not UTF-8 as JUCE
// checks it (a character cut short made that reader run past its copy). Those blocks stay refused.
constexpr std::ptrdiff_t MaxMarkupCharacters = 256;

bool WasRefusedBefore(const char* bytes, int sizeInBytes, int textBytes) noexcept
{
    return std::count(bytes, bytes + sizeInBytes, '<') > MaxMarkupCharacters
        || !juce::CharPointer_UTF8::isValidString(bytes + HeaderBytes, textBytes);
}
} // namespace

std::optional<std::vector<SavedValueList>> StateReader::Read(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= HeaderBytes || sizeInBytes > MaxBlockBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, MagicNumber, sizeof(MagicNumber)) != 0)
        return std::nullopt;
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return std::nullopt;

    // The text runs to its length or the end of the block, whichever comes first, and stops at a
    // zero byte.
    const int textBytes = std::min(sizeInBytes - HeaderBytes, length);
    if (WasRefusedBefore(bytes, sizeInBytes, textBytes))
        return std::nullopt;
    const char* const text = bytes + HeaderBytes;
    const std::string_view document(text, static_cast<size_t>(std::find(text, text + textBytes, '\0') - text));

    const std::optional<std::vector<std::string>> texts = StateDocumentReader::ParameterTexts(document);
    if (!texts.has_value())
        return std::nullopt;

    std::vector<SavedValueList> lists(texts->size());
    for (size_t i = 0; i < texts->size(); ++i)
    {
        SavedValueList& list = lists[i];
        list.Count = StringToFloatArray(juce::String((*texts)[i]), list.Values.data(), NumUnspillerParameters);
        if (list.Count == UnreadableFloatList)
            return std::nullopt;
    }
    return lists;
}
