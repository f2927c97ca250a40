#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

// Whatever a saved state holds, a host reads back only valid values once it is loaded, and saving
// what was loaded gives a state that loads back to the same values and the same bytes.
namespace
{
using Changes = std::vector<std::pair<int, float>>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

juce::MemoryBlock FromHex(const std::string& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(hex);
    return block;
}

juce::MemoryBlock ListOf(const std::string& values)
{
    return RawBlockOf("<Root><AllUserParam>" + values + "</AllUserParam></Root>");
}

juce::MemoryBlock SeedState(const char* name)
{
    juce::MemoryBlock block;
    juce::File(UNSPILLER_STATE_CORPUS_DIR).getChildFile(name).loadFileAsData(block);
    return block;
}

Changes ChangesOf(const HostRecorder& host)
{
    Changes changes;
    for (const HostRecorder::ParameterChange& change : host.ParameterChanges)
        changes.emplace_back(change.Index, change.Value);
    return changes;
}

// A fresh processor with a recorder in place of the host.
struct Instance
{
    Instance() { Processor.addListener(&Host); }
    ~Instance() { Processor.removeListener(&Host); }

    // As fresh for every state: the program's values, nothing told to the host.
    void Reset()
    {
        for (int index = 0; index < 11; ++index)
            Processor.setParameter(index, DefaultProgram[static_cast<size_t>(index)]);
        Host.ParameterChanges.clear();
    }

