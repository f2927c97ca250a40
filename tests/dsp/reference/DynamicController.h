// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#pragma once

#include "NumericHelpers.h"

#include <cmath>

namespace reference
{

// One-pole smoother with two speeds. A mode accumulator watches whether the magnitude of the input
// keeps growing: it gains 0.7 on every such sample and decays by 0.7 otherwise, so a growing input
// switches to the first coefficient at once and a falling one reaches the second by its fifth sample.
class DynamicController
{
public:
    DynamicController() noexcept;

    void SetParam(float attackMs, float releaseMs, float sampleRate, bool reset) noexcept;

    float ClockProcess(float x) noexcept
    {
        const float magnitude = std::fabs(x);
        float mode = Mode * 0.7f;
        if (!(magnitude < PrevMagnitude || magnitude < 0.2f))
            mode = mode + 0.7f;
        Mode = kill_denormal(mode);
        PrevMagnitude = magnitude;

        const float c = Mode >= 0.5f ? AttackCoef : ReleaseCoef;
        Output = kill_denormal((x - Output) * c + Output);
        return Output;
    }

    void Flush() noexcept;

    float GetAttackCoef() const noexcept { return AttackCoef; }
    float GetReleaseCoef() const noexcept { return ReleaseCoef; }
    float GetMode() const noexcept { return Mode; }
    float GetOutput() const noexcept { return Output; }
    bool IsFinite() const noexcept
    {
        return std::isfinite(Output) && std::isfinite(Mode) && std::isfinite(PrevMagnitude);
    }

private:
    float AttackCoef = 1.0f;
    float ReleaseCoef = 1.0f;
    float PrevMagnitude = 0.0f;
    float Output = 0.0f;
    float Mode = 0.5f;
};
} // namespace reference
