#include "tdShelfExpander.h"

#include "NumericHelpers.h"

#include <cmath>
#include <cstddef>

namespace
{
constexpr int32_t GlideSamples = 32;
constexpr uint32_t RetuneInterval = 32;
constexpr float SilenceDb = -200.0f; // the level of an envelope that kill_FAmINF turned into 0
constexpr float LowestShelfFreq = 25.0f;
// The cookbook designs need a corner below half the sample rate. 0.48 of it leaves a margin for
// the low rates and every corner the user can set at 44.1 kHz and above (20 kHz is 0.4535 of
// 44.1 kHz) as it is.
constexpr float HighestShelfFreqRatio = 0.48f;
} // namespace

tdShelfExpander::tdShelfExpander()
{
    Param defaults{};
    GetDefaultParam(&defaults);
    SetParam(defaults, true);
}

void tdShelfExpander::GetDefaultParam(Param* out) const noexcept
{
    out->SampleRate = 48000.0f;
    out->NumChannels = 2;
    out->Audition = false;
    out->KeyFreq = 50.0f;
    out->KeyQ = 1.0f;
    out->PeakAttackMs = 0.05f;
    out->PeakReleaseMs = 130.0f;
    out->LookaheadMs = 5.0f;
    out->ReleaseMs = 500.0f;
    out->AttackMs = 1.0f;
    out->ThresholdDb = -20.0f;
    out->KneeDb = 0.0f;
    out->ReductionDb = -30.0f;
    out->ShelfFreq = 5000.0f;
    out->HighShelf = true;
}

void tdShelfExpander::SetParam(Param p, bool reset)
{
    const bool auditionStarts = p.Audition && !CurrentParam.Audition;
    const bool newRate = !(p.SampleRate == CurrentParam.SampleRate);
    const bool sameDelays = p.SampleRate == CurrentParam.SampleRate && p.LookaheadMs == CurrentParam.LookaheadMs
                            && p.NumChannels == CurrentParam.NumChannels;
    bool lookaheadCleared = false;
    if (!sameDelays)
    {
        if (p.NumChannels != CurrentParam.NumChannels)
        {
            // All three arrays are built before any is replaced, so a failed allocation leaves the
            // expander as it was.
            const auto count = static_cast<std::size_t>(p.NumChannels);
            auto delays = std::make_unique<HybridDelay[]>(count);
            auto shelves = std::make_unique<EQ_RBJ[]>(count);
            auto keys = std::make_unique<EQ_RBJ[]>(count);
            Delays = std::move(delays);
            ShelfFilters = std::move(shelves);
            KeyFilters = std::move(keys);
            CurrentParam.NumChannels = p.NumChannels;
            KeyRing.Forget();
        }
        const long length = Delays[0].GetLength();
        for (int32_t c = 0; c < p.NumChannels; ++c)
            Delays[c].SetParam(p.SampleRate, p.LookaheadMs);
        lookaheadCleared = Delays[0].GetLength() != length;
    }

    Follower.SetParam(p.PeakAttackMs, p.PeakReleaseMs, p.SampleRate, reset);
    // The smoother's first time applies while the magnitude of the gain in dB grows, which is
    // when the expander closes: so the closing time goes first.
    Controller.SetParam(p.ReleaseMs, p.AttackMs, p.SampleRate, reset);
    CurrentParam = p;

    const float bandwidth = p.KeyQ == 0.0f ? 1.0f : Q2Bandwidth(p.KeyQ, p.KeyFreq, p.SampleRate);
    KeyRequest = {EQ_RBJ::RBJ_BandPass, p.SampleRate, p.KeyFreq, 0.0f, bandwidth};

    ShelfRequest.Type = p.HighShelf ? EQ_RBJ::RBJ_HighShelf : EQ_RBJ::RBJ_LowShelf;
    ShelfRequest.SampleRate = p.SampleRate;
    ShelfRequest.Freq = p.ShelfFreq > LowestShelfFreq ? p.ShelfFreq : LowestShelfFreq;
    const float highestShelfFreq = HighestShelfFreqRatio * p.SampleRate;
    if (ShelfRequest.Freq > highestShelfFreq)
        ShelfRequest.Freq = highestShelfFreq;
    ShelfRequest.QBwSlope = 1.0f;
    if (reset)
    {
        ShelfRequest.GainDb = 0.0f;
        GainDb = 0.0f;
    }

    // Only heard in audition must a key filter never ring up when it glides. Unheard, it glides in
    // the direct form as it always did: what rings then reaches only the level detector, and the
    // gating of every session without audition stays as it was. Should the key become audible
    // while such a ring is still loud, the key filters that carry it start again from silence; a
    // glide in progress continues in the form that cannot ring.
    if (auditionStarts)
    {
        const bool loud = KeyRing.IsLoud();
        for (int32_t c = 0; c < p.NumChannels; ++c)
        {
            if (loud && !KeyFilters[c].IsSilent())
                KeyFilters[c].Restart();
            else
                KeyFilters[c].ContinueAsHeard();
        }
        KeyRing.Forget();
    }
    for (int32_t c = 0; c < p.NumChannels; ++c)
    {
        KeyFilters[c].SetStateVariableGlides(p.Audition);
        KeyFilters[c].SetParam(KeyRequest, GlideSamples);
        ShelfFilters[c].SetParam(ShelfRequest, GlideSamples);
    }
    KeyRing.AfterRequest(KeyFilters.get(), p.NumChannels, GlideSamples);
    // The filters' histories belong to the old rate, and gliding them into designs for the new one
    // can ring up many times louder than the audio. They start from silence instead, where that is
    // seamless: the shelf reset to 0 dB passes what comes at once, and a look-ahead that changed
    // its length delivers silence first anyway.
    if (newRate && (reset || lookaheadCleared))
        RestartFilters();
    UpdateCounter = RetuneInterval;
    NeedsFlush = true;
}

