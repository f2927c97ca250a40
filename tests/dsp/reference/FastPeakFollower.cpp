// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "FastPeakFollower.h"

namespace reference
{

FastPeakFollower::FastPeakFollower() noexcept
{
    SetParam(0.0f, 1000.0f, 48000.0f, true);
}

void FastPeakFollower::SetParam(float attackMs, float releaseMs, float sampleRate, bool reset) noexcept
{
    AttackCoef = OnePoleCoefficient(attackMs, sampleRate);
    ReleaseCoef = OnePoleCoefficient(releaseMs, sampleRate);
    if (reset)
        Envelope = 0.0f;
}
} // namespace reference