    void Load(const juce::MemoryBlock& block)
    {
        Processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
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

testing::AssertionResult SameBits(const Values& actual, const Values& expected)
{
    for (size_t index = 0; index < actual.size(); ++index)
        if (BitsOf(actual[index]) != BitsOf(expected[index]))
            return testing::AssertionFailure()
                   << "parameter " << index << " is " << actual[index] << ", expected " << expected[index];
    return testing::AssertionSuccess();
}

// What was loaded, saved and loaded into a fresh processor, is the same values and saves the same
// bytes; that second load changes nothing the host would have to be told of.
void ExpectFixedPoint(Instance& loaded, Instance& again)
{
    const juce::MemoryBlock saved = loaded.Save();
    again.Load(saved);
    EXPECT_TRUE(SameBits(ParametersOf(again.Processor), ParametersOf(loaded.Processor)));
    EXPECT_EQ(again.Save(), saved) << "saved " << saved.toString() << "\nthen " << again.Save().toString();
    EXPECT_TRUE(again.Host.ParameterChanges.empty()) << "the reload told the host of a change";
}

struct LoadCase
{
    const char* Name;
    juce::MemoryBlock Block;
    Values Expected;
    Changes Told; // what the host is told while the state loads
};

TEST(ProcessorStateValidity, LoadedValuesAreValidAndKeepTheirMeaning)
{
    const LoadCase cases[] = {
        // A NaN in Master Bypass means nothing: its default, enabled.
        {"Master Bypass not a number",
         FromHex("564332213b0000003c523e3c416c6c55736572506172616d3e6e616e2c302c302c302c302c302c302c302c302c302c30"
                 "3c2f416c6c55736572506172616d3e3c2f523e"),
         Values{}, {}},
        // Knee -1 with the soft knee: 0 dB, so the soft knee's 24 dB, as after a save and a reload.
        {"Knee below the range with the soft knee",
         FromHex("564332213a0000003c523e3c416c6c55736572506172616d3e302c302c302c302c2d312c302c302c302c302c302c31"
                 "3c2f416c6c55736572506172616d3e3c2f523e"),
         Values{0, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0, 1}, {{KneeIndex, 0.6f}}},
        {"every value not a number", ListOf("nan,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan"), DefaultProgram, {}},
        {"infinities", ListOf("inf,-inf,inf,-inf,inf,-inf,inf,-inf,inf,-inf,inf"), DefaultProgram, {}},
        // Beyond the ends a value takes the nearer end; a switch stays on whichever side it lies.
        {"beyond both ends", ListOf("-0.5,5,-0.5,5,-0.5,5,-0.5,5,-0.5,5,-0.5"),
         Values{1, 1, 0, 1, 0.6f, 1, 0, 1, 1, 1, 1}, {{KneeIndex, 0.6f}}},
        {"huge values", ListOf("-3e38,3e38,-3e38,3e38,3e38,-3e38,3e38,-3e38,3e38,-3e38,0"),
         Values{1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0}, {}},
        // A switch between 0 and 1 was on; -0 was off.
        {"switches between 0 and 1", ListOf("0.3,0.5,0.5,0.5,0.5,0.5,0.5,0.5,1e-30,0.99,-0.0"),
         Values{1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 0}, {}},
        {"just beyond the ends", ListOf("0,1.00000012,-1e-45,1,0,0.5,0.5,0.5,0,0,1"),
         Values{0, 1, 0, 1, 0.6f, 0.5f, 0.5f, 0.5f, 0, 0, 1}, {{KneeIndex, 0.6f}}},
        // Knee Type not a number is its default, the soft knee, and the knee rule sees that.
        {"Knee Type not a number with a knee of 0", ListOf("0,0.5,0.5,0.5,0,0.5,0.5,0.5,0,0,nan"),
         Values{0, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f, 0, 0, 1}, {{KneeIndex, 0.6f}}},
        // The older list: Knee 0 dB and the hard knee, the rest made valid like an 11-value list.
        {"nine values", ListOf("nan,-1,2,nan,5,inf,-inf,-3,7"),
         Values{0, 0, 1, 0.76018602f, 0, 1, 0.19858f, 0.40079501f, 1, 1, 0}, {}},
        {"the later of two lists", ListOf("1,1,1,1,1,1,1,1,1,1,1</AllUserParam><AllUserParam>-2,2,-2,2,-2,2,-2,2,-2,2,0"),
         Values{1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0}, {}},
        // The saved forms of numbers: +.5 5e-1 0.5E+0 .5x -nan INF 1e400 -1e-400 0x10 050 5.
        {"seed state number-forms", SeedState("number-forms.state"),
         Values{1, 0.5f, 0.5f, 0.5f, 0.6f, 0.7f, 0.19858f, -0.0f, 0, 1, 1}, {}},
        // -0.0 1e-45 7.0385313e-26 3.4028235e+38 -inf inf nan 1e-05 0.0001 123456790 1
        {"seed state tiny-and-huge-values", SeedState("tiny-and-huge-values.state"),
         Values{0, 1e-45f, 7.0385313e-26f, 1, 0.6f, 0.7f, 0.19858f, 1e-05f, 1, 1, 1}, {}},
    };

    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.Block.getSize(), 8u);
        Instance instance;
        instance.Load(c.Block);

        EXPECT_TRUE(SameBits(ParametersOf(instance.Processor), c.Expected));
        EXPECT_EQ(ChangesOf(instance.Host), c.Told);
        EXPECT_TRUE(AllValid(instance.Processor));
        Instance again;
        ExpectFixedPoint(instance, again);
    }
}

// The texts say what the host reads: a Master Bypass of -1 is on, so it reads 1 and shows bypassed,
// as the audio path bypasses.
TEST(ProcessorStateValidity, TextsAgreeWithTheLoadedValues)
{
    Instance instance;
    instance.Load(ListOf("-1,nan,0.5,0.5,inf,0.5,0.5,0.5,-0.0,7,-inf"));
    EXPECT_EQ(instance.Processor.getParameter(MasterBypassIndex), 1.0f);
    EXPECT_EQ(instance.Processor.getParameterText(MasterBypassIndex), "Bypassed");
    EXPECT_EQ(instance.Processor.getParameterText(FundamentalIndex), "225 Hz");
    EXPECT_EQ(instance.Processor.getParameterText(KneeIndex), "24.0 dB");
    EXPECT_EQ(instance.Processor.getParameterText(AuditionIndex), "Off");
    EXPECT_EQ(instance.Processor.getParameterText(ExternalIndex), "Using Ext.");
    EXPECT_EQ(instance.Processor.getParameterText(KneeTypeIndex), "Soft");
}

// One saved value, as a host's session, a hand edit or another tool may have written it.
struct SavedValue
{
    std::string Text;
    float Value; // as the state reader reads Text
};

class ValueSource
{
public:
    explicit ValueSource(juce::int64 seed) : random(seed) {}

