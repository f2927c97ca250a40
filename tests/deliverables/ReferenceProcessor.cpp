/*
 * Runs the product's processor in place for a chosen configuration and channel pair.
 * CreateReferenceProcessor records the name and pair in file-scope state, and
 * GetDeliverableConfiguration reads that state back, so the record comes before the processor is
 * constructed. Each instance is handed out as a raw pointer. It must be released through
 * DestroyReferenceProcessor.
 */
#include "ReferenceProcessor.h"

#include "AldercottUnspillerAudioProcessor.h"
#include "DeliverableConfiguration.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace
{
// The configuration the next processor is built for; set by CreateReferenceProcessor.
std::string pluginName;
ChannelPair channelPair { 0, 0 };
} // namespace

const DeliverableConfiguration& GetDeliverableConfiguration() noexcept
{
    static DeliverableConfiguration configuration {};
    // The one static is rebuilt on every call, so each reference to it shows the latest name and a
    // single pair. The name pointer stays good only until pluginName is assigned again.
    configuration = DeliverableConfiguration { pluginName.c_str(), &channelPair, 1 };
    return configuration;
}

struct ReferenceProcessor
{
    std::unique_ptr<AldercottUnspillerAudioProcessor> processor;
};

ReferenceProcessor* CreateReferenceProcessor(const char* name, int inputs, int outputs, double sampleRate,
                                             int blockSize)
{
    pluginName = name;
    // Counts outside the range of short are truncated by the cast.
    channelPair = ChannelPair { static_cast<short>(inputs), static_cast<short>(outputs) };
    auto reference = std::make_unique<ReferenceProcessor>();
    reference->processor = std::make_unique<AldercottUnspillerAudioProcessor>();
    // Channel counts, rate and block size are set before prepareToPlay, so the processor prepares
    // with them.
    reference->processor->setPlayConfigDetails(inputs, outputs, sampleRate, blockSize);
    reference->processor->prepareToPlay(sampleRate, blockSize);
    return reference.release();
}

void ProcessReference(ReferenceProcessor* reference, float* const* channels, int numChannels, int numSamples)
{
    // The buffer refers to the caller's arrays without copying, so the outputs land in those
    // arrays.
    juce::AudioBuffer<float> buffer(channels, numChannels, numSamples);
    juce::MidiBuffer midi;
    // The callback lock is held around processBlock, as a plug-in wrapper does.
    const juce::ScopedLock lock(reference->processor->getCallbackLock());
    reference->processor->processBlock(buffer, midi);
}

void DestroyReferenceProcessor(ReferenceProcessor* reference)
{
    delete reference;
}
