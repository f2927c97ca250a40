#include "AldercottUnspillerAudioProcessor.h"

#include "DeliverableConfiguration.h"
#include "PluginEditor_Skeuomorphic.h"
#include "StateReader.h"
#include "StateWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// The one program; also the parameters' default values.
constexpr float UnspillerPresets[NumUnspillerParameters] = {
    0.0f, 0.42708501f, 0.55f, 0.76018602f, 0.6f, 0.7f, 0.19858f, 0.40079501f, 0.0f, 0.0f, 1.0f,
};

const juce::String UnspillerPresetNames[] = {"Default"};

const char* const ParameterNames[NumUnspillerParameters] = {
    "Master Bypass", "Fundamental", "Bandwidth", "Threshold", "Knee",           "Range",
    "Release",       "Reduction",   "Audition",  "External (3+4)", "Knee Type",
};

// The text of each switch when on and when off, by parameter index; empty for the others.
struct SwitchTexts
{
    const char* On;
    const char* Off;
};

const SwitchTexts SwitchTextTable[NumUnspillerParameters] = {
    {"Bypassed", "Enabled"}, {}, {}, {}, {}, {}, {}, {}, {"On", "Off"}, {"Using Ext.", "Off"}, {"Soft", "Hard"},
};

// The older saved list has no Knee and no Knee Type: its nine values land on these indices.
constexpr int LegacyStateIndices[] = {
    MasterBypassIndex, FundamentalIndex, BandwidthIndex, ThresholdIndex, RangeIndex,
    ReleaseIndex,      ReductionIndex,   AuditionIndex,  ExternalIndex,
};
constexpr int NumLegacyStateValues = static_cast<int>(std::size(LegacyStateIndices));

// How the inputs divide into processed channels and key channels after them.
struct ChannelSplit
{
    int32_t Main;
    int32_t Ext;
    int32_t MinOutputs;
};

// By input count (1 to 4) and External (3+4) off or on. A third input is never used.
constexpr ChannelSplit ChannelSplits[4][2] = {
    {{1, 0, 1}, {1, 0, 1}},
    {{2, 0, 2}, {1, 1, 1}},
    {{2, 0, 2}, {1, 1, 1}},
    {{2, 0, 2}, {2, 2, 2}},
};

// The rates a host can really run at. A host that processes before announcing its rate reports 0;
// filters designed at 0 Hz or at a rate that is not a number output NaN for ever, and absurdly high
// rates ask for look-ahead delays that cannot be allocated or whose length overflows. Any rate
// outside these bounds is ignored and the previous one kept.
constexpr double LowestSampleRate = 8000.0;
constexpr double HighestSampleRate = AldercottUnspiller::HighestSampleRate;

bool IsUsableSampleRate(double rate) noexcept
{
    return rate >= LowestSampleRate && rate <= HighestSampleRate; // false for NaN too
}

juce::String WholeHertz(float hz)
{
    return juce::String(static_cast<int>(std::floor(hz))) + " Hz";
}

// The widest of the deliverable's channel configurations. Four inputs are the processed pair and
// the key pair; hosts see them as L, R, C, LFE.
juce::AudioChannelSet InputChannelSet(int numChannels)
{
    using Set = juce::AudioChannelSet;
    if (numChannels == 4)
        return Set::channelSetWithChannels({Set::left, Set::right, Set::centre, Set::LFE});
    return Set::canonicalChannelSet(numChannels);
}
} // namespace

juce::AudioProcessor::BusesProperties AldercottUnspillerAudioProcessor::DeliverableBuses()
{
    const ChannelPair widest = GetDeliverableConfiguration().channelConfigurations[0];
    BusesProperties buses;
    if (widest.inputs > 0)
        buses = buses.withInput("Audio Input", InputChannelSet(widest.inputs), true);
    if (widest.outputs > 0)
        buses = buses.withOutput("Audio Output", juce::AudioChannelSet::canonicalChannelSet(widest.outputs), true);
    return buses;
}

AldercottUnspillerAudioProcessor::AldercottUnspillerAudioProcessor()
    : juce::AudioProcessor(DeliverableBuses()), Bypass(DSP.GetLongestLatencySamples())
{
    // InternalParam starts at the core's own defaults (48 kHz, 2 channels).
    CurrentProgram = 0;
    UserParams[MasterBypassIndex].store(0.0f, std::memory_order_relaxed);
    UserParams[ExternalIndex].store(0.0f, std::memory_order_relaxed);
    UserParams[KneeTypeIndex].store(0.0f, std::memory_order_relaxed);
    UpdateFromInternal(true);

    setLatencySamples(DSP.GetLatencySamples());
    Bypass.SetLatency(DSP.GetLatencySamples());

    NumInputs.store(InternalParam.NumChannels, std::memory_order_relaxed);
    NumOutputs.store(std::min(InternalParam.NumChannels, int32_t{2}), std::memory_order_relaxed);
    DistributeChannels();

    // Knee is already 0.6 when Knee Type turns soft, so loading the program notifies nobody.
    for (int index = 0; index < NumUnspillerParameters; ++index)
        setParameter(index, UnspillerPresets[index]);

    // The program's values reach the core with the first processed block.
    CurrentProgram = 0;
    ParamChanged.store(true, std::memory_order_release);
    UIUpdateFlag.store(true, std::memory_order_release);
}

