#pragma once

#include "DynamicController.h"
#include "EQ_RBJ.h"
#include "FastPeakFollower.h"
#include "HybridDelay.h"
#include "VectorExtension.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

// Look-ahead shelf expander. A band-pass filtered key is turned into one linked level for all
// channels; between hits a gain computer closes a second-order shelf on each delayed audio
// channel toward the reduction, and hits open it again. Every channel gets the same key and shelf
// designs: one key filter and one shelf design each glide for all channels, and every channel keeps
// its own filter histories and delay line.
class tdShelfExpander
{
public:
    struct Param
    {
        float SampleRate;    // Hz
        int32_t NumChannels; // at least 1
        bool Audition;       // output the mean filtered key instead of the audio
        float KeyFreq;       // Hz, centre of the key band-pass
        float KeyQ;          // 0 switches the key filter off
        float PeakAttackMs;
        float PeakReleaseMs;
        float LookaheadMs;
        float ReleaseMs; // closing time
        float AttackMs;  // opening time
        float ThresholdDb;
        float KneeDb;      // >= 0, below the threshold
        float ReductionDb; // <= 0
        float ShelfFreq;   // Hz; in use no lower than 25 Hz and below 0.48 of the rate
        bool HighShelf;    // false: low shelf
    };

    tdShelfExpander();

    void GetDefaultParam(Param* out) const noexcept;

    // Applies a full record. A change of channel count starts every channel afresh; reset also
    // returns follower, smoother and shelf gain to rest. Allocates only for more channels or a
    // longer look-ahead than reserved so far.
    void SetParam(Param p, bool reset);

    // Makes room for this many channels and look-ahead samples, keeping what the channels hold, so
    // that SetParam allocates nothing for them later.
    void Reserve(int32_t channels, long lookaheadSamples);

    // n samples of NumChannels channels in place; key is null (the audio is its own key) or holds
    // NumChannels external key channels.
    void Process(long n, float** io, float** key) noexcept;

    // Clears all signal state when anything happened since the last flush.
    void Flush() noexcept;

    // The smoothed gain of the last processed sample in dB: 0 when open, never above 0.
    float GetGainDb() const noexcept { return GainDb; }

    const Param& GetCurrentParam() const noexcept { return CurrentParam; }
    const EQ_RBJ::RBJ_Filter& GetShelfRequest() const noexcept { return ShelfRequest; }
    const EQ_RBJ::RBJ_Filter& GetKeyRequest() const noexcept { return KeyRequest; }
    bool IsFlushPending() const noexcept { return NeedsFlush; }
    // The key band-pass and the shelf, one design each for every channel.
    const EQ_RBJ& GetKeyFilter() const noexcept { return KeyFilter; }
    const EQ_RBJ& GetShelfFilter() const noexcept { return ShelfFilter; }
    long GetLookaheadSamples() const noexcept { return PerChannel[0].Delay.GetLength(); }

    // The corner the shelf is designed at for a ShelfFreq: from 25 Hz to 0.48 of the rate.
    static float ShelfCorner(float shelfFreq, float sampleRate) noexcept;

    // The gain computer: the target gain in dB for a key level, given the gain of the previous
    // sample. Inside the knee a curve runs linearly in dB from the reduction at threshold - knee to
    // 0 dB at the threshold; it only holds the gain up, so from on or above the curve the gain
    // closes toward the full reduction.
    static float TargetGain(float levelDb, float previousGainDb, float thresholdDb, float kneeDb,
                            float reductionDb) noexcept
    {
        const float kneeStart = thresholdDb - kneeDb;
        if (levelDb < kneeStart)
            return reductionDb;
        float curve = kneeDb == 0.0f ? 0.0f : reductionDb * (1.0f - (levelDb - kneeStart) / kneeDb);
        if (!(curve <= 0.0f))
            curve = 0.0f;
        return curve > previousGainDb ? curve : reductionDb;
    }

    // The level in dB of an envelope as the gain computer sees it; an envelope of exactly 0 (what
    // kill_FAmINF makes of one below 1e-10) is -200 dB.
    static float LevelDb(float envelope) noexcept { return envelope == 0.0f ? SilenceDb : 20.0f * std::log10(envelope); }

    // How far UpperLevelDb lies above the level at least, and the knees and knee starts (in
    // magnitude) for which that covers the rounding of the quick curve in TargetForEnvelope.
    static constexpr float BoundMarginDb = 0.001f;
    static constexpr float BoundedKneeDb = 1000.0f;

    // An upper bound of LevelDb(envelope) for a finite envelope from 2^-126 on, without the
    // logarithm: the binary exponent plus a polynomial for the log2 of the mantissa (off by less
    // than 0.0007 dB), raised by 0.003 dB, which covers that, the rounding of the level in float and
    // the error of any C library's log10f many times over. A test checks on every float that the
    // bound lies at least BoundMarginDb above the level. The polynomial is summed in two halves: it
    // lies on the path from the envelope to a branch at every sample, and Horner's chain of eight
    // dependent operations would hold that branch back.
    static float UpperLevelDb(float envelope) noexcept
    {
        uint32_t bits;
        std::memcpy(&bits, &envelope, sizeof bits);
        const auto exponent = static_cast<float>(static_cast<int>(bits >> 23) - 127);
        const uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
        const float t = mantissa - 1.0f;
        const float t2 = t * t;
        const float log2Mantissa = (0.00011457996f + t * 1.4368749f)
                                   + t2 * ((-0.67088268f + t * 0.31226948f) + t2 * -0.078440676f);
        return 6.0205999f * (exponent + log2Mantissa) + 0.003f; // 20 log10 2 = 6.0205999...
    }

