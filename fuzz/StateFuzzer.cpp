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
//   flags and host notifications once applied, each value made valid as the processor makes it;
// - each value read is made valid keeping its meaning: a valid one its bits, a switch whether it
//   was on, one beyond 0..1 the nearer end, one that is no number the parameter's default;
// - a document that Expat finds well-formed and within the form the reader promises to take (see
//   ExpatDocumentReader.h), and that the earlier reader takes as the XML means it, must be taken.
// The earlier reader runs only on those two kinds of block, on which it is known to finish safely.
// Whatever the block, taken or not:
// - every value the host can read back afterwards is valid: finite, from 0 to 1, a switch 0 or 1;
// - what was loaded is a fixed point, as VST 2.4 hosts see it (the processor's own state calls)
//   and as VST3 hosts do (the same, with JUCE's edit controller taking the values into its cache):
//   saved, loaded into a fresh instance and saved again it gives the same bytes and the same
//   values, without a word to the host; and both formats save the same bytes.
#include "AldercottUnspillerAudioProcessor.h"
#include "ExpatDocumentReader.h"
#include "LegacyStateReader.h"
#include "StateDocumentReader.h"
#include "StateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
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

    bool SameValuesAs(Subject& other)
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
            if (BitsOf(Processor.getParameter(index)) != BitsOf(other.Processor.getParameter(index)))
                return false;
        return true;
    }

    bool SameAs(Subject& other)
    {
        return SameValuesAs(other) && Processor.ParamChanged == other.Processor.ParamChanged
            && Processor.UIUpdateFlag == other.Processor.UIUpdateFlag && Host.Changes == other.Host.Changes;
    }

    bool AllValid()
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
            if (!IsLoadedParameterValue(index, Processor.getParameter(index)))
                return false;
        return true;
    }

    juce::MemoryBlock Save()
    {
        juce::MemoryBlock block;
        Processor.getStateInformation(block);
        return block;
    }

    AldercottUnspillerAudioProcessor Processor;
    HostRecorder Host;
};

// What JUCE 7.0.5's VST3 edit controller does when the host hands it the component's state
// (setComponentState): it takes each of the processor's values into its cache, clamped to 0..1
// (a NaN passes), and sets the processor to the clamped value where that differs from the cache
// and from the processor's own (when the host is not playing). The host reads the cache
// (getParamNormalized).
struct Vst3Controller
{
    void Reset(AldercottUnspillerAudioProcessor& processor)
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
            Cache[static_cast<size_t>(index)] = processor.getParameterDefaultValue(index);
    }

    void SetComponentState(AldercottUnspillerAudioProcessor& processor)
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
        {
            const double value = juce::jlimit(0.0, 1.0, static_cast<double>(processor.getParameter(index)));
            double& cached = Cache[static_cast<size_t>(index)];
            if (value == cached)
                continue;
            cached = value;
            if (processor.getParameter(index) != static_cast<float>(value))
                processor.setParameterNotifyingHost(index, static_cast<float>(value));
        }
    }

    // The host's view agrees with the processor's, bit for bit.
    bool Shows(AldercottUnspillerAudioProcessor& processor) const
    {
        for (int index = 0; index < NumUnspillerParameters; ++index)
        {
            const double cached = Cache[static_cast<size_t>(index)];
            if (BitsOf(static_cast<float>(cached)) != BitsOf(processor.getParameter(index))
                || static_cast<double>(static_cast<float>(cached)) != cached)
                return false;
        }
        return true;
    }

    std::array<double, NumUnspillerParameters> Cache{};
};

// What earlier builds did with the lists they read, each value first made valid.
void ApplyAsBefore(AldercottUnspillerAudioProcessor& processor, const std::vector<LegacyValueList>& lists)
{
    const auto set = [&processor](int index, float value) {
        processor.setParameter(index, LoadedParameterValue(index, value, processor.getParameterDefaultValue(index)));
    };
    for (const LegacyValueList& list : lists)
    {
        if (list.Count == NumUnspillerParameters)
        {
            for (int index = 0; index < NumUnspillerParameters; ++index)
                set(index, list.Values[static_cast<size_t>(index)]);
        }
        else if (list.Count == 9)
        {
            processor.setParameter(4, 0.0f);
            processor.setParameter(10, 0.0f);
            for (int i = 0; i < 9; ++i)
                set(LegacyIndices[i], list.Values[static_cast<size_t>(i)]);
        }
    }
    processor.UIUpdateFlag = true;
}

// One value read from a list, made valid: it keeps its meaning.
void CheckMadeValid(int index, float read, float defaultValue)
{
    const float valid = LoadedParameterValue(index, read, defaultValue);
    Check(IsLoadedParameterValue(index, valid), "a value made valid is not valid");
    if (IsLoadedParameterValue(index, read))
        Check(BitsOf(valid) == BitsOf(read), "a valid value changed");
    else if (!std::isfinite(read))
        Check(BitsOf(valid) == BitsOf(defaultValue), "a value that is no number is not the default");
    else if (IsSwitch(index))
        Check(IsSwitchOn(valid) == IsSwitchOn(read), "a switch changed between on and off");
    else
        Check(valid == (read < 0.0f ? 0.0f : 1.0f), "a value beyond the range is not the nearer end");
}

