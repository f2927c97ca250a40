#include "AldercottUnspiller.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// No parameter change, start, change of channel count or key filter switched on may make the
// output much louder than the same input gives without it: the shelf path stays within 1.5 times
// the peak of the same input without the change, audition within twice the key's own peak.
namespace
{
using Param = AldercottUnspiller::Param;
using Channels = std::vector<std::vector<float>>;

enum class Material
{
    Drum,    // stereo, peaking at 1
    Drum450, // the same with hits on 450 Hz, so that a key filter there rings
    Noise    // white noise at 0.5
};

Channels MakeInput(Material material, double rate, long samples)
{
    switch (material)
    {
        case Material::Drum:
            return {testsignals::MakeDrumPeakingAtOne(rate, samples, 1),
                    testsignals::MakeDrumPeakingAtOne(rate, samples, 2)};
        case Material::Drum450:
            return {testsignals::MakeDrumPeakingAtOne(rate, samples, 1, 450.0),
                    testsignals::MakeDrumPeakingAtOne(rate, samples, 2, 450.0)};
        case Material::Noise: break;
    }
    return {testsignals::MakeNoise(samples, 0.5, 3), testsignals::MakeNoise(samples, 0.5, 4)};
}

// Settings `before` up to frame `switchAt`, `after` from there, handed over before each block
// as the processor does. With externalKeyAfter the second input channel keys the first one
// after the switch (the processed channel count drops to one).
struct Session
{
    Param before;
    Param after;
    long switchAt;
    bool externalKeyAfter = false;
};

constexpr long Block = 64;

// The output's peak from the switch on, over the channels processed there.
float PeakAfterSwitch(const Session& s, Channels audio)
{
    AldercottUnspiller core;
    core.setSampleRate(s.before.SampleRate);
    const long total = static_cast<long>(audio[0].size());
    const std::vector<float> keyChannel = audio[1];
    for (long start = 0; start < total; start += Block)
    {
        const bool switched = start >= s.switchAt;
        const Param& p = switched ? s.after : s.before;
        core.SetParam(p);
        float* io[2] = {audio[0].data() + start, audio[1].data() + start};
        float* key[1] = {const_cast<float*>(keyChannel.data()) + start};
        const bool external = switched && s.externalKeyAfter;
        core.Process(std::min(Block, total - start), io, external ? key : nullptr);
    }
    const Channels processed(audio.begin(), audio.begin() + s.after.NumChannels);
    return testsignals::PeakFrom(processed, s.switchAt);
}

struct Case
{
    std::string name;
    Material material;
    Session session;
    bool audition; // the bound: twice the key's peak, else 1.5 times the output without the change
};

Param Closed(float rate, float shelfFreq)
{
    Param p;
    p.SampleRate = rate;
    p.Fundamental = 80.0f;
    p.Threshold = 0.0f;
    p.Reduction = -50.0f;
    p.ShelfFreq = shelfFreq;
    return p;
}

Param Auditioned(float rate, float fundamental, float bandwidth)
{
    Param p;
    p.SampleRate = rate;
    p.Audition = true;
    p.Fundamental = fundamental;
    p.Bandwidth = bandwidth;
    return p;
}

Case RangeJump(const char* what, Material material, float rate, float from, float to, float threshold = 0.0f)
{
    Param before = Closed(rate, from);
    before.Threshold = threshold;
    Param after = before;
    after.ShelfFreq = to;
    const long oneSecond = static_cast<long>(rate) / Block * Block;
    return {std::string(what) + " at " + std::to_string(static_cast<int>(rate)) + " Hz",
            material,
            {before, after, oneSecond + 1280},
            false};
}

std::vector<Case> Reproducers()
{
    std::vector<Case> cases;
    for (const float rate : {48000.0f, 44100.0f})
    {
        cases.push_back(RangeJump("closed, Range 20000 -> 20 Hz, drum", Material::Drum, rate, 20000.0f, 20.0f));
        cases.push_back(RangeJump("closed, Range 20000 -> 20 Hz, noise", Material::Noise, rate, 20000.0f, 20.0f));
        cases.push_back(RangeJump("closed, Range 20000 -> 100 Hz, noise", Material::Noise, rate, 20000.0f, 100.0f));
        cases.push_back(RangeJump("closed, Range 1000 -> 20 Hz, noise", Material::Noise, rate, 1000.0f, 20.0f));
        cases.push_back(
            RangeJump("gating, Range 20000 -> 20 Hz, noise", Material::Noise, rate, 20000.0f, 20.0f, -12.0f));
    }
    cases.push_back(RangeJump("closed, Range 20000 -> 20 Hz, noise", Material::Noise, 176400.0f, 20000.0f, 20.0f));

    for (const float rate : {48000.0f, 96000.0f})
    {
        const std::string at = " at " + std::to_string(static_cast<int>(rate)) + " Hz";
        const long switchAt = static_cast<long>(rate) / Block * Block + 1024;
        if (rate > 48000.0f)
            cases.push_back({"audition, Fundamental 500 -> 20 Hz at Q 8 while the key rings" + at,
                             Material::Drum450,
                             {Auditioned(rate, 500.0f, 8.0f), Auditioned(rate, 20.0f, 8.0f), switchAt},
                             true});
        const Param before = Auditioned(rate, 500.0f, 1.0f);
        const Param after = Auditioned(rate, 20.0f, 1.0f);
        cases.push_back(
            {"audition, Fundamental 500 -> 20 Hz at Q 1" + at, Material::Drum450, {before, after, switchAt}, true});
        for (const float fundamental : {60.0f, 20.0f})
        {
            const std::string hz = std::to_string(static_cast<int>(fundamental)) + " Hz";
            const Param saved = Auditioned(rate, fundamental, 8.0f);
            cases.push_back(
                {"a new core with audition saved on, " + hz + ", Q 8" + at, Material::Drum, {saved, saved, 0}, true});
            Param off = saved;
            off.Bandwidth = 0.0f;
            cases.push_back({"audition, Bandwidth 0 -> 8 at " + hz + at, Material::Drum, {off, saved, switchAt}, true});
        }
        Param self = Auditioned(rate, 60.0f, 8.0f);
        Param external = self;
        external.NumChannels = 1;
        cases.push_back({"audition, external key switched on: a new key filter" + at,
                         Material::Noise,
                         {self, external, switchAt, true},
                         true});
        // Heard only later: the start rang up in the key filter while nobody listened.
        Param unheard = Auditioned(rate, 20.0f, 8.0f);
        unheard.Audition = false;
        cases.push_back({"audition switched on 50 ms after a start at 20 Hz, Q 8" + at,
                         Material::Drum,
                         {unheard, Auditioned(rate, 20.0f, 8.0f), static_cast<long>(rate / 20.0f) / Block * Block},
                         true});
    }
    // A key filter made much narrower in one go, from the bottom of the Bandwidth range.
    cases.push_back({"audition, Bandwidth 0.01 -> 0.2 at 20 Hz at 192000 Hz",
                     Material::Drum,
                     {Auditioned(192000.0f, 20.0f, 0.01f), Auditioned(192000.0f, 20.0f, 0.2f), 192000 + 4096},
                     true});
    return cases;
}

TEST(GlideOvershoot, ReproducersStayWithinTheBound)
{
    for (const Case& c : Reproducers())
    {
        const float rate = c.session.before.SampleRate;
        const long samples = static_cast<long>(rate * 1.6f);
        const Channels input = MakeInput(c.material, rate, samples);
        const float peak = PeakAfterSwitch(c.session, input);
        ASSERT_TRUE(std::isfinite(peak)) << c.name;
        if (c.audition)
        {
            const float keyPeak = testsignals::PeakFrom(input);
            EXPECT_LE(peak, 2.0f * keyPeak) << c.name << ": " << peak / keyPeak << " times the key's peak";
        }
        else
        {
            Session unchangedBefore = c.session;
            unchangedBefore.after = unchangedBefore.before;
            Session unchangedAfter = c.session;
            unchangedAfter.before = unchangedAfter.after;
            const float reference =
                std::max(PeakAfterSwitch(unchangedBefore, input), PeakAfterSwitch(unchangedAfter, input));
            EXPECT_LE(peak, 1.5f * reference)
                << c.name << ": " << peak / reference << " times the peak without the change";
        }
    }
}

// Random sessions: rates, channel counts and external keys, and every few blocks a jump of one to
// three parameters to anywhere in their ranges, audition and the key filter switched on and off,
// channel counts changed. Against the input's peak: the shelf only ever cuts, so the output
// without a change stays at the input's peak.
TEST(GlideOvershoot, RandomSessionsStayWithinTheBound)
{
    const float rates[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                           88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f, 768000.0f};
    for (uint32_t session = 0; session < 120; ++session)
    {
        std::mt19937 random(session);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto randomParam = [&]
        {
            Param p;
            p.Fundamental = 20.0f + 480.0f * unit(random);
            const float bandwidth = unit(random);
            // Now and then the bottom of the Bandwidth range, or the key filter off.
            p.Bandwidth = random() % 4 == 0 ? 0.0f : random() % 4 == 0 ? 0.1f * bandwidth : 8.0f * bandwidth;
            p.Threshold = -100.0f * unit(random);
            p.Knee = 40.0f * unit(random);
            p.SoftKnee = random() % 2 == 0;
            p.ShelfFreq = 20.0f * std::pow(1000.0f, unit(random));
            p.Release = 10.0f * std::pow(500.0f, unit(random));
            p.Reduction = -50.0f * unit(random);
            p.Audition = random() % 3 == 0;
            return p;
        };

        Param p = randomParam();
        const float rate = rates[random() % (sizeof rates / sizeof rates[0])];
        p.SampleRate = rate;
        p.NumChannels = 1 + static_cast<int32_t>(random() % 2);
        const bool externalKey = random() % 2 == 0;
        const Material material = random() % 2 == 0 ? Material::Noise : Material::Drum;
        const long samples = static_cast<long>(rate * 0.3f);
        Channels audio = MakeInput(material, rate, samples);
        Channels key = MakeInput(material == Material::Noise ? Material::Drum : Material::Noise, rate, samples);
        const float inputPeak = testsignals::PeakFrom(audio);
        const float keyPeak = testsignals::PeakFrom(externalKey ? key : audio);

        AldercottUnspiller core;
        core.setSampleRate(rate);
        for (long start = 0; start < samples;)
        {
            const long n = std::min<long>(16 + static_cast<long>(random() % 2048), samples - start);
            if (random() % 4 == 0)
            {
                const Param q = randomParam();
                for (uint32_t jumps = 1 + random() % 3; jumps > 0; --jumps)
                    switch (random() % 9)
                    {
                        case 0: p.Fundamental = q.Fundamental; break;
                        case 1: p.Bandwidth = q.Bandwidth; break;
                        case 2: p.Threshold = q.Threshold; break;
                        case 3:
                            p.Knee = q.Knee;
                            p.SoftKnee = q.SoftKnee;
                            break;
                        case 4: p.ShelfFreq = q.ShelfFreq; break;
                        case 5: p.Release = q.Release; break;
                        case 6: p.Reduction = q.Reduction; break;
                        case 7: p.Audition = q.Audition; break;
                        default: p.NumChannels = 1 + static_cast<int32_t>(random() % 2); break;
                    }
            }
            core.SetParam(p);
            float* io[2] = {audio[0].data() + start, audio[1].data() + start};
            float* keys[2] = {key[0].data() + start, key[1].data() + start};
            core.Process(n, io, externalKey ? keys : nullptr);

            const float bound = p.Audition ? 2.0f * keyPeak : 1.5f * inputPeak;
            for (int32_t c = 0; c < p.NumChannels; ++c)
                for (long i = start; i < start + n; ++i)
                    ASSERT_LE(std::fabs(audio[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]), bound)
                        << "session " << session << " at " << rate << " Hz, channel " << c << ", sample " << i
                        << (p.Audition ? ", audition" : "");
            start += n;
        }
    }
}
} // namespace