    // TargetGain(LevelDb(envelope), ...) with the current threshold, knee and reduction, to the bit,
    // but without the logarithm where the level cannot change the result: below the knee the target
    // is the reduction, and where the knee curve has reached 0 dB only the previous gain decides.
    // Both regions are envelope thresholds: the level never falls while the envelope grows. (Where
    // the level would give a target of -0, this gives +0; the smoother makes the same of both.)
    // Inside the knee, the target is the reduction whenever the curve at an upper bound of the level
    // does not lie above the previous gain: the curve rises with the level and never lies below the
    // reduction, so the exact level would give the reduction too. That curve multiplies by the
    // knee's reciprocal, where TargetGain divides, and skips the clamp at 0 dB (a curve above 0 lies
    // above every gain): it lies above TargetGain's curve at the exact level because the bound is at
    // least BoundMarginDb above that level, many times what the roundings can differ by while knee
    // and knee start lie within BoundedKneeDb.
    float TargetForEnvelope(float envelope, float previousGainDb) const noexcept
    {
        if (envelope < BelowKneeEnvelope)
            return CurrentParam.ReductionDb;
        if (envelope >= OpenCurveEnvelope)
            return 0.0f > previousGainDb ? 0.0f : CurrentParam.ReductionDb;
        if (LevelBoundUsable && envelope >= 0x1p-126f && envelope <= std::numeric_limits<float>::max()
            && !(CurrentParam.ReductionDb * (1.0f - (UpperLevelDb(envelope) - KneeStartDb) * InverseKneeDb)
                 > previousGainDb))
            return CurrentParam.ReductionDb;
        return TargetFromLevel(envelope, previousGainDb);
    }

private:
    static constexpr float SilenceDb = -200.0f;

    [[gnu::cold]] float TargetFromLevel(float envelope, float previousGainDb) const noexcept;

    // What each channel holds of its own: its look-ahead and its key and shelf histories.
    struct Channel
    {
        HybridDelay Delay;
        IIR_DynamicSOS::History Key;
        IIR_DynamicSOS::History Shelf;
    };

    template <int Channels>
    void ProcessChannels(long n, float* const* io, float* const* key, bool keyFiltered) noexcept;
    template <int Channels>
    [[gnu::always_inline]] inline void ProcessChannelsBody(long n, float* const* io, float* const* key,
                                                           bool keyFiltered) noexcept;
#ifdef UNSPILLER_VECTOR_VERSIONS
    // The stereo loop carries two channels' states in vectors and needs more registers than SSE2's
    // 16; AVX2's three-operand forms need fewer copies, AVX-512 has 32 registers.
    UNSPILLER_AVX2 void ProcessStereoAvx2(long n, float* const* io, float* const* key, bool keyFiltered) noexcept;
    UNSPILLER_AVX512 void ProcessStereoAvx512(long n, float* const* io, float* const* key, bool keyFiltered) noexcept;
#endif
    void ProcessAnyCount(long n, float* const* io, float* const* key, bool keyFiltered) noexcept;
    // One sample's filtered key, summed in channel order: signed, and in magnitude.
    struct KeySums
    {
        float Signed = 0.0f;
        float Magnitude = 0.0f;
        void Add(float k) noexcept
        {
            Signed += k;
            Magnitude += std::fabs(k);
        }
    };
    // One sample's key through the level detector and the gain smoother (the expander's own, or
    // copies that a loop keeps in registers); returns the key's mean.
    [[gnu::always_inline]] inline float Detect(FastPeakFollower& follower, DynamicController& controller,
                                               float& gainDb, const KeySums& sums, int32_t channels) const noexcept;
    // Every 32nd sample the shelf design follows the smoothed gain.
    void RetuneShelf(float gainDb) noexcept;
    void UpdateEnvelopeThresholds() noexcept;
    bool IsStateFinite() const noexcept;
    void RecoverFromNonFinite() noexcept;

    Param CurrentParam{};
    EQ_RBJ::RBJ_Filter ShelfRequest{};
    EQ_RBJ::RBJ_Filter KeyRequest{};
    FastPeakFollower Follower;
    DynamicController Controller;
    EQ_RBJ KeyFilter;
    EQ_RBJ ShelfFilter;
    std::unique_ptr<Channel[]> PerChannel;
    int32_t ChannelCapacity = 0;
    long LookaheadCapacity = 0;
    bool NeedsFlush = true;
    float GainDb = 0.0f;
    uint32_t UpdateCounter = 32;
    // Envelopes below BelowKneeEnvelope lie below the knee; from OpenCurveEnvelope on the knee curve
    // is at 0 dB (NaN: never). Kept for the threshold, knee and reduction in ThresholdsFor.
    float BelowKneeEnvelope = 0.0f;
    float OpenCurveEnvelope = std::numeric_limits<float>::quiet_NaN();
    // The knee curve rises with the level from the reduction (knee above 0, reduction below 0), and
    // knee and knee start lie within BoundedKneeDb.
    bool LevelBoundUsable = false;
    float KneeStartDb = 0.0f;   // threshold - knee, as TargetGain computes it
    float InverseKneeDb = 0.0f; // 1 / knee
    float ThresholdsFor[3] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
};
