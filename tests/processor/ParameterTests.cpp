#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

TEST(ProcessorParameters, NewProcessorHoldsTheDefaultProgram)
{
    AldercottUnspillerAudioProcessor processor;

    const float program[] = {0.0f, 0.42708501f, 0.55f, 0.76018602f, 0.6f, 0.7f, 0.19858f, 0.40079501f, 0.0f, 0.0f, 1.0f};
    const char* const names[] = {"Master Bypass", "Fundamental", "Bandwidth", "Threshold", "Knee",     "Range",
                                 "Release",       "Reduction",   "Audition",  "External (3+4)", "Knee Type"};
    const char* const texts[] = {"Enabled",   "225 Hz",  "Q = 3.60", "-24.0 dB", "24.0 dB", "158 Hz",
                                 "1000.9 mS", "20.0 dB", "Off",      "Off",      "Soft"};

    ASSERT_EQ(processor.getNumParameters(), 11);
    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(processor.getParameter(index), program[index]);
        EXPECT_EQ(processor.getParameterDefaultValue(index), program[index]);
        EXPECT_EQ(processor.getParameterName(index), names[index]);
        EXPECT_EQ(processor.getParameterText(index), texts[index]);
    }

    EXPECT_EQ(processor.getName(), "Unspiller");
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getLatencySamples(), 240);
    EXPECT_TRUE(processor.ParamChanged);
    EXPECT_TRUE(processor.UIUpdateFlag);
    EXPECT_EQ(processor.NumInputs, 2);
    EXPECT_EQ(processor.NumOutputs, 2);
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
}

struct TextCase
{
    int Index;
    float Value;
    const char* Text;
    float Stored; // what the host reads back
};

// Both ends of every range, values beyond them (the nearer end is stored), and the switch rule
// (anything but 0 is on; a host's value between 0 and 1 is kept as set, beyond them it is 1).
const TextCase TextCases[] = {
    {0, 1.0f, "Bypassed", 1.0f},    {0, 0.01f, "Bypassed", 0.01f},  {0, -1.0f, "Bypassed", 1.0f},
    {1, 0.0f, "20 Hz", 0.0f},       {1, 1.0f, "500 Hz", 1.0f},      {1, 2.0f, "500 Hz", 1.0f},
    {1, -3.0f, "20 Hz", 0.0f},      {1, 0.25f, "140 Hz", 0.25f},
    {2, 0.0f, "Q = 8.00", 0.0f},    {2, 1.0f, "Q = 0.00", 1.0f},    {2, 5.0f, "Q = 0.00", 1.0f},
    {3, 0.0f, "-100.0 dB", 0.0f},   {3, 1.0f, "0.0 dB", 1.0f},      {3, -1.0f, "-100.0 dB", 0.0f},
    {4, 0.0f, "0.0 dB", 0.0f},      {4, 1.0f, "40.0 dB", 1.0f},     {4, 0.25f, "10.0 dB", 0.25f},
    {5, 0.0f, "20.000 kHz", 0.0f},  {5, 1.0f, "20 Hz", 1.0f},       {5, -1.0f, "20.000 kHz", 0.0f},
    {5, 2.0f, "20 Hz", 1.0f},
    {6, 0.0f, "10.0 mS", 0.0f},     {6, 1.0f, "5000.0 mS", 1.0f},
    {7, 0.0f, "0.0 dB", 0.0f},      {7, 1.0f, "50.0 dB", 1.0f},     {7, 3.0f, "50.0 dB", 1.0f},
    {8, 1.0f, "On", 1.0f},          {8, 0.0f, "Off", 0.0f},
    {9, 0.01f, "Using Ext.", 0.01f}, {9, 0.0f, "Off", 0.0f},        {9, 7.0f, "Using Ext.", 1.0f},
    {10, 0.0f, "Hard", 0.0f},
    // Infinities take the nearer end like any value beyond the range.
    {1, Inf, "500 Hz", 1.0f},       {1, -Inf, "20 Hz", 0.0f},       {5, Inf, "20 Hz", 1.0f},
    {7, -Inf, "0.0 dB", 0.0f},      {0, -Inf, "Bypassed", 1.0f},
};

TEST(ProcessorParameters, TextsAtAndBeyondTheEndsOfEachRange)
{
    for (const TextCase& c : TextCases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.Index << " value " << c.Value);
        AldercottUnspillerAudioProcessor processor;
        processor.setParameter(c.Index, c.Value);
        EXPECT_EQ(processor.getParameterText(c.Index), c.Text);
        EXPECT_EQ(processor.getParameter(c.Index), c.Stored);
    }
}

