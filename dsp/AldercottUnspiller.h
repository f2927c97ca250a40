#pragma once

#include "tdShelfExpander.h"

#include <atomic>
#include <cstdint>

// The spill-reduction engine as the plug-in sees it: the user's settings in real units drive one
// look-ahead high-shelf expander with a fixed 5 ms look-ahead.
//
// Threads: Process, Flush, SetParam and setSampleRate run on one thread at a time (the audio side).
// Only GetUnspillerRatio may be called from another thread (the editor's gate light).
class AldercottUnspiller
{
public:
    struct Param
    {
        float SampleRate = 48000.0f; // Hz
        int32_t NumChannels = 2;     // processed channels, 1 or 2
        bool Audition = false;       // output the filtered key
        float Fundamental = 500.0f;  // Hz, key band-pass centre, 20..500
        float Bandwidth = 1.0f;      // Q of the key band-pass, 0..8; 0 switches it off
        float Threshold = -40.0f;    // dB, -100..0
        float Knee = 0.0f;           // dB, 0..40, used only with SoftKnee
        bool SoftKnee = false;
        float ShelfFreq = 5000.0f; // Hz, shelf corner ("Range"), 20..20000
        float Release = 500.0f;    // ms, 10..5000
        float Reduction = -20.0f;  // dB, -50..0
    };

    // The highest sample rate a host may run: up to it, and for one or two channels, nothing is
    // allocated after construction. A higher rate allocates in setSampleRate.
    static constexpr float HighestSampleRate = 768000.0f;

    AldercottUnspiller();

    // Applies a full user record without interrupting the signal: filters glide to the new settings.
    void SetParam(Param p);
    // A new, non-zero rate resets the expander's signal state: follower and smoother at rest, the
    // shelf at 0 dB; the filters glide to their designs for the new rate (the delayed audio stays
    // when the look-ahead keeps its length). The same rate or 0 does nothing.
    void setSampleRate(float fs);

    // n samples of NumChannels channels in place, keyed by key (NumChannels channels) or, when it
    // is null, by the audio itself. A NaN or infinity in io or key is replaced by 0 where it lies.
    void Process(long n, float** io, float** key) noexcept;
    void Flush() noexcept;

    int32_t GetLatencySamples() const noexcept;
    // The latency at the highest sample rate: the longest the core reports.
    int32_t GetLongestLatencySamples() const noexcept;
    // 1 when the expander is fully open, 0 at the full reduction; may exceed 1 just after the
    // reduction is lessened. Safe to call from any thread.
    float GetUnspillerRatio() const noexcept;

    const tdShelfExpander::Param& GetExpanderParam() const noexcept { return ExpanderParam; }
    const tdShelfExpander& GetExpander() const noexcept { return Expander; }

private:
    void PublishGain() noexcept;
    int32_t LatencySamplesAt(float sampleRate) const noexcept;

    tdShelfExpander::Param ExpanderParam{};
    tdShelfExpander Expander;

public:
    // The record last given to SetParam, with the rate of the last effective setSampleRate.
    Param CoreParam;

private:
    // What the gate light reads from another thread: the gain of the last processed sample and the
    // reduction it is measured against.
    std::atomic<float> PublishedGainDb{0.0f};
    std::atomic<float> PublishedReduction{0.0f};
    static_assert(std::atomic<float>::is_always_lock_free, "the gate light's values must be lock-free");
};