void CheckListsMadeValid(const std::vector<LegacyValueList>& lists, AldercottUnspillerAudioProcessor& processor)
{
    for (const LegacyValueList& list : lists)
    {
        const int count = list.Count == NumUnspillerParameters || list.Count == 9 ? list.Count : 0;
        for (int i = 0; i < count; ++i)
        {
            const int index = count == 9 ? LegacyIndices[i] : i;
            CheckMadeValid(index, list.Values[static_cast<size_t>(i)], processor.getParameterDefaultValue(index));
        }
    }
}

// The block just loaded into loaded (and, for VST3 hosts, into vst3 and its controller) reloads
// to the same, and the host reads only valid values.
void CheckFixedPoint(Subject& loaded, Subject& vst3, Vst3Controller& controller)
{
    static Subject reloaded;
    static Subject reloadedVst3;
    static Vst3Controller reloadedController;

    Check(loaded.AllValid(), "a loaded value is not valid");
    const juce::MemoryBlock saved = loaded.Save();
    reloaded.Reset();
    reloaded.Processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    Check(reloaded.Save() == saved, "VST 2.4: a loaded state saves other bytes after a save and a load");
    Check(reloaded.SameValuesAs(loaded), "VST 2.4: the values changed on reloading");
    Check(reloaded.Host.Changes.empty(), "VST 2.4: reloading a saved state told the host of a change");

    controller.SetComponentState(vst3.Processor);
    Check(vst3.AllValid() && controller.Shows(vst3.Processor), "VST3: the host reads a value that is not valid");
    const juce::MemoryBlock savedVst3 = vst3.Save();
    Check(savedVst3 == saved, "VST3 saves other bytes than VST 2.4");
    reloadedVst3.Reset();
    reloadedController.Reset(reloadedVst3.Processor);
    reloadedVst3.Processor.setStateInformation(savedVst3.getData(), static_cast<int>(savedVst3.getSize()));
    reloadedController.SetComponentState(reloadedVst3.Processor);
    Check(reloadedVst3.Save() == savedVst3, "VST3: a loaded state saves other bytes after a save and a load");
    Check(reloadedVst3.SameValuesAs(vst3), "VST3: the values changed on reloading");
    Check(reloadedController.Cache == controller.Cache, "VST3: the host reads other values after a save and a load");
    Check(reloadedVst3.Host.Changes.empty(), "VST3: reloading a saved state told the host of a change");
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

// The block as the earlier reader and Expat read it, against what the processor made of it.
void CheckAgainstEarlierReader(const Bytes& bytes, const uint8_t* block, int size, Subject& loaded)
{
    static Subject reference;
    reference.Reset();
    const std::optional<std::vector<SavedValueList>> lists = StateReader::Read(block, size);

    if (!lists.has_value())
    {
        Check(loaded.SameAs(reference), "a refused block changed the processor");

        const std::string_view document = DocumentOf(bytes);
        const std::optional<std::vector<std::string>> wellFormed =
            document.empty() ? std::nullopt : ExpatParameterTexts(document);
        if (!wellFormed.has_value())
            return;
        const LegacyState legacy = ReadLegacyState(block, size);
        const std::optional<std::vector<SavedValueList>> meant = ListsOf(*wellFormed);
        if (!legacy.Refused && meant.has_value() && SameLists(*meant, legacy.Lists))
            Finding("a well-formed document that loaded before was refused");
        return;
    }

    const LegacyState legacy = ReadLegacyState(block, size);
    Check(!legacy.Refused, "a block the earlier reader refused was taken");
    Check(SameLists(*lists, legacy.Lists), "the lists differ from the earlier reader's");

    const std::optional<std::vector<std::string>> texts = StateDocumentReader::ParameterTexts(DocumentOf(bytes));
    Check(texts.has_value() && texts->size() == legacy.Lists.size(), "the document reader disagrees with itself");
    for (size_t i = 0; i < texts->size(); ++i)
        Check((*texts)[i] == legacy.Lists[i].Text.toStdString(), "a list's text differs from the earlier reader's");

    CheckListsMadeValid(legacy.Lists, reference.Processor);
    ApplyAsBefore(reference.Processor, legacy.Lists);
    Check(loaded.SameAs(reference), "the processor differs from one loaded as before");
}

void CheckBlock(const Bytes& bytes)
{
    static Subject loaded;
    static Subject vst3;
    static Vst3Controller controller;
    loaded.Reset();
    vst3.Reset();
    controller.Reset(vst3.Processor);

    // A heap block of exactly the input's size, so that any read past it is seen.
    const std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    const int size = static_cast<int>(bytes.size());

    loaded.Processor.setStateInformation(block.get(), size);
    vst3.Processor.setStateInformation(block.get(), size);
    CheckAgainstEarlierReader(bytes, block.get(), size, loaded);
    CheckFixedPoint(loaded, vst3, controller);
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
