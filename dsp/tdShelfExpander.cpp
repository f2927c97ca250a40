#include "tdShelfExpander.h"

#include "DoublePair.h"
#include "NumericHelpers.h"
#include "VectorExtension.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace
{
constexpr int32_t GlideSamples = 32;
constexpr uint32_t RetuneInterval = 32;
} // namespace

float tdShelfExpander::ShelfCorner(float shelfFreq, float sampleRate) noexcept
{
    // The cookbook designs need a corner below half the sample rate. 0.48 of it leaves a margin
    // for the low rates and every corner the user can set at 44.1 kHz and above (20 kHz is 0.4535
    // of 44.1 kHz) as it is. A corner that is not a number gives the lowest.
    constexpr float lowest = 25.0f;
    constexpr float highestRatio = 0.48f;
    const float corner = shelfFreq > lowest ? shelfFreq : lowest;
    const float highest = highestRatio * sampleRate;
    return corner > highest ? highest : corner;
}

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
    const bool newChannels = p.NumChannels != CurrentParam.NumChannels;
    if (newChannels || !(p.SampleRate == CurrentParam.SampleRate) || !(p.LookaheadMs == CurrentParam.LookaheadMs))
    {
        const long lookahead = HybridDelay::LengthFor(p.SampleRate, p.LookaheadMs);
        Reserve(p.NumChannels, lookahead);
        if (newChannels)
        {
            // Every channel starts afresh: empty look-aheads, silent histories, and filters that
            // glide to their designs from passing the signal unchanged.
            for (int32_t c = 0; c < p.NumChannels; ++c)
            {
                PerChannel[c].Delay.SetParam(0L);
                PerChannel[c].Key = {};
                PerChannel[c].Shelf = {};
            }
            KeyFilter = EQ_RBJ();
            ShelfFilter = EQ_RBJ();
            CurrentParam.NumChannels = p.NumChannels;
        }
        for (int32_t c = 0; c < p.NumChannels; ++c)
            PerChannel[c].Delay.SetParam(lookahead);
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
    ShelfRequest.Freq = ShelfCorner(p.ShelfFreq, p.SampleRate);
    ShelfRequest.QBwSlope = 1.0f;
    if (reset)
    {
        ShelfRequest.GainDb = 0.0f;
        GainDb = 0.0f;
    }

    KeyFilter.SetParam(KeyRequest, GlideSamples);
    ShelfFilter.SetParam(ShelfRequest, GlideSamples);
    UpdateCounter = RetuneInterval;
    NeedsFlush = true;
    UpdateEnvelopeThresholds();
}

void tdShelfExpander::Reserve(int32_t channels, long lookaheadSamples)
{
    if (channels > ChannelCapacity)
    {
        auto grown = std::make_unique<Channel[]>(static_cast<std::size_t>(channels));
        for (int32_t c = 0; c < ChannelCapacity; ++c)
            grown[c] = std::move(PerChannel[c]);
        PerChannel = std::move(grown);
        ChannelCapacity = channels;
    }
    LookaheadCapacity = std::max(LookaheadCapacity, lookaheadSamples);
    for (int32_t c = 0; c < ChannelCapacity; ++c)
        PerChannel[c].Delay.Reserve(LookaheadCapacity);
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
        for (int32_t c = 0; c < channels; ++c)
            PerChannel[c].Key = {};

    if (n > 0)
    {
        if (channels == 1)
            ProcessChannels<1>(n, io, key, keyFiltered);
        else if (channels == 2)
            ProcessChannels<2>(n, io, key, keyFiltered);
        else
            ProcessAnyCount(n, io, key, keyFiltered);
    }

    if (!IsStateFinite())
        RecoverFromNonFinite();
    NeedsFlush = true;
}