    // Half of the lists hold only valid values: from 0 to 1, a switch 0 or 1.
    SavedValue Valid(int index)
    {
        if (IsSwitch(index))
            return Written(random.nextBool() ? 1.0f : 0.0f);
        switch (random.nextInt(5))
        {
            case 0: return Written(random.nextBool() ? 1.0f : 0.0f);
            case 1: return Written(-0.0f);
            case 2: return Written(FromBits(static_cast<uint32_t>(random.nextInt(static_cast<int>(BitsOf(1.0f)) + 1))));
            default: return Written(random.nextFloat());
        }
    }

    SavedValue Any(int index)
    {
        switch (random.nextInt(10))
        {
            case 0: return Valid(index);
            case 1: return Written(random.nextFloat()); // a switch strictly between 0 and 1 too
            case 2: return Written(-random.nextFloat() * std::pow(10.0f, static_cast<float>(random.nextInt(40))));
            case 3: return Written(1.0f + random.nextFloat() * std::pow(10.0f, static_cast<float>(random.nextInt(39))));
            case 4: return Written(std::nextafter(random.nextBool() ? 1.0f : 0.0f, random.nextBool() ? 2.0f : -1.0f));
            case 5: return Written(random.nextBool() ? Inf : -Inf);
            case 6: return Written(NaN);
            default:
            {
                static const char* const forms[] = {"-nan", "INF", "1e400", "-1e400", "-1e-400", "nan(1)", "+inf", "5."};
                const juce::String text = forms[random.nextInt(static_cast<int>(std::size(forms)))];
                return {text.toStdString(), text.getFloatValue()};
            }
        }
    }

    juce::Random random;

private:
    static float FromBits(uint32_t bits)
    {
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // In the fewest digits that read back to the same float, or as the writer names a NaN.
    static SavedValue Written(float value)
    {
        const float array[] = {value};
        const juce::String text = FloatArrayToString(array, 1);
        return {text.toStdString(), text.getFloatValue()};
    }
};

// Each value keeps what it meant: a valid one its bits, a switch whether it was on, one beyond the
// range the nearer end, one that is no number the parameter's default; then the knee rule.
void ExpectMeaningKept(const std::vector<SavedValue>& list, const Values& loaded)
{
    const bool softKnee = loaded[KneeTypeIndex] == 1.0f;
    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << index << " saved as " << list[static_cast<size_t>(index)].Text);
        const float saved = list[static_cast<size_t>(index)].Value;
        const float value = loaded[static_cast<size_t>(index)];
        if (!std::isfinite(saved))
        {
            EXPECT_EQ(value, DefaultProgram[static_cast<size_t>(index)]);
        }
        else if (IsSwitch(index))
        {
            EXPECT_EQ(value, saved != 0.0f ? 1.0f : 0.0f);
        }
        else
        {
            const float nearest = saved < 0.0f ? 0.0f : saved > 1.0f ? 1.0f : saved;
            const bool kneeRule = index == KneeIndex && nearest == 0.0f && softKnee;
            EXPECT_EQ(BitsOf(value), BitsOf(kneeRule ? 0.6f : nearest));
        }
    }
}

// Random lists, half of them valid throughout, through the processor: every value loads valid and
// keeps its meaning, a valid list loads exactly as the host setting the same values, and what was
// loaded saves and reloads to the same.
TEST(ProcessorStateValidity, RandomStatesLoadValidAndReloadTheSame)
{
    constexpr int States = 10000;
    ValueSource source(20260422);
    Instance instance;
    Instance set;
    Instance again;
    for (int state = 0; state < States; ++state)
    {
        SCOPED_TRACE(testing::Message() << "state " << state);
        const bool valid = state % 2 == 0;
        std::vector<SavedValue> list;
        std::string text;
        for (int index = 0; index < 11; ++index)
        {
            list.push_back(valid ? source.Valid(index) : source.Any(index));
            text += (index > 0 ? "," : "") + list.back().Text;
        }

        instance.Reset();
        instance.Load(ListOf(text));
        const Values loaded = ParametersOf(instance.Processor);
        ASSERT_TRUE(AllValid(instance.Processor)) << text;
        ExpectMeaningKept(list, loaded);

        if (valid)
        {
            set.Reset();
            for (int index = 0; index < 11; ++index)
                set.Processor.setParameter(index, list[static_cast<size_t>(index)].Value);
            EXPECT_TRUE(SameBits(loaded, ParametersOf(set.Processor))) << text;
            EXPECT_EQ(ChangesOf(instance.Host), ChangesOf(set.Host));
        }

        again.Reset();
        ExpectFixedPoint(instance, again);
        if (HasFailure())
            break;
    }
}

