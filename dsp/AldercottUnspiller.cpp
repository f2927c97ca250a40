#include "AldercottUnspiller.h"

#include "NumericHelpers.h"

#include <cmath>

AldercottUnspiller::AldercottUnspiller()
{
    CoreParam = Param{};
    Expander.GetDefaultParam(&ExpanderParam);
    // Fixed for the user: a 5 ms look-ahead and a high shelf.
    ExpanderParam.LookaheadMs = 5.0f;
    ExpanderParam.HighShelf = true;
    Expander.Reserve(2, HybridDelay::LengthFor(HighestSampleRate, ExpanderParam.LookaheadMs));
    SetParam(CoreParam);
}

void AldercottUnspiller::SetParam(Param p)
{
    CoreParam = p;
    ExpanderParam.SampleRate = p.SampleRate;
    ExpanderParam.NumChannels = p.NumChannels;
    ExpanderParam.Audition = p.Audition;
    ExpanderParam.KeyFreq = p.Fundamental;
    ExpanderParam.KeyQ = p.Bandwidth;
    ExpanderParam.ThresholdDb = p.Threshold;
    ExpanderParam.KneeDb = p.SoftKnee ? p.Knee : 0.0f;
    ExpanderParam.ShelfFreq = p.ShelfFreq;
    ExpanderParam.ReleaseMs = p.Release;
    ExpanderParam.ReductionDb = p.Reduction;
    // No reset: a parameter change never interrupts the signal.
    Expander.SetParam(ExpanderParam, false);
    PublishedReduction.store(p.Reduction, std::memory_order_relaxed);
    PublishGain();
}

void AldercottUnspiller::setSampleRate(float fs)
{
    if (fs == CoreParam.SampleRate || fs == 0.0f)
        return;
    CoreParam.SampleRate = fs;
    ExpanderParam.SampleRate = fs;
    Expander.Reserve(2, HybridDelay::LengthFor(fs, ExpanderParam.LookaheadMs));
    Expander.SetParam(ExpanderParam, true);
    PublishGain();
}

void AldercottUnspiller::Process(long n, float** io, float** key) noexcept
{
    // A NaN or infinity from the host becomes silence before anything reads it: it then changes
    // only the output samples that it reaches itself, and never the filters, the gain or the
    // delayed audio. Absurdly large samples are limited, so that finite input stays finite output.
    const int32_t channels = n > 0 ? Expander.GetCurrentParam().NumChannels : 0;
    for (int32_t c = 0; c < channels; ++c)
    {
        MakeInputSafe(io[c], n);
        if (key != nullptr)
            MakeInputSafe(key[c], n);
    }
    Expander.Process(n, io, key);
    PublishGain();
}

void AldercottUnspiller::Flush() noexcept
{
    Expander.Flush();
}

int32_t AldercottUnspiller::GetLatencySamples() const noexcept
{
    return LatencySamplesAt(ExpanderParam.SampleRate);
}

int32_t AldercottUnspiller::GetLongestLatencySamples() const noexcept
{
    return LatencySamplesAt(HighestSampleRate);
}

int32_t AldercottUnspiller::LatencySamplesAt(float sampleRate) const noexcept
{
    return static_cast<int32_t>(FARound(sampleRate * ExpanderParam.LookaheadMs / 1000.0f));
}

float AldercottUnspiller::GetUnspillerRatio() const noexcept
{
    const float reduction = PublishedReduction.load(std::memory_order_relaxed);
    // Nothing can be reduced at 0 dB: the expander counts as fully open.
    if (reduction == 0.0f)
        return 1.0f;
    const float gainDb = PublishedGainDb.load(std::memory_order_relaxed);
    return std::fabs((reduction - gainDb) / reduction);
}

void AldercottUnspiller::PublishGain() noexcept
{
    PublishedGainDb.store(Expander.GetGainDb(), std::memory_order_relaxed);
}
