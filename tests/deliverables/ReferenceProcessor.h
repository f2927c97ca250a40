#pragma once

// The product's processor run directly, without a plug-in wrapper: what a built plug-in must put
// out for the same input. It lives in a shared library with its own copy of JUCE, hidden from the
// test program's JUCE (which is built for hosting), just as a plug-in is kept apart from its host.
extern "C"
{
struct ReferenceProcessor;

// A processor of the named configuration with the given channel pair, prepared for playback.
__attribute__((visibility("default"))) ReferenceProcessor* CreateReferenceProcessor(
    const char* pluginName, int inputs, int outputs, double sampleRate, int blockSize);

// One block in place: the channels are the inputs on entry, the first ones the outputs on return.
__attribute__((visibility("default"))) void ProcessReference(
    ReferenceProcessor* reference, float* const* channels, int numChannels, int numSamples);

__attribute__((visibility("default"))) void DestroyReferenceProcessor(ReferenceProcessor* reference);
}