AldercottUnspillerAudioProcessor::~AldercottUnspillerAudioProcessor() = default;

const juce::String AldercottUnspillerAudioProcessor::getName() const
{
    return GetDeliverableConfiguration().pluginName;
}

//==============================================================================
// Audio path

bool AldercottUnspillerAudioProcessor::DistributeChannels() noexcept
{
    const int32_t inputs = NumInputs.load(std::memory_order_relaxed);
    const int32_t outputs = NumOutputs.load(std::memory_order_relaxed);
    if (inputs <= 0 || inputs > 4 || outputs <= 0)
        return false;

    const bool external = IsSwitchOn(UserParams[ExternalIndex].load(std::memory_order_relaxed));
    const ChannelSplit& split = ChannelSplits[inputs - 1][external ? 1 : 0];
    NumMainChannels.store(split.Main, std::memory_order_relaxed);
    NumExtChannels.store(split.Ext, std::memory_order_relaxed);
    return outputs >= split.MinOutputs;
}

void AldercottUnspillerAudioProcessor::prepareToPlay(double sampleRate, int /*samplesPerBlock*/)
{
    // Only a new rate resets the core: the same rate again keeps the audio in the delay lines.
    if (IsUsableSampleRate(sampleRate) && sampleRate != static_cast<double>(InternalParam.SampleRate))
    {
        InternalParam.SampleRate = static_cast<float>(sampleRate);
        DSP.setSampleRate(InternalParam.SampleRate);
        setLatencySamples(DSP.GetLatencySamples());
        Bypass.SetLatency(DSP.GetLatencySamples());
    }

    NumInputs.store(getTotalNumInputChannels(), std::memory_order_relaxed);
    NumOutputs.store(getTotalNumOutputChannels(), std::memory_order_relaxed);
    DistributeChannels();
}

void AldercottUnspillerAudioProcessor::releaseResources() {}

void AldercottUnspillerAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    ProcessAudio(buffer, false);
}

void AldercottUnspillerAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    ProcessAudio(buffer, true);
}

void AldercottUnspillerAudioProcessor::ProcessAudio(juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const int32_t numInputs = getTotalNumInputChannels();
    const int32_t numOutputs = getTotalNumOutputChannels();
    NumInputs.store(numInputs, std::memory_order_relaxed);
    NumOutputs.store(numOutputs, std::memory_order_relaxed);

    // A layout we cannot split, or a buffer without the channels the split needs, passes untouched.
    if (!DistributeChannels())
        return;
    const int32_t numMain = NumMainChannels.load(std::memory_order_relaxed);
    const int32_t numExt = NumExtChannels.load(std::memory_order_relaxed);
    if (buffer.getNumChannels() < numMain + numExt)
        return;

    // A single input has no key to offer: switch External off and tell the host.
    if (IsSwitchOn(UserParams[ExternalIndex].load(std::memory_order_relaxed))
        && (numInputs < numMain + numExt || numInputs <= 1))
        setParameterNotifyingHost(ExternalIndex, 0.0f);

    const double hostRate = getSampleRate();
    const bool rateChanged =
        IsUsableSampleRate(hostRate) && hostRate != static_cast<double>(InternalParam.SampleRate);
    if (rateChanged || numMain != InternalParam.NumChannels)
    {
        if (rateChanged)
            InternalParam.SampleRate = static_cast<float>(hostRate);
        const bool channelsChanged = numMain != InternalParam.NumChannels;
        InternalParam.NumChannels = numMain;
        DSP.SetParam(InternalParam);
        setLatencySamples(DSP.GetLatencySamples());
        Bypass.SetLatency(DSP.GetLatencySamples());
        // The core has rebuilt its channels with empty look-aheads; the delayed input starts alike.
        if (channelsChanged)
            Bypass.Restart();
    }

    // Lowered before the values are read: a change stored meanwhile raises it again for the next block.
    if (ParamChanged.exchange(false, std::memory_order_acquire))
        HandOverParameters();

    const int numSamples = buffer.getNumSamples();
    const bool bypassed = hostBypassed || IsSwitchOn(UserParams[MasterBypassIndex].load(std::memory_order_relaxed));
    float* const* channels = buffer.getArrayOfWritePointers();
    // The core processes a stretch of the block in place; the key channels follow the main ones.
    const auto process = [this, channels, numMain, numExt](int offset, int count) {
        float* io[DelayedBypass::MaxChannels] = {};
        float* key[DelayedBypass::MaxChannels] = {};
        for (int c = 0; c < numMain; ++c)
        {
            io[c] = channels[c] + offset;
            if (numExt > 0)
                key[c] = channels[numMain + c] + offset;
        }
        DSP.Process(count, io, numExt > 0 ? key : nullptr);
    };
    Bypass.Process(channels, numMain, numSamples, bypassed, process, [this] { DSP.Flush(); });

    // Outputs beyond the processed channels carry nothing, also while bypassed.
    const int lastOutput = std::min(numOutputs, buffer.getNumChannels());
    for (int channel = numMain; channel < lastOutput; ++channel)
        buffer.clear(channel, 0, numSamples);
}