// The Range text turns from whole hertz to kilohertz at 1000 Hz: find the normalised value where
// the corner crosses 1000 Hz and read the texts on either side of it.
TEST(ProcessorParameters, RangeTextSwitchesToKilohertzAtOneThousandHertz)
{
    // The corner falls as the value rises: bisect down to two neighbouring floats.
    float atLeast1000 = 0.0f;
    float below1000 = 1.0f;
    while (std::nextafter(atLeast1000, below1000) != below1000)
    {
        const float middle = std::max(atLeast1000 + (below1000 - atLeast1000) / 2.0f,
                                      std::nextafter(atLeast1000, below1000));
        (NormalisedToRealUnits(RangeIndex, middle) >= 1000.0f ? atLeast1000 : below1000) = middle;
    }

    AldercottUnspillerAudioProcessor processor;
    processor.setParameter(RangeIndex, atLeast1000);
    EXPECT_EQ(processor.getParameterText(RangeIndex), "1.000 kHz");
    processor.setParameter(RangeIndex, below1000);
    EXPECT_EQ(processor.getParameterText(RangeIndex), "999 Hz");
}

// A value that is not a number reads as the low end of a continuous range, and as "on" for a switch;
// getParameter gives back that valid value, never the NaN.
TEST(ProcessorParameters, NotANumberReadsAsTheLowEndOfTheRange)
{
    // The knee rule too sees Knee at 0 dB when the NaN of Knee Type chooses the soft knee.
    AldercottUnspillerAudioProcessor reference;
    for (int index = 1; index <= 7; ++index)
        reference.setParameter(index, 0.0f);
    reference.setParameter(KneeTypeIndex, 1.0f);

    AldercottUnspillerAudioProcessor processor;
    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE(index);
        processor.setParameter(index, NaN);
        EXPECT_EQ(processor.getParameter(index), index >= 1 && index <= 7 ? 0.0f : 1.0f);
    }
    EXPECT_EQ(processor.getParameter(KneeIndex), reference.getParameter(KneeIndex));

    for (int index = 1; index <= 7; ++index)
        EXPECT_EQ(processor.getParameterText(index), reference.getParameterText(index)) << "index " << index;
    EXPECT_EQ(processor.getParameterText(0), "Bypassed");
    EXPECT_EQ(processor.getParameterText(8), "On");
    EXPECT_EQ(processor.getParameterText(9), "Using Ext.");
    EXPECT_EQ(processor.getParameterText(10), "Soft");
}

// The core receives the low end of each range, and its output stays finite.
TEST(ProcessorParameters, NotANumberNeverReachesTheCore)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 256);
    for (int index = 1; index <= 7; ++index)
        processor.setParameter(index, NaN);

    juce::AudioBuffer<float> buffer(2, 256);
    for (int block = 0; block < 8; ++block)
    {
        FillNoise(buffer, 0, 0.5f, block);
        FillNoise(buffer, 1, 0.5f, block + 100);
        ProcessBlock(processor, buffer);
        ASSERT_TRUE(AllFinite(buffer)) << "block " << block;
    }

    const AldercottUnspiller::Param& core = processor.DSP.CoreParam;
    EXPECT_EQ(core.Fundamental, 20.0f);
    EXPECT_EQ(core.Bandwidth, 8.0f);
    EXPECT_EQ(core.Threshold, -100.0f);
    EXPECT_EQ(core.Knee, 0.0f);
    EXPECT_EQ(core.ShelfFreq, 20000.0f);
    EXPECT_EQ(core.Release, 10.0f);
    EXPECT_EQ(core.Reduction, 0.0f);
}

TEST(ProcessorParameters, IndicesOutsideTheTableAreIgnored)
{
    for (const int index : {11, -1, 12, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        SCOPED_TRACE(index);
        AldercottUnspillerAudioProcessor processor;
        LowerFlags(processor);
        processor.setParameter(index, 1.0f);

        EXPECT_FALSE(processor.ParamChanged);
        EXPECT_FALSE(processor.UIUpdateFlag);
        EXPECT_EQ(processor.getParameter(index), 0.0f);
        EXPECT_EQ(processor.getParameterDefaultValue(index), 0.0f);
        EXPECT_TRUE(processor.getParameterName(index).isEmpty());
        EXPECT_TRUE(processor.getParameterText(index).isEmpty());
        EXPECT_EQ(processor.getProgramName(index), "invalid");
        for (int valid = 0; valid < 11; ++valid)
            EXPECT_EQ(processor.getParameter(valid), processor.getParameterDefaultValue(valid));
    }
}

TEST(ProcessorParameters, ProgramCallsChangeNothing)
{
    AldercottUnspillerAudioProcessor processor;
    processor.setParameter(1, 0.9f);
    LowerFlags(processor);

    processor.setCurrentProgram(0);
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    processor.changeProgramName(-1, "Renamed");

    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getParameter(1), 0.9f);
    EXPECT_FALSE(processor.ParamChanged);
    EXPECT_FALSE(processor.UIUpdateFlag);
}

