// Saved states through the built plug-ins, loaded the way hosts load them: the VST 2.4 build
// through its chunk calls, the VST3 build through its audio component (setState, getState) and its
// edit controller (setComponentState, getParamNormalized). Whatever a state holds, the host reads
// back only valid values, the same in the chunk as through the parameters and in both formats; and
// what was loaded, saved and loaded into a fresh instance, saves the same bytes and values again.

#include "BuiltPlugins.h"
#include "RawVst2Host.h"
#include "RawVst3Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int NumParameters = 11;
using Values = std::array<float, NumParameters>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

const Values DefaultProgram = { 0.0f, 0.42708501f, 0.55f, 0.76018602f, 0.6f, 0.7f,
                                0.19858f, 0.40079501f, 0.0f, 0.0f, 1.0f };

bool IsSwitch(int index)
{
    return index == 0 || index == 8 || index == 9 || index == 10;
}

uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The processor's block around a document: "VC2!", the text's length, the text, a zero byte.
std::string BlockAround(const std::string& text)
{
    std::string block = "VC2!";
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(static_cast<uint32_t>(text.size()) >> (8 * i));
    return block + text + '\0';
}

std::string ListOf(const std::string& values)
{
    return BlockAround("<Root><AllUserParam>" + values + "</AllUserParam></Root>");
}

