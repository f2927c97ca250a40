// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#pragma once

#include "NumericHelpers.h"

#include <cmath>

namespace reference
{

// One-pole envelope follower of the magnitude of its input, with separate attack and release.
// The release decay acts on every sample, also while the input rises.
class FastPeakFollower
{
public:
    FastPeakFollower() noexcept;

    void SetParam(float attackMs, float releaseMs, float sampleRate, bool reset) noexcept;

    float ClockProcess(float x) noexcept
    {
        const float d = kill_denormal(std::fabs(x) - Envelope);
        const float decayed = (1.0f - ReleaseCoef) * Envelope;
        // A NaN difference takes the rising branch, as any comparison with it is false.
        const float next = d < 0.0f ? decayed : decayed + d * AttackCoef;
        Envelope = kill_denormal(next);
        return Envelope;
    }

    void Flush() noexcept { Envelope = 0.0f; }

    float GetAttackCoef() const noexcept { return AttackCoef; }
    float GetReleaseCoef() const noexcept { return ReleaseCoef; }
    float GetEnvelope() const noexcept { return Envelope; }

private:
    float AttackCoef = 1.0f;
    float ReleaseCoef = 0.0f;
    float Envelope = 0.0f;
};
} // namespace reference