// Master Bypass and External are read by the audio path at every block; every other parameter is
// handed to the core after a change.
TEST(ProcessorParameters, EachParameterRaisesItsFlags)
{
    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE(index);
        AldercottUnspillerAudioProcessor processor;
        LowerFlags(processor);
        processor.setParameter(index, 0.5f);

        const bool readDirectly = index == 0 || index == 9;
        EXPECT_EQ(processor.ParamChanged, !readDirectly);
        EXPECT_TRUE(processor.UIUpdateFlag);
    }
}

struct KneeRuleCase
{
    float KneeBefore;
    float KneeType;
    float KneeAfter;
    bool HostToldOfKnee;
    const char* KneeText;
};

// Choosing the soft knee with a knee of exactly 0 dB sets 24 dB and tells the host; nothing else
// touches the knee.
const KneeRuleCase KneeRuleCases[] = {
    {0.0f, 1.0f, 0.6f, true, "24.0 dB"},
    {0.0f, 0.01f, 0.6f, true, "24.0 dB"},
    {0.25f, 1.0f, 0.25f, false, "10.0 dB"},
    {0.25f, 0.0f, 0.25f, false, "Hard"},
    {0.0f, 0.0f, 0.0f, false, "Hard"},
};

TEST(ProcessorParameters, KneeRule)
{
    for (const KneeRuleCase& c : KneeRuleCases)
    {
        SCOPED_TRACE(testing::Message() << "knee " << c.KneeBefore << " type " << c.KneeType);
        AldercottUnspillerAudioProcessor processor;
        processor.setParameter(KneeTypeIndex, 0.0f);
        processor.setParameter(KneeIndex, c.KneeBefore);
        HostRecorder host;
        processor.addListener(&host);

        processor.setParameter(KneeTypeIndex, c.KneeType);

        EXPECT_EQ(processor.getParameter(KneeIndex), c.KneeAfter);
        EXPECT_EQ(host.WasToldOf(KneeIndex, 0.6f), c.HostToldOfKnee);
        EXPECT_EQ(processor.getParameterText(KneeIndex), c.KneeText);
        processor.removeListener(&host);
    }

    // A knee of 0 dB set while the soft knee is chosen stays.
    AldercottUnspillerAudioProcessor processor;
    processor.setParameter(KneeIndex, 0.0f);
    EXPECT_EQ(processor.getParameter(KneeIndex), 0.0f);
    EXPECT_EQ(processor.getParameterText(KneeIndex), "0.0 dB");
}

// The editor's path: JUCE calls setParameter at once, then tells the host.
TEST(ProcessorParameters, ChangesFromTheEditorReachTheHost)
{
    AldercottUnspillerAudioProcessor processor;
    HostRecorder host;
    processor.addListener(&host);
    LowerFlags(processor);

    processor.setParameterNotifyingHost(FundamentalIndex, 0.25f);

    EXPECT_EQ(processor.getParameter(FundamentalIndex), 0.25f);
    EXPECT_TRUE(processor.ParamChanged);
    EXPECT_TRUE(processor.UIUpdateFlag);
    EXPECT_TRUE(host.WasToldOf(FundamentalIndex, 0.25f));
    processor.removeListener(&host);
}

TEST(ProcessorParameters, ChangesReachTheCoreAtTheNextBlock)
{
    AldercottUnspillerAudioProcessor processor;
    PlayWith(processor, 2, 2, 48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    ProcessBlock(processor, buffer);
    EXPECT_FALSE(processor.ParamChanged);

    processor.setParameter(FundamentalIndex, 0.25f);
    processor.setParameter(ReductionIndex, 1.0f);
    processor.setParameter(KneeTypeIndex, 0.0f);
    processor.setParameter(AuditionIndex, 1.0f);
    EXPECT_NE(processor.DSP.CoreParam.Fundamental, 140.0f);
    EXPECT_FALSE(processor.DSP.CoreParam.Audition) << "nothing reaches the core between blocks";

    ProcessBlock(processor, buffer);
    const AldercottUnspiller::Param& core = processor.DSP.CoreParam;
    EXPECT_EQ(core.Fundamental, 140.0f);
    EXPECT_EQ(core.Reduction, -50.0f);
    EXPECT_FALSE(core.SoftKnee);
    EXPECT_TRUE(core.Audition);
    EXPECT_FLOAT_EQ(core.Knee, 24.0f) << "the knee width travels even with the hard knee";
    EXPECT_FALSE(processor.ParamChanged);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