void tdShelfExpander::Process(long n, float** io, float** key) noexcept
{
    if (key == nullptr)
        key = io;
    const int32_t channels = CurrentParam.NumChannels;
    const float channelCount = static_cast<float>(channels);
    const bool keyFiltered = CurrentParam.KeyQ != 0.0f;
    if (!keyFiltered)
    {
        for (int32_t c = 0; c < channels; ++c)
            KeyFilters[c].Flush();
        KeyRing.Forget();
    }
    KeyRing.BeforeBlock(KeyFilters.get(), channels, key, n);

    for (long i = 0; i < n; ++i)
    {
        // The key is read before the audio of this sample is written, so with no external key the
        // level comes from the undelayed input.
        float sum = 0.0f;
        float magnitude = 0.0f;
        for (int32_t c = 0; c < channels; ++c)
        {
            float k = key[c][i];
            if (keyFiltered)
                k = KeyFilters[c].ClockProcess_Dynamic(k);
            sum += k;
            magnitude += std::fabs(k);
        }

        const float envelope = kill_FAmINF(Follower.ClockProcess(magnitude / channelCount));
        const float levelDb = envelope == 0.0f ? SilenceDb : 20.0f * std::log10(envelope);
        const float audition = sum / channelCount;

        const float target = TargetGain(levelDb, GainDb, CurrentParam.ThresholdDb, CurrentParam.KneeDb,
                                        CurrentParam.ReductionDb);
        GainDb = kill_FAmINF(Controller.ClockProcess(target));

        if (++UpdateCounter > RetuneInterval - 1)
        {
            ShelfRequest.GainDb = GainDb;
            RetuneShelves();
            UpdateCounter = 0;
        }

        for (int32_t c = 0; c < channels; ++c)
            io[c][i] = ShelfFilters[c].ClockProcess_Dynamic(Delays[c].ClockProcess(io[c][i]));

        if (CurrentParam.Audition)
            for (int32_t c = 0; c < channels; ++c)
                io[c][i] = audition;
    }

    KeyRing.AfterBlock(KeyFilters.get(), channels, n);
    if (!IsStateFinite())
        RecoverFromNonFinite();
    NeedsFlush = true;
}

// Every shelf gets the same requests at the same samples, so normally all hold one design and
// glide: the first channel designs and the others copy its result, which costs a fraction of a
// design. Should a shelf ever differ, each designs for itself.
void tdShelfExpander::RetuneShelves() noexcept
{
    const int32_t channels = CurrentParam.NumChannels;
    EQ_RBJ& first = ShelfFilters[0];
    bool shared = true;
    for (int32_t c = 1; c < channels; ++c)
        shared = shared && ShelfFilters[c].HasSameDesignAs(first);

    first.SetParam(ShelfRequest, GlideSamples);
    for (int32_t c = 1; c < channels; ++c)
    {
        if (shared)
            ShelfFilters[c].CopyDesignFrom(first);
        else
            ShelfFilters[c].SetParam(ShelfRequest, GlideSamples);
    }
}

void tdShelfExpander::RestartFilters() noexcept
{
    // A filter that has heard nothing yet has nothing to ring with: it keeps its glide, as at a
    // fresh start.
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
    {
        if (!KeyFilters[c].IsSilent())
            KeyFilters[c].Restart();
        if (!ShelfFilters[c].IsSilent())
            ShelfFilters[c].Restart();
    }
    KeyRing.Forget();
    NeedsFlush = true;
}

void tdShelfExpander::Flush() noexcept
{
    if (!NeedsFlush)
        return;
    Follower.Flush();
    Controller.Flush();
    UpdateCounter = RetuneInterval;
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
    {
        Delays[c].Flush();
        ShelfFilters[c].Flush();
        KeyFilters[c].Flush();
    }
    KeyRing.Forget();
    NeedsFlush = false;
}

bool tdShelfExpander::IsStateFinite() const noexcept
{
    if (!std::isfinite(Follower.GetEnvelope()) || !Controller.IsFinite() || !std::isfinite(GainDb))
        return false;
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
        if (!ShelfFilters[c].IsFinite() || !KeyFilters[c].IsFinite())
            return false;
    return true;
}

// One NaN or infinity in the audio or the key would otherwise stay in the recursive states for
// ever and silence every later sample. Clear them and open the shelf at once, so the output
// recovers as soon as the input is finite again.
void tdShelfExpander::RecoverFromNonFinite() noexcept
{
    NeedsFlush = true;
    Flush();
    GainDb = 0.0f;
    ShelfRequest.GainDb = 0.0f;
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
        ShelfFilters[c].SetParam(ShelfRequest, 0);
}
