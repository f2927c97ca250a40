/*
 * Tests the two envelope smoothers and the delay line. FastPeakFollower and DynamicController
 * share one rule that turns milliseconds and a sample rate into a one-pole coefficient. Their
 * SetParam takes attack, release, rate and a flag that clears the running state when true.
 * DynamicController picks its attack or release coefficient per sample, and CoefficientsUsed reads
 * that choice back from the output. HybridDelay turns rate and time into a whole number of
 * samples, measured here with a unit impulse.
 */
#include "DynamicController.h"
#include "FastPeakFollower.h"
#include "HybridDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
TEST(SmoothingCoefficient, FollowsTheTimeRuleInBothClasses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float ms;
        float sampleRate;
        float coefficient;
    };
    // The values fit 1 - e^(-2.2 / n), with n the time in samples: 1 ms at 48000 Hz is 48 samples,
    // which gives about 0.044799. A rate of 0 gives the 48000 Hz value, and doubling the rate
    // halves a small coefficient. Zero, negative or NaN times give 1, an instant step.
    const Case cases[] = {
        {0.05f, 48000.0f, 0.60015f},  {1.0f, 48000.0f, 0.044799f},  {130.0f, 48000.0f, 3.5250e-4f},
        {200.0f, 48000.0f, 2.2912e-4f}, {500.0f, 48000.0f, 9.1672e-5f}, {500.0f, 0.0f, 9.1672e-5f},
        {500.0f, 96000.0f, 4.5832e-5f}, {0.0f, 48000.0f, 1.0f},        {-3.0f, 48000.0f, 1.0f},
        {nan, 48000.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        FastPeakFollower follower;
        DynamicController controller;
        follower.SetParam(c.ms, c.ms, c.sampleRate, true);
        controller.SetParam(c.ms, c.ms, c.sampleRate, true);
        for (float coefficient : {follower.GetAttackCoef(), follower.GetReleaseCoef(), controller.GetAttackCoef(),
                                  controller.GetReleaseCoef()})
            // 1 - e^x is taken in float, so small coefficients carry the float spacing just below 1.
            EXPECT_NEAR(coefficient, c.coefficient, 1e-7f + c.coefficient * 1e-4f) << c.ms << " ms at " << c.sampleRate;
    }
}

TEST(FastPeakFollower, DefaultsToInstantAttackAndOneSecondRelease)
{
    const FastPeakFollower follower;
    EXPECT_EQ(follower.GetAttackCoef(), 1.0f);
    // This is the coefficient of 1000 ms at 48000 Hz by the same rule.
    EXPECT_NEAR(follower.GetReleaseCoef(), 4.5833e-5f, 1e-7f);
    EXPECT_EQ(follower.GetEnvelope(), 0.0f);
}

TEST(FastPeakFollower, JumpsOnARiseAndDecaysGeometricallyOnAFall)
{
    FastPeakFollower follower;
    follower.SetParam(0.0f, 130.0f, 48000.0f, true);
    const float release = follower.GetReleaseCoef();

    EXPECT_EQ(follower.ClockProcess(-0.5f), 0.5f); // the magnitude is followed
    // The release share of the old value is lost also while rising.
    EXPECT_FLOAT_EQ(follower.ClockProcess(0.8f), 0.8f - release * 0.5f);

    // With zero input, each sample multiplies the envelope by 1 - release, checked within 1e-5
    // over 1000 samples.
    float expected = follower.GetEnvelope();
    for (int i = 0; i < 1000; ++i)
    {
        expected *= 1.0f - release;
        ASSERT_NEAR(follower.ClockProcess(0.0f), expected, 1e-5f) << i;
    }
}

TEST(FastPeakFollower, DecaysWithoutDenormals)
{
    FastPeakFollower follower;
    // A 1 ms release removes about 4.5% per sample, so a plain geometric decay from 1 would pass
    // through the subnormal range within 100000 samples. Every output must therefore be exactly 0
    // or a normal float.
    follower.SetParam(0.0f, 1.0f, 48000.0f, true);
    follower.ClockProcess(1.0f);
    for (int i = 0; i < 100000; ++i)
    {
        const float e = follower.ClockProcess(0.0f);
        ASSERT_TRUE(e == 0.0f || std::fpclassify(e) == FP_NORMAL) << "sample " << i << ": " << e;
    }
    // The guard's grid stops the decay around 1e-24, far below the level floor of the expander.
    EXPECT_LT(follower.GetEnvelope(), 1e-20f);
}