void AldercottUnspillerAudioProcessor::HandOverParameters()
{
    const auto value = [this](int index) { return UserParams[index].load(std::memory_order_relaxed); };
    const auto real = [&value](int index) { return NormalisedToRealUnits(index, value(index)); };

    InternalParam.Fundamental = real(FundamentalIndex);
    InternalParam.Bandwidth = real(BandwidthIndex);
    InternalParam.Threshold = real(ThresholdIndex);
    InternalParam.Knee = real(KneeIndex);
    InternalParam.SoftKnee = IsSwitchOn(value(KneeTypeIndex));
    InternalParam.ShelfFreq = real(RangeIndex);
    InternalParam.Release = real(ReleaseIndex);
    InternalParam.Reduction = real(ReductionIndex);
    InternalParam.Audition = IsSwitchOn(value(AuditionIndex));
    DSP.SetParam(InternalParam);
}

const juce::String AldercottUnspillerAudioProcessor::getInputChannelName(int index) const
{
    const int32_t numMain = NumMainChannels.load(std::memory_order_relaxed);
    const int32_t numExt = NumExtChannels.load(std::memory_order_relaxed);
    if (index < numMain)
        return "In " + juce::String(index + 1);
    if (index < numMain + numExt)
        return "Ext " + juce::String(index - numMain + 1);
    return "Not Used";
}

const juce::String AldercottUnspillerAudioProcessor::getOutputChannelName(int index) const
{
    if (index < NumMainChannels.load(std::memory_order_relaxed))
        return "Out " + juce::String(index + 1);
    return "Not Used";
}

bool AldercottUnspillerAudioProcessor::isInputChannelStereoPair(int) const
{
    return true;
}

bool AldercottUnspillerAudioProcessor::isOutputChannelStereoPair(int) const
{
    return true;
}

bool AldercottUnspillerAudioProcessor::silenceInProducesSilenceOut() const
{
    return false;
}

double AldercottUnspillerAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool AldercottUnspillerAudioProcessor::acceptsMidi() const
{
    return false;
}

bool AldercottUnspillerAudioProcessor::producesMidi() const
{
    return false;
}

//==============================================================================
// Parameters

int AldercottUnspillerAudioProcessor::getNumParameters()
{
    return NumUnspillerParameters;
}

const juce::String AldercottUnspillerAudioProcessor::getParameterName(int index)
{
    if (!juce::isPositiveAndBelow(index, NumUnspillerParameters))
        return {};
    return ParameterNames[index];
}

float AldercottUnspillerAudioProcessor::getParameter(int index)
{
    if (!juce::isPositiveAndBelow(index, NumUnspillerParameters))
        return 0.0f;
    return UserParams[index].load(std::memory_order_relaxed);
}

float AldercottUnspillerAudioProcessor::getParameterDefaultValue(int index)
{
    if (!juce::isPositiveAndBelow(index, NumUnspillerParameters))
        return 0.0f;
    return UnspillerPresets[index];
}

const juce::String AldercottUnspillerAudioProcessor::getParameterText(int index)
{
    if (!juce::isPositiveAndBelow(index, NumUnspillerParameters))
        return {};

    const float p = UserParams[index].load(std::memory_order_relaxed);
    const SwitchTexts& texts = SwitchTextTable[index];
    if (texts.On != nullptr)
        return IsSwitchOn(p) ? texts.On : texts.Off;

    const float value = NormalisedToRealUnits(index, p);
    switch (index)
    {
        case FundamentalIndex:
            return WholeHertz(value);
        case BandwidthIndex:
            return "Q = " + juce::String(value, 2);
        case ThresholdIndex:
            return juce::String(value, 1) + " dB";
        case KneeIndex:
            if (!IsSwitchOn(UserParams[KneeTypeIndex].load(std::memory_order_relaxed)))
                return "Hard";
            return juce::String(value, 1) + " dB";
        case RangeIndex:
            return value < 1000.0f ? WholeHertz(value) : juce::String(value / 1000.0f, 3) + " kHz";
        case ReleaseIndex:
            return juce::String(value, 1) + " mS";
        case ReductionIndex:
            // Shown as the attenuation, without its sign. 0 - D rather than -D: at no reduction
            // the negation would give -0, which juce::String writes as "-0.0".
            return juce::String(0.0f - value, 1) + " dB";
        default:
            return {};
    }
}

