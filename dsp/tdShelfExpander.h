#pragma once

#include "DynamicController.h"
#include "EQ_RBJ.h"
#include "FastPeakFollower.h"
#include "HybridDelay.h"
#include "UnheardRing.h"

#include <cstdint>
#include <memory>

// Look-ahead shelf expander. A band-pass filtered key is turned into one linked level for all
// channels; between hits a gain computer closes a second-order shelf on each delayed audio
// channel toward the reduction, and hits open it again.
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

    // Applies a full record. Reallocates per-channel state only on a change of channel count;
    // reset also returns follower, smoother and shelf gain to rest. A new sample rate with reset, or
    // one that changes the look-ahead's length, starts the filters from silence.
    void SetParam(Param p, bool reset);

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

private:
    // Takes every key and shelf filter that holds a history to its latest design at once, from
    // silence.
    void RestartFilters() noexcept;
    void RetuneShelves() noexcept;
    bool IsStateFinite() const noexcept;
    void RecoverFromNonFinite() noexcept;

    Param CurrentParam{};
    EQ_RBJ::RBJ_Filter ShelfRequest{};
    EQ_RBJ::RBJ_Filter KeyRequest{};
    FastPeakFollower Follower;
    DynamicController Controller;
    std::unique_ptr<HybridDelay[]> Delays;
    std::unique_ptr<EQ_RBJ[]> ShelfFilters;
    std::unique_ptr<EQ_RBJ[]> KeyFilters;
    bool NeedsFlush = true;
    float GainDb = 0.0f;
    uint32_t UpdateCounter = 32;
    UnheardRing KeyRing; // what the key filters rang up in glides nobody heard
};
