/*
 * Turns attack and release times into one-pole coefficients and can empty the envelope.
 */
#include "FastPeakFollower.h"

FastPeakFollower::FastPeakFollower() noexcept
{
    // An attack of 0 ms gives coefficient 1, an immediate response.
    SetParam(0.0f, 1000.0f, 48000.0f, true);
}

void FastPeakFollower::SetParam(float attackMs, float releaseMs, float sampleRate, bool reset) noexcept
{
    AttackCoef = OnePoleCoefficient(attackMs, sampleRate);
    ReleaseCoef = OnePoleCoefficient(releaseMs, sampleRate);
    if (reset)
        Envelope = 0.0f;
}