void AldercottUnspillerAudioProcessor::setParameter(int index, float value)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(NumUnspillerParameters))
        return;

    // A host reads back what it set from 0 to 1. Anything else is stored as the valid value that
    // means what the processor made of it, so no NaN or out-of-range value is read back or saved.
    if (!IsNormalised(value))
        value = PlayedParameterValue(index, value);
    UserParams[index].store(value, std::memory_order_relaxed);

    // The audio path reads these two at every block, so nothing needs handing over.
    if (index == MasterBypassIndex || index == ExternalIndex)
    {
        UIUpdateFlag.store(true, std::memory_order_release);
        return;
    }

    // Choosing the soft knee never leaves a knee of 0 dB.
    if (index == KneeTypeIndex && IsSwitchOn(value) && UserParams[KneeIndex].load(std::memory_order_relaxed) == 0.0f)
        setParameterNotifyingHost(KneeIndex, 0.6f);

    ParamChanged.store(true, std::memory_order_release);
    UIUpdateFlag.store(true, std::memory_order_release);
}

void AldercottUnspillerAudioProcessor::UpdateFromInternal(bool fromCore)
{
    if (fromCore)
        InternalParam = DSP.CoreParam;

    const std::pair<int, float> continuous[] = {
        {FundamentalIndex, InternalParam.Fundamental}, {BandwidthIndex, InternalParam.Bandwidth},
        {ThresholdIndex, InternalParam.Threshold},     {KneeIndex, InternalParam.Knee},
        {RangeIndex, InternalParam.ShelfFreq},         {ReleaseIndex, InternalParam.Release},
        {ReductionIndex, InternalParam.Reduction},
    };
    for (const auto& [index, real] : continuous)
        UserParams[index].store(RealUnitsToNormalised(index, real), std::memory_order_relaxed);

    UserParams[AuditionIndex].store(InternalParam.Audition ? 1.0f : 0.0f, std::memory_order_relaxed);
    UserParams[KneeTypeIndex].store(InternalParam.SoftKnee ? 1.0f : 0.0f, std::memory_order_relaxed);
}

//==============================================================================
// Programs: one, fixed.

int AldercottUnspillerAudioProcessor::getNumPrograms()
{
    return 1;
}

int AldercottUnspillerAudioProcessor::getCurrentProgram()
{
    return CurrentProgram;
}

void AldercottUnspillerAudioProcessor::setCurrentProgram(int) {}

const juce::String AldercottUnspillerAudioProcessor::getProgramName(int index)
{
    return index == 0 ? UnspillerPresetNames[0] : juce::String("invalid");
}

void AldercottUnspillerAudioProcessor::changeProgramName(int, const juce::String&) {}

//==============================================================================
// State

void AldercottUnspillerAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    float values[NumUnspillerParameters];
    for (int index = 0; index < NumUnspillerParameters; ++index)
        values[index] = getParameter(index);

    StateWriter::Write(values, NumUnspillerParameters, destData);
}

void AldercottUnspillerAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::optional<std::vector<SavedValueList>> lists = StateReader::Read(data, sizeInBytes);
    if (!lists.has_value())
        return;

    // Each value is made valid before it is stored, so the knee rule sees the value the host will
    // read: a Knee of -1 is 0 dB here already, as it is after any later save and load.
    const auto load = [this](int index, float value) {
        setParameter(index, LoadedParameterValue(index, value, UnspillerPresets[index]));
    };
    for (const SavedValueList& list : *lists)
    {
        if (list.Count == NumUnspillerParameters)
        {
            for (int index = 0; index < NumUnspillerParameters; ++index)
                load(index, list.Values[static_cast<size_t>(index)]);
        }
        else if (list.Count == NumLegacyStateValues)
        {
            setParameter(KneeIndex, 0.0f);
            setParameter(KneeTypeIndex, 0.0f);
            for (int i = 0; i < NumLegacyStateValues; ++i)
                load(LegacyStateIndices[i], list.Values[static_cast<size_t>(i)]);
        }
    }

    UIUpdateFlag.store(true, std::memory_order_release);
}

//==============================================================================

bool AldercottUnspillerAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* AldercottUnspillerAudioProcessor::createEditor()
{
    return new PluginEditor_Skeuomorphic(this);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The entry of every plug-in wrapper: one processor per plug-in instance, owned by the wrapper.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AldercottUnspillerAudioProcessor();
}