TEST(FastPeakFollower, FlushAndResetClearOnlyTheEnvelope)
{
    FastPeakFollower follower;
    follower.SetParam(0.05f, 130.0f, 48000.0f, true);
    follower.ClockProcess(0.7f);
    const float envelope = follower.GetEnvelope();

    // With false, the coefficients change to 44100 Hz values while the envelope is kept; with
    // true, the envelope is cleared as well.
    follower.SetParam(0.05f, 130.0f, 44100.0f, false);
    EXPECT_EQ(follower.GetEnvelope(), envelope);
    const float attack = follower.GetAttackCoef();
    follower.Flush();
    EXPECT_EQ(follower.GetEnvelope(), 0.0f);
    EXPECT_EQ(follower.GetAttackCoef(), attack);

    follower.ClockProcess(0.7f);
    follower.SetParam(0.05f, 130.0f, 44100.0f, true);
    EXPECT_EQ(follower.GetEnvelope(), 0.0f);
}

// Which coefficient did the smoother use for each input? With an instant attack (coefficient 1) the
// output lands on the input; with a very slow release it hardly moves. The inputs alternate in sign
// so that the two cases always differ.
std::vector<char> CoefficientsUsed(DynamicController& controller, const std::vector<float>& inputs)
{
    std::vector<char> used;
    for (float x : inputs)
        used.push_back(controller.ClockProcess(x) == x ? 'A' : 'R');
    return used;
}

DynamicController InstantAttackSlowRelease()
{
    DynamicController controller;
    // 100000 ms at 48000 Hz is 4.8 million samples, a release coefficient near 4.6e-7, so a
    // release step leaves the output almost where it was.
    controller.SetParam(0.0f, 100000.0f, 48000.0f, true);
    return controller;
}

TEST(DynamicController, GrowingMagnitudeSwitchesToAttackAtOnceAndFallingOneReleasesOnTheFifthSample)
{
    DynamicController controller = InstantAttackSlowRelease();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(controller.ClockProcess(-30.0f), -30.0f);
    // A steady loud input drives the mode towards 7/3 from below without crossing it.
    EXPECT_NEAR(controller.GetMode(), 7.0f / 3.0f, 1e-5f);
    EXPECT_LE(controller.GetMode(), 7.0f / 3.0f);

    const std::vector<float> falling = {0.0f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.1f};
    // After the loud run, the attack is kept for four samples even though the magnitude fell from
    // 30 to 0 and then 0.1; the fifth sample uses the release.
    EXPECT_EQ(CoefficientsUsed(controller, falling), (std::vector<char>{'A', 'A', 'A', 'A', 'R', 'R', 'R'}));
}

TEST(DynamicController, FirstSampleAfterResetPicksItsSpeedFromTheInput)
{
    struct Case
    {
        float first;
        char used;
    };
    // From rest, magnitudes of 0.2 and above take the attack on the first sample, and 0.19 and
    // below take the release.
    const Case cases[] = {{-30.0f, 'A'}, {0.2f, 'A'}, {-0.2f, 'A'}, {0.19f, 'R'}, {-0.1f, 'R'}};
    for (const Case& c : cases)
    {
        DynamicController controller = InstantAttackSlowRelease();
        const float out = controller.ClockProcess(c.first);
        EXPECT_EQ(out == c.first ? 'A' : 'R', c.used) << "first input " << c.first;
    }
}

TEST(DynamicController, SmallInputsNeverRaiseTheMode)
{
    DynamicController controller = InstantAttackSlowRelease();
    std::vector<float> growingButSmall;
    // Magnitudes rise from 0.01 to 0.19 in steps of 0.01, all below the 0.2 that switches a first
    // sample to the attack.
    for (int i = 1; i < 20; ++i)
        growingButSmall.push_back((i % 2 == 0 ? 0.01f : -0.01f) * i);
    for (char used : CoefficientsUsed(controller, growingButSmall))
        EXPECT_EQ(used, 'R');
}