// A host may set any value from 0 to 1 and reads back exactly what it set, a switch between 0 and
// 1 as well. Any other value it reads back as the valid value that means what the processor makes
// of it: a switch on unless 0, beyond the range the nearer end, a NaN the low end.
TEST(ProcessorStateValidity, HostValuesOutsideTheRangeAreMadeValid)
{
    struct HostCase
    {
        int Index;
        float Value;
        float Stored;
    };
    const HostCase cases[] = {
        {FundamentalIndex, 0.25f, 0.25f}, {FundamentalIndex, -0.0f, -0.0f}, {AuditionIndex, 0.2f, 0.2f},
        {MasterBypassIndex, 0.5f, 0.5f},  {KneeTypeIndex, 1e-45f, 1e-45f},  {FundamentalIndex, 2.0f, 1.0f},
        {ThresholdIndex, -1.0f, 0.0f},    {RangeIndex, 1.00000012f, 1.0f},  {MasterBypassIndex, -1.0f, 1.0f},
        {ExternalIndex, 5.0f, 1.0f},      {AuditionIndex, -1e-30f, 1.0f},   {ReleaseIndex, NaN, 0.0f},
        {ReductionIndex, Inf, 1.0f},      {BandwidthIndex, -Inf, 0.0f},     {MasterBypassIndex, NaN, 1.0f},
        {KneeTypeIndex, -Inf, 1.0f},
    };
    for (const HostCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.Index << " value " << c.Value);
        Instance instance;
        instance.Processor.setParameter(c.Index, c.Value);
        EXPECT_EQ(BitsOf(instance.Processor.getParameter(c.Index)), BitsOf(c.Stored));
    }

    // The knee rule sees the values made valid: a Knee of -3 is 0 dB, a Knee Type of NaN the soft knee.
    Instance instance;
    instance.Processor.setParameter(KneeTypeIndex, 0.0f);
    instance.Processor.setParameter(KneeIndex, -3.0f);
    EXPECT_EQ(instance.Processor.getParameter(KneeIndex), 0.0f);
    instance.Processor.setParameter(KneeTypeIndex, NaN);
    EXPECT_EQ(instance.Processor.getParameter(KneeTypeIndex), 1.0f);
    EXPECT_EQ(instance.Processor.getParameter(KneeIndex), 0.6f);
    EXPECT_EQ(ChangesOf(instance.Host), (Changes{{KneeIndex, 0.6f}}));
}

// Host values of every kind, then a save: the state holds only valid values, whatever was set.
TEST(ProcessorStateValidity, RandomHostValuesAreSavedValid)
{
    ValueSource source(20260423);
    Instance instance;
    for (int step = 0; step < 20000; ++step)
    {
        const int index = source.random.nextInt(11);
        const SavedValue value = source.Any(index);
        instance.Processor.setParameter(index, value.Value);
        const float stored = instance.Processor.getParameter(index);
        ASSERT_TRUE(std::isfinite(stored) && stored >= 0.0f && stored <= 1.0f) << value.Text << " gave " << stored;
        if (IsNormalised(value.Value))
        {
            ASSERT_EQ(BitsOf(stored), BitsOf(value.Value)) << value.Text;
        }
    }

    Instance reloaded;
    reloaded.Load(instance.Save());
    EXPECT_TRUE(AllValid(reloaded.Processor));
    Instance again;
    ExpectFixedPoint(reloaded, again);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
