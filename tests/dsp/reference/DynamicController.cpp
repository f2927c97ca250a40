// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "DynamicController.h"

namespace reference
{

DynamicController::DynamicController() noexcept
{
    SetParam(200.0f, 200.0f, 48000.0f, true);
}

void DynamicController::SetParam(float attackMs, float releaseMs, float sampleRate, bool reset) noexcept
{
    AttackCoef = OnePoleCoefficient(attackMs, sampleRate);
    ReleaseCoef = OnePoleCoefficient(releaseMs, sampleRate);
    if (reset)
        Flush();
}

void DynamicController::Flush() noexcept
{
    Mode = 0.5f;
    PrevMagnitude = 0.0f;
    Output = 0.0f;
}
} // namespace reference