inline float tdShelfExpander::Detect(FastPeakFollower& follower, DynamicController& controller, float& gainDb,
                                     const KeySums& sums, int32_t channels) const noexcept
{
    const auto count = static_cast<float>(channels);
    const float envelope = kill_FAmINF(follower.ClockProcess(sums.Magnitude / count));
    gainDb = kill_FAmINF(controller.ClockProcess(TargetForEnvelope(envelope, gainDb)));
    return sums.Signed / count;
}

inline void tdShelfExpander::RetuneShelf(float gainDb) noexcept
{
    ShelfRequest.GainDb = gainDb;
    ShelfFilter.SetParam(ShelfRequest, GlideSamples);
}

namespace
{
// One or two channels' values of a sample: a double, or a pair in the lanes of one vector.
template <int Channels>
struct Lanes;

template <>
struct Lanes<1>
{
    using Type = double;
    static Type Load(const float (&x)[1]) noexcept { return x[0]; }
    static void Store(Type v, float (&x)[1]) noexcept { x[0] = static_cast<float>(v); }
    static Type Join(const double (&v)[1]) noexcept { return v[0]; }
    static void Split(Type v, double (&out)[1]) noexcept { out[0] = v; }
};

template <>
struct Lanes<2>
{
    using Type = DoublePair;
    static Type Load(const float (&x)[2]) noexcept { return MakePair(x[0], x[1]); }
    static void Store(Type v, float (&x)[2]) noexcept
    {
        x[0] = static_cast<float>(First(v));
        x[1] = static_cast<float>(Second(v));
    }
    static Type Join(const double (&v)[2]) noexcept { return MakePair(v[0], v[1]); }
    static void Split(Type v, double (&out)[2]) noexcept
    {
        out[0] = First(v);
        out[1] = Second(v);
    }
};
} // namespace

namespace
{
// How a filter runs through a stretch of samples: gliding (a step per sample), at rest (the same
// coefficients in every sample) or, the key filter, switched off.
struct Gliding
{
};
struct AtRest
{
    IIR_DynamicSOS::Coefficients Coefficients;
};
struct SwitchedOff
{
};

// One sample of one or two channels through a section in the given mode.
template <typename T>
[[gnu::always_inline]] inline T Filter(IIR_DynamicSOS& section, const Gliding&, T& u1, T& u2, T x) noexcept
{
    section.Advance();
    return IIR_DynamicSOS::Process(section.GetCoefficients(), section.GetShrink(), u1, u2, x);
}

template <typename T>
[[gnu::always_inline]] inline T Filter(IIR_DynamicSOS&, const AtRest& mode, T& u1, T& u2, T x) noexcept
{
    return IIR_DynamicSOS::Process(mode.Coefficients, 1.0, u1, u2, x);
}

template <typename T>
[[gnu::always_inline]] inline T Filter(IIR_DynamicSOS&, const SwitchedOff&, T&, T&, T x) noexcept
{
    return x;
}

// A section that glides for its remaining steps and rests after: at rest it needs no step.
template <typename Run>
[[gnu::always_inline]] inline void GlideThenRest(IIR_DynamicSOS& section, long& i, long end, Run run) noexcept
{
    for (const long gliding = std::min<long>(end, i + section.GetRemaining()); i < gliding; ++i)
        run(i, Gliding{});
    if (i < end)
    {
        section.Advance(); // at rest: the coefficients of the glide's target
        const AtRest rest{section.GetCoefficients()};
        for (; i < end; ++i)
            run(i, rest);
    }
}
} // namespace

