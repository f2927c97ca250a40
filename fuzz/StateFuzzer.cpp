// Fuzzes setStateInformation the way a damaged or hostile session file would, and compares it with
// the reader of earlier builds.
//
// Every input is tried twice: as the block a host hands over, and, so that mutations of the text are
// not cut off by a stale length field, as the text of a block whose header is written afresh (an
// input that starts with a header has it replaced). For each block:
// - the processor loads it under AddressSanitizer and UBSan; a block it refuses changes nothing
//   and raises no flag;
// - a block it takes is read by the earlier reader too, which must take it with the same lists:
//   the same text in every list, the same counts, the same value bits, and the same parameters,
//   flags and host notifications once applied;
// - a document that Expat finds well-formed and within the form the reader promises to take (see
//   ExpatDocumentReader.h), and that the earlier reader takes as the XML means it, must be taken.
// The earlier reader runs only on those two kinds of block, on which it is known to finish safely.
#include "AldercottUnspillerAudioProcessor.h"
#include "ExpatDocumentReader.h"
#include "LegacyStateReader.h"
#include "StateDocumentReader.h"
#include "StateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t Magic[] = {'V', 'C', '2', '!'};
constexpr size_t HeaderBytes = 8;

// The earlier builds' order for the older nine-value list.
constexpr int LegacyIndices[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "state fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition)
        Finding(what);
}

uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        Changes.emplace_back(index, BitsOf(value));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, uint32_t>> Changes;
};

// A processor at its default program with both flags down and nothing told to the host.
struct Subject
{
    Subject() { Processor.addListener(&Host); }
    ~Subject() { Processor.removeListener(&Host); }

    void Reset()
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
            Processor.setParameter(index, Processor.getParameterDefaultValue(index));
        Processor.ParamChanged = false;
        Processor.UIUpdateFlag = false;
        Host.Changes.clear();
    }

    bool SameAs(Subject& other)
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
            if (BitsOf(Processor.getParameter(index)) != BitsOf(other.Processor.getParameter(index)))
                return false;
        return Processor.ParamChanged == other.Processor.ParamChanged
            && Processor.UIUpdateFlag == other.Processor.UIUpdateFlag && Host.Changes == other.Host.Changes;
    }

    AldercottUnspillerAudioProcessor Processor;
    HostRecorder Host;
};

// What earlier builds did with the lists they read.
void ApplyAsBefore(AldercottUnspillerAudioProcessor& processor, const std::vector<LegacyValueList>& lists)
{
    for (const LegacyValueList& list : lists)
    {
        if (list.Count == NumUnspillerParameters)
        {
            for (int index = 0; index < NumUnspillerParameters; ++index)
                processor.setParameter(index, list.Values[static_cast<size_t>(index)]);
        }
        else if (list.Count == 9)
        {
            processor.setParameter(4, 0.0f);
            processor.setParameter(10, 0.0f);
            for (int i = 0; i < 9; ++i)
                processor.setParameter(LegacyIndices[i], list.Values[static_cast<size_t>(i)]);
        }
    }
    processor.UIUpdateFlag = true;
}

bool SameValues(int count, const float* a, const float* b)
{
    for (int i = 0; i < std::min(std::max(count, 0), static_cast<int>(NumUnspillerParameters)); ++i)
        if (BitsOf(a[i]) != BitsOf(b[i]))
            return false;
    return true;
}

// The lists the earlier reader gives for the texts Expat gives, or nothing if a value is undefined.
std::optional<std::vector<SavedValueList>> ListsOf(const std::vector<std::string>& texts)
{
    std::vector<SavedValueList> lists(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        lists[i].Count = StringToFloatArray(juce::String(texts[i]), lists[i].Values.data(), NumUnspillerParameters);
        if (lists[i].Count == UnreadableFloatList)
            return std::nullopt;
    }
    return lists;
}

bool SameLists(const std::vector<SavedValueList>& lists, const std::vector<LegacyValueList>& legacy)
{
    if (lists.size() != legacy.size())
        return false;
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i].Count != legacy[i].Count || legacy[i].Undefined
            || !SameValues(lists[i].Count, lists[i].Values.data(), legacy[i].Values.data()))
            return false;
    return true;
}

// The document inside a block, found as the reader finds it; empty when the block has none.
std::string_view DocumentOf(const Bytes& block)
{
    if (block.size() <= HeaderBytes || block.size() > static_cast<size_t>(StateReader::MaxBlockBytes)
        || !std::equal(std::begin(Magic), std::end(Magic), block.begin()))
        return {};
    const auto length = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(block.data() + 4));
    if (length <= 0)
        return {};
    const auto* text = reinterpret_cast<const char*>(block.data() + HeaderBytes);
    const size_t available = std::min(block.size() - HeaderBytes, static_cast<size_t>(length));
    return {text, static_cast<size_t>(std::find(text, text + available, '\0') - text)};
}

void CheckBlock(const Bytes& bytes)
{
    static Subject loaded;
    static Subject reference;
    loaded.Reset();
    reference.Reset();

    // A heap block of exactly the input's size, so that any read past it is seen.
    const std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    const int size = static_cast<int>(bytes.size());

    loaded.Processor.setStateInformation(block.get(), size);
    const std::optional<std::vector<SavedValueList>> lists = StateReader::Read(block.get(), size);

    if (!lists.has_value())
    {
        Check(loaded.SameAs(reference), "a refused block changed the processor");

        const std::string_view document = DocumentOf(bytes);
        const std::optional<std::vector<std::string>> wellFormed =
            document.empty() ? std::nullopt : ExpatParameterTexts(document);
        if (!wellFormed.has_value())
            return;
        const LegacyState legacy = ReadLegacyState(block.get(), size);
        const std::optional<std::vector<SavedValueList>> meant = ListsOf(*wellFormed);
        if (!legacy.Refused && meant.has_value() && SameLists(*meant, legacy.Lists))
            Finding("a well-formed document that loaded before was refused");
        return;
    }

    const LegacyState legacy = ReadLegacyState(block.get(), size);
    Check(!legacy.Refused, "a block the earlier reader refused was taken");
    Check(SameLists(*lists, legacy.Lists), "the lists differ from the earlier reader's");

    const std::optional<std::vector<std::string>> texts = StateDocumentReader::ParameterTexts(DocumentOf(bytes));
    Check(texts.has_value() && texts->size() == legacy.Lists.size(), "the document reader disagrees with itself");
    for (size_t i = 0; i < texts->size(); ++i)
        Check((*texts)[i] == legacy.Lists[i].Text.toStdString(), "a list's text differs from the earlier reader's");

    ApplyAsBefore(reference.Processor, legacy.Lists);
    Check(loaded.SameAs(reference), "the processor differs from one loaded as before");
}

Bytes WithFreshHeader(const uint8_t* data, size_t size)
{
    if (size >= HeaderBytes && std::equal(std::begin(Magic), std::end(Magic), data))
    {
        data += HeaderBytes;
        size -= HeaderBytes;
    }
    Bytes block(std::begin(Magic), std::end(Magic));
    const auto length = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<uint8_t>(length >> (8 * i)));
    block.insert(block.end(), data, data + size);
    block.push_back(0);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(StateReader::MaxBlockBytes))
        return -1;
    CheckBlock(Bytes(data, data + size));
    CheckBlock(WithFreshHeader(data, size));
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