TEST(DynamicController, FlushAndResetReturnToRest)
{
    for (bool viaFlush : {true, false})
    {
        DynamicController controller = InstantAttackSlowRelease();
        for (int i = 0; i < 10; ++i)
            controller.ClockProcess(-30.0f);
        if (viaFlush)
            controller.Flush();
        else
            controller.SetParam(0.0f, 100000.0f, 48000.0f, true);
        EXPECT_EQ(controller.GetOutput(), 0.0f);
        EXPECT_EQ(controller.GetMode(), 0.5f);
        EXPECT_EQ(controller.GetAttackCoef(), 1.0f);
        // The previous magnitude is 0 again: a small non-zero input does not count as falling.
        EXPECT_EQ(CoefficientsUsed(controller, {0.1f}), std::vector<char>{'R'});
    }
}

// Index of the first non-zero output for a unit impulse at sample 0, or -1.
long ImpulseDelay(HybridDelay& delay, long samples)
{
    for (long i = 0; i < samples; ++i)
        if (delay.ClockProcess(i == 0 ? 1.0f : 0.0f) != 0.0f)
            return i;
    return -1;
}

TEST(HybridDelay, LengthFromRateAndTimeRoundsHalfUp)
{
    struct Case
    {
        float sampleRate;
        float ms;
        long length;
    };
    // Length is rate × ms / 1000, rounded half up: 44100 Hz × 5 ms is 220.5, giving 221, and 22050
    // Hz gives 110.25, which becomes 110. A rate or time of zero or below gives length 0.
    const Case cases[] = {
        {48000.0f, 5.0f, 240}, {44100.0f, 5.0f, 221}, {22050.0f, 5.0f, 110}, {96000.0f, 5.0f, 480},
        {0.0f, 5.0f, 0},       {-48000.0f, 5.0f, 0},  {48000.0f, 0.0f, 0},   {48000.0f, -5.0f, 0},
    };
    for (const Case& c : cases)
    {
        HybridDelay delay;
        delay.SetParam(c.sampleRate, c.ms);
        EXPECT_EQ(delay.GetLength(), c.length) << c.sampleRate << " Hz, " << c.ms << " ms";
        // The impulse must emerge exactly length samples later; length 0 returns it at sample 0,
        // as a pass-through.
        EXPECT_EQ(ImpulseDelay(delay, 1000), c.length) << c.sampleRate << " Hz, " << c.ms << " ms";
    }
}

TEST(HybridDelay, WithoutLengthPassesThrough)
{
    HybridDelay delay;
    EXPECT_EQ(delay.ClockProcess(0.25f), 0.25f);
    delay.SetParam(3);
    delay.SetParam(0);
    EXPECT_EQ(delay.ClockProcess(-0.5f), -0.5f);
}

TEST(HybridDelay, SameLengthKeepsTheAudioAndANewLengthClearsIt)
{
    HybridDelay delay;
    delay.SetParam(4);
    delay.ClockProcess(1.0f);
    delay.SetParam(4);
    // Repeating length 4 keeps the stored 1.0, which emerges three samples later, before
    // ImpulseDelay's own impulse could at four.
    EXPECT_EQ(ImpulseDelay(delay, 10), 3) << "the earlier sample is still on its way";

    delay.ClockProcess(1.0f);
    delay.SetParam(5);
    // A different length clears the buffer, so the 1.0 fed just before is never output.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(delay.ClockProcess(0.0f), 0.0f);
}

TEST(HybridDelay, BufferOnlyGrows)
{
    HybridDelay delay;
    delay.SetParam(480);
    delay.SetParam(240);
    // Shrinking keeps the 480-sample buffer, while the delay follows the new length of 240.
    EXPECT_EQ(delay.GetCapacity(), 480);
    EXPECT_EQ(ImpulseDelay(delay, 1000), 240);

    // Back to the longer length within the buffer: starts from zeros, not from stale samples.
    for (int i = 0; i < 480; ++i)
        delay.ClockProcess(1.0f);
    delay.SetParam(480);
    EXPECT_EQ(delay.GetCapacity(), 480);
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ(delay.ClockProcess(0.0f), 0.0f) << i;
}

TEST(HybridDelay, FlushClearsAndRestarts)
{
    HybridDelay delay;
    delay.SetParam(8);
    for (int i = 0; i < 5; ++i)
        delay.ClockProcess(1.0f);
    delay.Flush();
    // Flush empties the five stored samples, so the impulse takes the full 8 samples.
    EXPECT_EQ(ImpulseDelay(delay, 20), 8);
}
} // namespace