// One or two channels with their histories and detector in locals, so that the loop keeps them in
// registers. Each sample: the key through its filter, the detector and smoother, every 32nd sample
// a new shelf design, then the audio through its look-ahead and shelf. The key is read before the
// audio is written, so with no external key the level comes from the undelayed input.
template <int Count>
inline void tdShelfExpander::ProcessChannelsBody(long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
    using L = Lanes<Count>;
    using T = typename L::Type;
    float* audio[Count];
    const float* keys[Count];
    float* lines[Count];
    double history[4][Count];
    for (int c = 0; c < Count; ++c)
    {
        audio[c] = io[c];
        keys[c] = key[c];
        lines[c] = PerChannel[c].Delay.Samples();
        history[0][c] = PerChannel[c].Key.U1;
        history[1][c] = PerChannel[c].Key.U2;
        history[2][c] = PerChannel[c].Shelf.U1;
        history[3][c] = PerChannel[c].Shelf.U2;
    }
    // Every channel's look-ahead has the same length and position: they change together.
    const long length = lines[0] == nullptr ? 0 : PerChannel[0].Delay.GetLength();
    long position = PerChannel[0].Delay.GetPosition();
    T keyU1 = L::Join(history[0]);
    T keyU2 = L::Join(history[1]);
    T shelfU1 = L::Join(history[2]);
    T shelfU2 = L::Join(history[3]);
    IIR_DynamicSOS& keySection = KeyFilter.GetDynamicSOS();
    IIR_DynamicSOS& shelfSection = ShelfFilter.GetDynamicSOS();
    const bool audition = CurrentParam.Audition;
    FastPeakFollower follower = Follower;
    DynamicController controller = Controller;
    float gainDb = GainDb;
    uint32_t counter = UpdateCounter;

    const auto sample = [&](long i, const auto& keyMode, const auto& shelfMode, auto retune)
                            __attribute__((always_inline)) {
        float k[Count];
        for (int c = 0; c < Count; ++c)
            k[c] = keys[c][i];
        L::Store(Filter(keySection, keyMode, keyU1, keyU2, L::Load(k)), k);
        KeySums sums;
        for (int c = 0; c < Count; ++c)
            sums.Add(k[c]);
        const float mean = Detect(follower, controller, gainDb, sums, Count);
        if constexpr (decltype(retune)::value)
            RetuneShelf(gainDb);

        float x[Count];
        for (int c = 0; c < Count; ++c)
        {
            x[c] = audio[c][i];
            if (length > 0)
            {
                const float delayed = lines[c][position];
                lines[c][position] = x[c];
                x[c] = delayed;
            }
        }
        if (length > 0)
            position = position + 1 == length ? 0 : position + 1;
        L::Store(Filter(shelfSection, shelfMode, shelfU1, shelfU2, L::Load(x)), x);
        for (int c = 0; c < Count; ++c)
            audio[c][i] = audition ? mean : x[c];
    };

    // Samples from..to - 1 with the key in one mode, in stretches between the shelf's re-tunes:
    // they call out of the loop, and between them the shelf glides or rests.
    const auto stretch = [&](long from, long to, const auto& keyMode) __attribute__((always_inline)) {
        for (long i = from; i < to;)
        {
            const long plain = counter < RetuneInterval - 1
                                   ? std::min(to - i, static_cast<long>(RetuneInterval - 1 - counter))
                                   : 0;
            GlideThenRest(shelfSection, i, i + plain, [&](long j, const auto& shelfMode) __attribute__((always_inline)) {
                sample(j, keyMode, shelfMode, std::false_type{});
            });
            counter += static_cast<uint32_t>(plain);
            if (i < to)
            {
                sample(i, keyMode, Gliding{}, std::true_type{});
                counter = 0;
                ++i;
            }
        }
    };
    if (keyFiltered)
    {
        const long gliding = std::min<long>(n, keySection.GetRemaining());
        stretch(0, gliding, Gliding{});
        if (gliding < n)
        {
            keySection.Advance(); // at rest: the coefficients of the glide's target
            stretch(gliding, n, AtRest{keySection.GetCoefficients()});
        }
    }
    else
    {
        stretch(0, n, SwitchedOff{});
    }

    Follower = follower;
    Controller = controller;
    GainDb = gainDb;
    UpdateCounter = counter;
    L::Split(keyU1, history[0]);
    L::Split(keyU2, history[1]);
    L::Split(shelfU1, history[2]);
    L::Split(shelfU2, history[3]);
    for (int c = 0; c < Count; ++c)
    {
        PerChannel[c].Delay.SetPosition(position);
        PerChannel[c].Key = {history[0][c], history[1][c]};
        PerChannel[c].Shelf = {history[2][c], history[3][c]};
    }
}

