#pragma once

#include "AldercottUnspiller.h"
#include "DelayedBypass.h"
#include "ParameterHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// The object the host drives through JUCE's plug-in wrappers: 11 parameters held as normalised
// values, one program, the channel split between processed and key inputs, and the saved state.
//
// Threads: parameters and state arrive from any thread while the audio thread runs processBlock.
// Every shared value is an atomic; writers store the values and then raise a flag (release), the
// reader lowers the flag first and then reads (acquire), so nothing stored meanwhile is lost.
//
// The index-based parameter interface is the one this product was designed around; JUCE 7 marks
// it deprecated but its wrappers still adapt it into host parameters.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

class AldercottUnspillerAudioProcessor : public juce::AudioProcessor
{
public:
    AldercottUnspillerAudioProcessor();
    ~AldercottUnspillerAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's own bypass (JUCE's VST3 Bypass parameter, the VST 2.4 bypass call): the same as
    // Master Bypass.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    const juce::String getInputChannelName(int index) const override;
    const juce::String getOutputChannelName(int index) const override;
    bool isInputChannelStereoPair(int index) const override;
    bool isOutputChannelStereoPair(int index) const override;
    bool silenceInProducesSilenceOut() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumParameters() override;
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    float getParameterDefaultValue(int index) override;
    void setParameter(int index, float value) override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Derives the normalised values of the core's parameters from InternalParam, first copying the
    // core's record when fromCore is set. Raises no flag.
    void UpdateFromInternal(bool fromCore);

    // Splits the inputs into processed and key channels from NumInputs, NumOutputs and External
    // (3+4); true when the layout can be processed.
    bool DistributeChannels() noexcept;

private:
    std::atomic<float> UserParams[NumUnspillerParameters]{};

public:
    // Raised whenever the controls must be re-read; lowered by the editor after its refresh.
    std::atomic<bool> UIUpdateFlag{false};

    // The spill-reduction core. The editor reads its gate openness (GetUnspillerRatio).
    AldercottUnspiller DSP;

private:
    // The real-unit record last handed to the core; audio side only.
    AldercottUnspiller::Param InternalParam;

    // The delayed input the main outputs carry in bypass, and the crossfades; audio side only. It
    // holds the latency of every usable rate from the start, so no block allocates for it.
    DelayedBypass Bypass;

public:
    // Raised when the values must be handed to the core at the next block; the audio path lowers it.
    std::atomic<bool> ParamChanged{false};

private:
    int32_t CurrentProgram = 0;

public:
    // The host's channel counts as last seen by prepareToPlay or processBlock.
    std::atomic<int32_t> NumInputs{0};
    std::atomic<int32_t> NumOutputs{0};

private:
    // Channels processed in place (1 or 2) and external key channels after them (0 to 2). Written
    // on the audio side, read by the channel-name queries from the host's threads.
    std::atomic<int32_t> NumMainChannels{0};
    std::atomic<int32_t> NumExtChannels{0};

    static_assert(std::atomic<float>::is_always_lock_free, "parameter values must be lock-free");
    static_assert(std::atomic<bool>::is_always_lock_free, "flags must be lock-free");
    static_assert(std::atomic<int32_t>::is_always_lock_free, "channel counts must be lock-free");

    // The buses of the deliverable's widest channel configuration; the wrapper narrows them to the
    // configuration the host chooses.
    static BusesProperties DeliverableBuses();
    void HandOverParameters();
    void ProcessAudio(juce::AudioBuffer<float>& buffer, bool hostBypassed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AldercottUnspillerAudioProcessor)
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
