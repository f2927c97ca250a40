#include "tdShelfExpander.h"

#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
constexpr int32_t GlideSamples = 32;
constexpr uint32_t RetuneInterval = 32;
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
    TakeOverSharedShelfDesign();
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
    UpdateEnvelopeThresholds();
}

namespace
{
float FloatFromBits(uint32_t bits) noexcept
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

uint32_t BitsOfFloat(float x) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

constexpr uint32_t PositiveInfinityBits = 0x7f800000u;

// The smallest positive float at which holds(x) is true, for a predicate that holds at +infinity
// and, once true, for every larger float.
template <typename Predicate>
float SmallestPositiveWhere(Predicate holds) noexcept
{
    uint32_t low = 1;
    uint32_t high = PositiveInfinityBits;
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        if (holds(FloatFromBits(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return FloatFromBits(low);
}

// The predicate is false on the floats just below the threshold and true from it on. Together with
// the monotone level this makes the threshold exact: a C library whose log10f wavered near it would
// fail here and leave the threshold unused.
template <typename Predicate>
bool SwitchesCleanlyAt(float threshold, Predicate holds) noexcept
{
    constexpr uint32_t Reach = 64;
    const uint32_t at = BitsOfFloat(threshold);
    const uint32_t from = at > Reach ? at - Reach : 1;
    const uint32_t to = at + Reach < PositiveInfinityBits ? at + Reach : PositiveInfinityBits;
    for (uint32_t bits = from; bits <= to; ++bits)
        if (holds(FloatFromBits(bits)) != (bits >= at))
            return false;
    return true;
}
} // namespace

float tdShelfExpander::TargetFromLevel(float envelope, float previousGainDb) const noexcept
{
    return TargetGain(LevelDb(envelope), previousGainDb, CurrentParam.ThresholdDb, CurrentParam.KneeDb,
                      CurrentParam.ReductionDb);
}

// Both thresholds are found by bisection over the floats, on the very arithmetic of LevelDb and
// TargetGain. "Below the knee" needs a level below -200 dB at an envelope of 0 to be true there as
// well; "curve at 0 dB" needs a negative reduction (the curve then rises with the level) and a knee
// of 0 or more.
void tdShelfExpander::UpdateEnvelopeThresholds() noexcept
{
    const float t = CurrentParam.ThresholdDb;
    const float k = CurrentParam.KneeDb;
    const float r = CurrentParam.ReductionDb;
    const float key[3] = {t, k, r};
    if (std::memcmp(key, ThresholdsFor, sizeof key) == 0)
        return;
    std::memcpy(ThresholdsFor, key, sizeof key);

    BelowKneeEnvelope = 0.0f;
    OpenCurveEnvelope = std::numeric_limits<float>::quiet_NaN();
    const float kneeStart = t - k;
    LevelBoundUsable = r < 0.0f && k > 0.0f && std::isfinite(t) && std::isfinite(k) && std::isfinite(r)
                       && k <= BoundedKneeDb && std::fabs(kneeStart) <= BoundedKneeDb;
    KneeStartDb = kneeStart;
    InverseKneeDb = 1.0f / k;
    const auto reachesKnee = [kneeStart](float e) { return !(LevelDb(e) < kneeStart); };
    if (SilenceDb < kneeStart)
    {
        const float threshold = SmallestPositiveWhere(reachesKnee);
        if (SwitchesCleanlyAt(threshold, reachesKnee))
            BelowKneeEnvelope = threshold;
    }
    if (r < 0.0f && k >= 0.0f && std::isfinite(t) && std::isfinite(k) && std::isfinite(r))
    {
        const float lowest = -std::numeric_limits<float>::infinity();
        const auto curveOpen = [=](float e) { return TargetGain(LevelDb(e), lowest, t, k, r) == 0.0f; };
        const float threshold = SmallestPositiveWhere(curveOpen);
        if (SwitchesCleanlyAt(threshold, curveOpen))
            OpenCurveEnvelope = threshold;
    }
}

void tdShelfExpander::Process(long n, float** io, float** key) noexcept
{
    if (key == nullptr)
        key = io;
    const int32_t channels = CurrentParam.NumChannels;
    const bool keyFiltered = CurrentParam.KeyQ != 0.0f;
    if (!keyFiltered)
    {
        for (int32_t c = 0; c < channels; ++c)
            KeyFilters[c].Flush();
        KeyRing.Forget();
    }
    KeyRing.BeforeBlock(KeyFilters.get(), channels, key, n);

    long done = 0;
    if (CanProcessTogether(n, io))
        done = channels == 2 ? ProcessTogether<2>(n, io, key, keyFiltered) : ProcessTogether<1>(n, io, key, keyFiltered);
    else
        TakeOverSharedShelfDesign();
    ProcessEachSample(done, n, io, key, keyFiltered);

    KeyRing.AfterBlock(KeyFilters.get(), channels, n);
    if (!IsStateFinite())
        RecoverFromNonFinite();
    NeedsFlush = true;
}

namespace
{
// The key filters and shelves of every channel, run together: one channel's each as it is, two
// channels' key filters in the lanes of one vector and their shelves in those of another.
template <int Channels>
class Sections;

template <>
class Sections<1>
{
public:
    Sections(EQ_RBJ* keys, EQ_RBJ* shelves) noexcept : Key(keys[0].GetDynamicSOS()), Shelf(shelves[0].GetDynamicSOS())
    {
    }
    void Step(float (&k)[1], float (&x)[1], bool keyFiltered) noexcept
    {
        if (keyFiltered)
            StepKeys(k);
        StepShelves(x);
    }
    void StepKeys(float (&k)[1]) noexcept { k[0] = Key.Step(k[0]); }
    void StepShelves(float (&x)[1]) noexcept { x[0] = Shelf.Step(x[0]); }
    void StoreKeys() noexcept { Key.Store(); }
    void StoreShelves() noexcept { Shelf.Store(); }
    void LoadShelves() noexcept { Shelf.Load(); }

private:
    IIR_DynamicSOS::Single Key;
    IIR_DynamicSOS::Single Shelf;
};

template <>
class Sections<2>
{
public:
    // The shelves share one design: both lanes take their steps from the first shelf's tables.
    Sections(EQ_RBJ* keys, EQ_RBJ* shelves) noexcept
        : Keys(keys[0].GetDynamicSOS(), keys[1].GetDynamicSOS(), false),
          Shelves(shelves[0].GetDynamicSOS(), shelves[1].GetDynamicSOS(), true)
    {
    }
    void Step(float (&k)[2], float (&x)[2], bool keyFiltered) noexcept
    {
        if (keyFiltered)
            StepKeys(k);
        StepShelves(x);
    }
    void StepKeys(float (&k)[2]) noexcept { Keys.Step(k[0], k[1]); }
    void StepShelves(float (&x)[2]) noexcept { Shelves.Step(x[0], x[1]); }
    void StoreKeys() noexcept { Keys.Store(); }
    void StoreShelves() noexcept { Shelves.Store(); }
    void LoadShelves() noexcept { Shelves.Load(); }

private:
    IIR_DynamicSOS::Pair Keys;
    IIR_DynamicSOS::Pair Shelves;
};
} // namespace

// The common case: one or two channels whose delay lines stand at the same place, whose key filters
// are at one point of one glide and whose shelves share their design, all in the direct form.
bool tdShelfExpander::CanProcessTogether(long n, float* const* io) const noexcept
{
    const int32_t channels = CurrentParam.NumChannels;
    if (n <= 0 || channels < 1 || channels > 2 || (channels == 2 && io[0] == io[1]))
        return false;
    const long length = Delays[0].GetLength();
    const long position = Delays[0].GetPosition();
    const int32_t keyIndex = KeyFilters[0].GetDynamicSOS().GetIndex();
    for (int32_t c = 0; c < channels; ++c)
    {
        const IIR_DynamicSOS& keySection = KeyFilters[c].GetDynamicSOS();
        if (Delays[c].Samples() == nullptr || Delays[c].GetLength() != length || length == 0
            || Delays[c].GetPosition() != position || !keySection.IsDirectForm() || keySection.GetIndex() != keyIndex
            || !ShelfFilters[c].GetDynamicSOS().IsDirectForm())
            return false;
    }
    return channels == 1 || SecondShelfFollowsFirst || ShelfFilters[1].HasSameDesignAndStepsAs(ShelfFilters[0]);
}

// The same arithmetic as ProcessEachSample, sample for sample, with the state of every part in
// locals (registers) and the channels' sections in the lanes of one vector. The shelves share one
// design: only the first is re-tuned, and the second takes the design over once something else
// needs it (TakeOverSharedShelfDesign), as it would have at every re-tune. Returns the first
// sample it leaves to ProcessEachSample: n, unless a re-tune started a glide in the state-variable
// form.
template <int Channels>
long tdShelfExpander::ProcessTogetherBody(long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
    float* lines[Channels];
    for (int c = 0; c < Channels; ++c)
        lines[c] = Delays[c].Samples();
    const long length = Delays[0].GetLength();
    long position = Delays[0].GetPosition();
    FastPeakFollower follower = Follower;
    DynamicController controller = Controller;
    float gainDb = GainDb;
    uint32_t counter = UpdateCounter;
    const bool audition = CurrentParam.Audition;
    // Dividing by a channel count of 1 or 2 gives exactly the product with its inverse.
    constexpr float perChannel = 1.0f / static_cast<float>(Channels);
    float mean = 0.0f;
    long stoppedAt = n;

    Sections<Channels> sections(KeyFilters.get(), ShelfFilters.get());

    // One sample's key frame, and its filtered version fed to the detector: the envelope and the
    // smoothed gain. The key is read before this sample's audio is written, so with no external key
    // the level comes from the undelayed input.
    const auto readKey = [&](long i, float (&k)[Channels]) {
        for (int c = 0; c < Channels; ++c)
            k[c] = key[c][i];
    };
    const auto detect = [&](const float (&k)[Channels]) {
        float sum = 0.0f;
        float magnitude = 0.0f;
        for (int c = 0; c < Channels; ++c)
        {
            sum += k[c];
            magnitude += std::fabs(k[c]);
        }
        mean = sum * perChannel;
        const float envelope = kill_FAmINF(follower.ClockProcess(magnitude * perChannel));
        gainDb = kill_FAmINF(controller.ClockProcess(TargetForEnvelope(envelope, gainDb)));
    };
    // One sample's audio into the delay lines, the delayed audio out.
    const auto delay = [&](long i, float (&x)[Channels]) {
        for (int c = 0; c < Channels; ++c)
        {
            x[c] = lines[c][position];
            lines[c][position] = io[c][i];
        }
        position = position + 1 == length ? 0 : position + 1;
    };
    // Audition replaces the output by the mean filtered key; the delays and shelves run on beneath.
    const auto output = [&](long i, const float (&x)[Channels]) {
        for (int c = 0; c < Channels; ++c)
            io[c][i] = audition ? mean : x[c];
    };

    // The stretches between re-tunes contain no call, so the state stays in registers throughout.
    for (long i = 0; i < n;)
    {
        if (counter >= RetuneInterval - 1)
        {
            float k[Channels];
            readKey(i, k);
            if (keyFiltered)
                sections.StepKeys(k);
            detect(k);
            counter = 0;
            sections.StoreShelves();
            ShelfRequest.GainDb = gainDb;
            ShelfFilters[0].SetParam(ShelfRequest, GlideSamples);
            if (!ShelfFilters[0].GetDynamicSOS().IsDirectForm())
            {
                stoppedAt = i;
                break;
            }
            sections.LoadShelves();
            float x[Channels];
            delay(i, x);
            sections.StepShelves(x);
            output(i, x);
            ++i;
        }
        const long end = i + std::min(n - i, static_cast<long>(RetuneInterval - 1 - counter));
        for (long j = i; j < end; ++j)
        {
            // No re-tune here: the shelves need nothing from this sample's detector. With two
            // channels both vectors are stepped before the detector runs, so that their work
            // overlaps it; one channel keeps the plain order. Either measured the faster.
            float k[Channels];
            float x[Channels];
            readKey(j, k);
            if constexpr (Channels == 2)
            {
                delay(j, x);
                sections.Step(k, x, keyFiltered);
                detect(k);
            }
            else
            {
                if (keyFiltered)
                    sections.StepKeys(k);
                detect(k);
                delay(j, x);
                sections.StepShelves(x);
            }
            output(j, x);
        }
        counter += static_cast<uint32_t>(end - i);
        i = end;
    }

    sections.StoreKeys();
    if (stoppedAt == n)
        sections.StoreShelves();
    for (int c = 0; c < Channels; ++c)
        Delays[c].SetPosition(position);
    Follower = follower;
    Controller = controller;
    GainDb = gainDb;
    UpdateCounter = counter;
    if constexpr (Channels == 2)
        SecondShelfFollowsFirst = true;
    if (stoppedAt == n)
        return n;
    TakeOverSharedShelfDesign();

    // The re-tune at this sample started a glide in the other form: its audio as ProcessEachSample
    // would run it.
    for (int c = 0; c < Channels; ++c)
        io[c][stoppedAt] = ShelfFilters[c].ClockProcess_Dynamic(Delays[c].ClockProcess(io[c][stoppedAt]));
    if (audition)
        for (int c = 0; c < Channels; ++c)
            io[c][stoppedAt] = mean;
    return stoppedAt + 1;
}

#ifdef UNSPILLER_VECTOR_VERSIONS
UNSPILLER_AVX2 long tdShelfExpander::ProcessStereoAvx2(long n, float* const* io, float* const* key,
                                                       bool keyFiltered) noexcept
{
    return ProcessTogetherBody<2>(n, io, key, keyFiltered);
}

UNSPILLER_AVX512 long tdShelfExpander::ProcessStereoAvx512(long n, float* const* io, float* const* key,
                                                           bool keyFiltered) noexcept
{
    return ProcessTogetherBody<2>(n, io, key, keyFiltered);
}
#endif

template <int Channels>
long tdShelfExpander::ProcessTogether(long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
#ifdef UNSPILLER_VECTOR_VERSIONS
    if constexpr (Channels == 2)
    {
        switch (VectorExtensionOfThisCpu())
        {
            case VectorExtension::Avx512: return ProcessStereoAvx512(n, io, key, keyFiltered);
            case VectorExtension::Avx2: return ProcessStereoAvx2(n, io, key, keyFiltered);
            case VectorExtension::Plain: break;
        }
    }
#endif
    return ProcessTogetherBody<Channels>(n, io, key, keyFiltered);
}

void tdShelfExpander::ProcessEachSample(long from, long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
    const int32_t channels = CurrentParam.NumChannels;
    const float channelCount = static_cast<float>(channels);
    for (long i = from; i < n; ++i)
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
        const float audition = sum / channelCount;
        GainDb = kill_FAmINF(Controller.ClockProcess(TargetForEnvelope(envelope, GainDb)));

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

void tdShelfExpander::TakeOverSharedShelfDesign() noexcept
{
    if (!SecondShelfFollowsFirst)
        return;
    ShelfFilters[1].CopyDesignFrom(ShelfFilters[0]);
    SecondShelfFollowsFirst = false;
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
    TakeOverSharedShelfDesign();
    NeedsFlush = true;
    Flush();
    GainDb = 0.0f;
    ShelfRequest.GainDb = 0.0f;
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
        ShelfFilters[c].SetParam(ShelfRequest, 0);
}