#ifdef UNSPILLER_VECTOR_VERSIONS
UNSPILLER_AVX2 void tdShelfExpander::ProcessStereoAvx2(long n, float* const* io, float* const* key,
                                                       bool keyFiltered) noexcept
{
    ProcessChannelsBody<2>(n, io, key, keyFiltered);
}

UNSPILLER_AVX512 void tdShelfExpander::ProcessStereoAvx512(long n, float* const* io, float* const* key,
                                                           bool keyFiltered) noexcept
{
    ProcessChannelsBody<2>(n, io, key, keyFiltered);
}
#endif

template <int Count>
void tdShelfExpander::ProcessChannels(long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
#ifdef UNSPILLER_VECTOR_VERSIONS
    if constexpr (Count == 2)
    {
        switch (VectorExtensionInUse())
        {
            case VectorExtension::Avx512: ProcessStereoAvx512(n, io, key, keyFiltered); return;
            case VectorExtension::Avx2: ProcessStereoAvx2(n, io, key, keyFiltered); return;
            case VectorExtension::Plain: break;
        }
    }
#endif
    ProcessChannelsBody<Count>(n, io, key, keyFiltered);
}

// More than two channels: the same steps, channel by channel.
void tdShelfExpander::ProcessAnyCount(long n, float* const* io, float* const* key, bool keyFiltered) noexcept
{
    const int32_t channels = CurrentParam.NumChannels;
    IIR_DynamicSOS& keySection = KeyFilter.GetDynamicSOS();
    IIR_DynamicSOS& shelfSection = ShelfFilter.GetDynamicSOS();
    for (long i = 0; i < n; ++i)
    {
        if (keyFiltered)
            keySection.Advance();
        KeySums sums;
        for (int32_t c = 0; c < channels; ++c)
        {
            Channel& ch = PerChannel[c];
            double k = key[c][i];
            if (keyFiltered)
                k = IIR_DynamicSOS::Process(keySection.GetCoefficients(), keySection.GetShrink(), ch.Key.U1, ch.Key.U2, k);
            sums.Add(static_cast<float>(k));
        }
        const float mean = Detect(Follower, Controller, GainDb, sums, channels);
        if (++UpdateCounter > RetuneInterval - 1)
        {
            RetuneShelf(GainDb);
            UpdateCounter = 0;
        }
        shelfSection.Advance();
        for (int32_t c = 0; c < channels; ++c)
        {
            Channel& ch = PerChannel[c];
            const double x = ch.Delay.ClockProcess(io[c][i]);
            const auto y = static_cast<float>(IIR_DynamicSOS::Process(shelfSection.GetCoefficients(),
                                                                      shelfSection.GetShrink(), ch.Shelf.U1,
                                                                      ch.Shelf.U2, x));
            io[c][i] = CurrentParam.Audition ? mean : y;
        }
    }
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
        PerChannel[c].Delay.Flush();
        PerChannel[c].Key = {};
        PerChannel[c].Shelf = {};
    }
    KeyFilter.Flush();
    ShelfFilter.Flush();
    NeedsFlush = false;
}

bool tdShelfExpander::IsStateFinite() const noexcept
{
    if (!std::isfinite(Follower.GetEnvelope()) || !Controller.IsFinite() || !std::isfinite(GainDb))
        return false;
    for (int32_t c = 0; c < CurrentParam.NumChannels; ++c)
    {
        const Channel& ch = PerChannel[c];
        if (!std::isfinite(ch.Key.U1) || !std::isfinite(ch.Key.U2) || !std::isfinite(ch.Shelf.U1)
            || !std::isfinite(ch.Shelf.U2))
            return false;
    }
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
    ShelfFilter.SetParam(ShelfRequest, 0);
}
