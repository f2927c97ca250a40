/*
 * Runs the full core at thirteen host rates from 8 kHz to 768 kHz. It uses a base setting plus
 * copies that each move one parameter to an end or the middle of its range. The first test feeds a
 * two-channel drum signal to a fresh core for each setting, in 256-sample blocks. It checks that
 * every output sample is finite and that the peak stays within a multiple of the input peak. The
 * second test reads the shelf request held by the core's expander and checks its corner against
 * the rate.
 */
#include "AldercottUnspiller.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Every setting the user can reach, at every rate a host may run (8 kHz to 768 kHz): the output
// stays finite and no louder than the input allows.
namespace
{
using Param = AldercottUnspiller::Param;
using Channels = std::vector<std::vector<float>>;

const float Rates[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                       88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f, 768000.0f};

// Range fully left (20 kHz), the setting that failed below 44.1 kHz.
Param Base(float rate)
{
    // Fields not set here keep Param's defaults, among them NumChannels, Audition, Knee and
    // SoftKnee.
    Param p;
    p.SampleRate = rate;
    p.Fundamental = 100.0f;
    p.Bandwidth = 1.0f;
    p.Threshold = -30.0f;
    p.ShelfFreq = 20000.0f;
    p.Release = 50.0f;
    p.Reduction = -20.0f;
    return p;
}

// The base setting, and each parameter at the ends and the middle of its range in turn.
std::vector<std::pair<std::string, Param>> Settings(float rate)
{
    // 26 settings in all: the base and 25 variants.
    std::vector<std::pair<std::string, Param>> settings{{"base", Base(rate)}};
    // add starts every variant from Base, so each variant differs from the base only in what
    // change sets.
    auto add = [&](const std::string& name, auto change)
    {
        Param p = Base(rate);
        change(p);
        settings.emplace_back(name, p);
    };
    for (const float v : {20.0f, 260.0f, 500.0f})
        add("Fundamental " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.Fundamental = v; });
    for (const float v : {0.0f, 4.0f, 8.0f})
        add("Bandwidth " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.Bandwidth = v; });
    for (const float v : {-100.0f, -50.0f, 0.0f})
        add("Threshold " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.Threshold = v; });
    for (const float v : {0.0f, 20.0f, 40.0f})
        add("soft Knee " + std::to_string(static_cast<int>(v)),
            [v](Param& p)
            {
                p.SoftKnee = true;
                p.Knee = v;
            });
    for (const float v : {20.0f, 632.0f, 16300.0f, 20000.0f})
        add("Range " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.ShelfFreq = v; });
    for (const float v : {10.0f, 2505.0f, 5000.0f})
        add("Release " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.Release = v; });
    for (const float v : {-50.0f, -25.0f, 0.0f})
        add("Reduction " + std::to_string(static_cast<int>(v)), [v](Param& p) { p.Reduction = v; });
    for (const float v : {20.0f, 500.0f})
        add("Audition at Fundamental " + std::to_string(static_cast<int>(v)),
            [v](Param& p)
            {
                p.Audition = true;
                p.Fundamental = v;
            });
    add("Audition, Bandwidth 8 at 20 Hz",
        [](Param& p)
        {
            p.Audition = true;
            p.Fundamental = 20.0f;
            p.Bandwidth = 8.0f;
        });
    return settings;
}

TEST(SampleRateRange, EverySettingGivesFiniteBoundedOutputAtEveryRate)
{
    for (const float rate : Rates)
    {
        // 0.3 s at each rate, which is 2400 samples at 8 kHz and 230400 at 768 kHz.
        const long samples = static_cast<long>(rate * 0.3f);
        const Channels input = {testsignals::MakeDrumPeakingAtOne(rate, samples, 1),
                                testsignals::MakeDrumPeakingAtOne(rate, samples, 2)};
        const float inputPeak = testsignals::PeakFrom(input);
        for (const auto& [name, p] : Settings(rate))
        {
            // A new core for each setting, so no state carries over from the previous setting.
            AldercottUnspiller core;
            core.setSampleRate(rate);
            core.SetParam(p);
            Channels audio = input;
            testsignals::ProcessInBlocks(core, audio, nullptr, 256);

            long nonFinite = 0;
            float peak = 0.0f;
            for (const auto& channel : audio)
                for (const float x : channel)
                {
                    nonFinite += std::isfinite(x) ? 0 : 1;
                    // Non-finite samples are counted above and left out of the peak, so each check
                    // reports on its own.
                    peak = std::max(peak, std::isfinite(x) ? std::fabs(x) : 0.0f);
                }
            EXPECT_EQ(nonFinite, 0) << rate << " Hz, " << name;
            // The peak may reach twice the input peak with Audition on, otherwise 1.5 times.
            EXPECT_LE(peak, (p.Audition ? 2.0f : 1.5f) * inputPeak) << rate << " Hz, " << name;
        }
    }
}

// The corner that reaches the cookbook design lies below half the rate; at 44.1 kHz and above
// every corner the user can set reaches it as it always did (no lower than 25 Hz).
TEST(SampleRateRange, ShelfCornerStaysBelowHalfTheRate)
{
    for (const float rate : Rates)
        for (const float range : {20.0f, 632.0f, 16300.0f, 20000.0f})
        {
            AldercottUnspiller core;
            core.setSampleRate(rate);
            Param p = Base(rate);
            p.ShelfFreq = range;
            core.SetParam(p);
            const float corner = core.GetExpander().GetShelfRequest().Freq;
            // The corner is Range raised to at least 25 Hz, and below 44.1 kHz it is also capped
            // at 0.48 of the rate. For example, Range 20000 gives 3840 at 8 kHz and 10584 at 22050
            // Hz. At 44.1 kHz the cap would be 21168, above every Range, so it never applies
            // there.
            const float usual = std::max(range, 25.0f);
            if (rate >= 44100.0f)
                EXPECT_EQ(corner, usual) << rate << " Hz, Range " << range;
            else
                EXPECT_EQ(corner, std::min(usual, 0.48f * rate)) << rate << " Hz, Range " << range;
            // Holds in both branches, since 20000 is below 22050, half of 44.1 kHz.
            EXPECT_LT(corner, 0.5f * rate) << rate << " Hz, Range " << range;
        }
}
} // namespace