std::string FromHex(const std::string& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(hex);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

std::string SeedState(const char* name)
{
    juce::MemoryBlock block;
    juce::File(UNSPILLER_STATE_CORPUS_DIR).getChildFile(name).loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The values of the processor's block at the start of chunk, as the processor itself reads them.
Values ChunkValues(const char* chunk, size_t size)
{
    Values values;
    values.fill(NaN);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk, static_cast<int>(size));
    const auto* list = xml != nullptr ? xml->getChildByName("AllUserParam") : nullptr;
    const auto tokens = list != nullptr ? juce::StringArray::fromTokens(list->getAllSubText(), ",", "") : juce::StringArray();
    for (int index = 0; index < std::min(tokens.size(), NumParameters); ++index)
        values[static_cast<size_t>(index)] = tokens[index].getFloatValue();
    return values;
}

// What a host has after loading a state into a fresh instance: the values it reads through the
// parameters, the values in the state it saves, and that state's bytes.
struct Loaded
{
    Values Read { NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN };
    Values InChunk { NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN };
    std::string Saved;
    bool Ok = false;
};

enum class Format
{
    Vst2,
    Vst3
};

Loaded LoadVst2(const BuiltPlugin& plugin, const std::string& state)
{
    Loaded loaded;
    RawVst2Plugin instance(plugin.vst2Binary);
    if (! instance.Loaded())
        return loaded;
    auto& effect = instance.Effect();
    instance.Dispatch(Vst2::effSetChunk, 0, static_cast<Vst2::VstIntPtr>(state.size()), const_cast<char*>(state.data()));
    for (int index = 0; index < NumParameters; ++index)
        loaded.Read[static_cast<size_t>(index)] = effect.getParameter(&effect, index);

    void* data = nullptr;
    const auto size = instance.Dispatch(Vst2::effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return loaded;
    loaded.Saved.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    loaded.InChunk = ChunkValues(loaded.Saved.data(), loaded.Saved.size());
    loaded.Ok = true;
    return loaded;
}

// A host keeps the component's state in its session and hands the same bytes to the component and
// then to the controller.
Loaded LoadVst3(const BuiltPlugin& plugin, const std::string& state)
{
    Loaded loaded;
    RawVst3Plugin instance(plugin.vst3Binary);
    if (! instance.IsReady())
        return loaded;
    Steinberg::MemoryStream toComponent(const_cast<char*>(state.data()), static_cast<Steinberg::TSize>(state.size()));
    Steinberg::MemoryStream toController(const_cast<char*>(state.data()), static_cast<Steinberg::TSize>(state.size()));
    if (instance.Component()->setState(&toComponent) != Steinberg::kResultOk)
        return loaded;
    // JUCE's controller takes the component's values, then answers as the SDK's base class does
    // (not implemented): the answer says nothing.
    instance.Controller()->setComponentState(&toController);

    for (int index = 0; index < NumParameters; ++index)
    {
        const double value = instance.Controller()->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(index));
        // A value the processor holds is a float; anything else came from somewhere else.
        loaded.Read[static_cast<size_t>(index)] =
            static_cast<double>(static_cast<float>(value)) == value ? static_cast<float>(value) : NaN;
    }

    Steinberg::MemoryStream saved;
    if (instance.Component()->getState(&saved) != Steinberg::kResultOk)
        return loaded;
    loaded.Saved.assign(saved.getData(), static_cast<size_t>(saved.getSize()));
    // The wrapper's header (16 bytes) and the bank's (160) come before the processor's block.
    constexpr size_t chunkStart = 16 + 160;
    if (loaded.Saved.size() <= chunkStart)
        return loaded;
    loaded.InChunk = ChunkValues(loaded.Saved.data() + chunkStart, loaded.Saved.size() - chunkStart);
    loaded.Ok = true;
    return loaded;
}

Loaded Load(Format format, const BuiltPlugin& plugin, const std::string& state)
{
    return format == Format::Vst2 ? LoadVst2(plugin, state) : LoadVst3(plugin, state);
}

// Finite and from 0 to 1, and a switch exactly 0 or 1.
testing::AssertionResult AllValid(const Values& values)
{
    for (int index = 0; index < NumParameters; ++index)
    {
        const float value = values[static_cast<size_t>(index)];
        const bool valid = IsSwitch(index) ? BitsOf(value) == BitsOf(0.0f) || value == 1.0f
                                           : std::isfinite(value) && value >= 0.0f && value <= 1.0f;
        if (! valid)
            return testing::AssertionFailure() << "parameter " << index << " reads " << value;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult SameBits(const Values& actual, const Values& expected)
{
    for (size_t index = 0; index < actual.size(); ++index)
        if (BitsOf(actual[index]) != BitsOf(expected[index]))
            return testing::AssertionFailure()
                   << "parameter " << index << " reads " << actual[index] << ", expected " << expected[index];
    return testing::AssertionSuccess();
}

// Loads state, then what that saved into a fresh instance: the host reads valid values, the same
// through the parameters as in the chunk, and the second load gives the same values and bytes.
// Returns the values the first load gave.
Values ExpectFixedPoint(Format format, const BuiltPlugin& plugin, const std::string& state)
{
    const Loaded first = Load(format, plugin, state);
    EXPECT_TRUE(first.Ok);
    EXPECT_TRUE(AllValid(first.Read));
    EXPECT_TRUE(SameBits(first.InChunk, first.Read)) << "the chunk holds other values than the host reads";

    const Loaded second = Load(format, plugin, first.Saved);
    EXPECT_TRUE(second.Ok);
    EXPECT_TRUE(SameBits(second.Read, first.Read)) << "after a save and a load";
    EXPECT_EQ(second.Saved, first.Saved) << "a save, a load and a save again give other bytes";
    return first.Read;
}

class StateFixedPoint : public testing::TestWithParam<BuiltPlugin>
{
protected:
    // Keeps each plug-in's library initialised for the whole test, as a host that has scanned it.
    void SetUp() override
    {
        keeper = std::make_unique<RawVst3Plugin>(GetParam().vst3Binary);
        ASSERT_TRUE(keeper->IsReady()) << keeper->Error();
    }

    std::unique_ptr<RawVst3Plugin> keeper;
};

struct StateCase
{
    const char* Name;
    std::string State;
    Values Expected;
};

TEST_P(StateFixedPoint, StatesWithValuesOfNoMeaningLoadValidInBothFormats)
{
    const StateCase cases[] = {
        { "Master Bypass not a number",
          FromHex("564332213b0000003c523e3c416c6c55736572506172616d3e6e616e2c302c302c302c302c302c302c302c302c302c30"
                  "3c2f416c6c55736572506172616d3e3c2f523e"),
          Values {} },
        { "Knee below the range with the soft knee",
          FromHex("564332213a0000003c523e3c416c6c55736572506172616d3e302c302c302c302c2d312c302c302c302c302c302c31"
                  "3c2f416c6c55736572506172616d3e3c2f523e"),
          Values { 0, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0, 1 } },
        { "every value not a number", ListOf("nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan"), DefaultProgram },
        { "infinities and values beyond the ends", ListOf("-1,inf,-0.5,5,-inf,2,-3,inf,0.3,-1e-30,5"),
          Values { 1, 0.42708501f, 0, 1, 0.6f, 1, 0, 0.40079501f, 1, 1, 1 } },
        { "nine values", ListOf("nan,-1,2,nan,5,inf,-inf,-3,7"),
          Values { 0, 0, 1, 0.76018602f, 0, 1, 0.19858f, 0.40079501f, 1, 1, 0 } },
        { "seed state number-forms", SeedState("number-forms.state"),
          Values { 1, 0.5f, 0.5f, 0.5f, 0.6f, 0.7f, 0.19858f, -0.0f, 0, 1, 1 } },
        { "seed state tiny-and-huge-values", SeedState("tiny-and-huge-values.state"),
          Values { 0, 1e-45f, 7.0385313e-26f, 1, 0.6f, 0.7f, 0.19858f, 1e-05f, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.State.size(), 8u);
        for (const Format format : { Format::Vst2, Format::Vst3 })
        {
            SCOPED_TRACE(format == Format::Vst2 ? "VST 2.4" : "VST3");
            EXPECT_TRUE(SameBits(ExpectFixedPoint(format, GetParam(), c.State), c.Expected));
        }
    }
}

// One value as a session, a hand edit or another tool may have written it: valid, a switch between
// its two values, beyond the range, huge, or no number at all.
std::string RandomValue(juce::Random& random)
{
    static const char* const forms[] = { "nan", "-nan", "inf", "-inf", "1e400", "-1e-400", "-0.0", "0", "1",
                                         "1.0000001", "-1e-30", "3e38", "-3e38", "5", "-1", "0.5", "1e-45" };
    if (random.nextInt(3) == 0)
        return forms[random.nextInt(static_cast<int>(std::size(forms)))];
    const float scale = random.nextInt(4) == 0 ? std::pow(10.0f, static_cast<float>(random.nextInt(12))) : 1.0f;
    return juce::String((random.nextFloat() * 2.0f - 0.5f) * scale, 9).toStdString();
}

// Random states, mostly 11 values and now and then the older 9: each format loads every one valid,
// both formats load it the same, and what they loaded reloads to the same bytes and values.
TEST_P(StateFixedPoint, RandomStatesReloadTheSameInBothFormats)
{
    constexpr int States = 100;
    juce::Random random(static_cast<juce::int64>(juce::String(GetParam().name).hashCode64()));
    for (int state = 0; state < States; ++state)
    {
        const int count = random.nextInt(8) == 0 ? 9 : NumParameters;
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? "," : "") + RandomValue(random);
        SCOPED_TRACE(text);

        const Values vst2 = ExpectFixedPoint(Format::Vst2, GetParam(), ListOf(text));
        const Values vst3 = ExpectFixedPoint(Format::Vst3, GetParam(), ListOf(text));
        EXPECT_TRUE(SameBits(vst3, vst2)) << "the formats load the state differently";
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StateFixedPoint, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });
} // namespace

// The test thread is the host's message thread, as in a DAW.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
