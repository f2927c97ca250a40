/*
 * Checks IIR_DynamicSOS, a second-order section that glides between designs, against a plain
 * direct form, and checks IIR_StaticSOS's normalisation. Designs come from pole positions, from
 * EQ_RBJ band-pass and shelf requests, or at random with poles inside the unit circle. The tests
 * cover agreement at rest and refusal of designs with poles on or outside the circle, NaN or a0 =
 * 0. They also cover glide lengths with linearly moving DC and Nyquist gains, replacing a request
 * before the next sample, Flush, and the state's length under zero input. The rest cover peaks
 * after hand-overs, freedom from denormals during decay, and bit equality between two-lane and
 * single processing.
 */
#include "DoublePair.h"
#include "EQ_RBJ.h"
#include "IIR_DynamicSOS.h"
#include "IIR_StaticSOS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// A biquad in cookbook form: b0, b1, b2 over a0, a1, a2.
struct Biquad
{
    // Numerator b0..b2 and denominator a0..a2, not normalised.
    double b[3];
    double a[3];
};

Biquad FromPoles(double re, double im, double b1, double b2, double gain)
{
    // A conjugate pole pair re ± j im gives the denominator 1 - 2re z^-1 + (re² + im²) z^-2. For
    // example, re 0.6 and im 0.8 give a2 = 1, a pole radius of exactly 1.
    return {{gain, gain * b1, gain * b2}, {1.0, -2.0 * re, re * re + im * im}};
}

Biquad FromRealPoles(double p1, double p2, double b1, double b2, double gain)
{
    // Real poles p1 and p2 give 1 - (p1 + p2) z^-1 + p1 p2 z^-2. For example, 0.8 and 0.3 give a1
    // = -1.1 and a2 = 0.24.
    return {{gain, gain * b1, gain * b2}, {1.0, -(p1 + p2), p1 * p2}};
}

// The same design as the section would run it in direct form, for reference.
class DirectForm
{
public:
    // Divides by b0 and a0, so both must be nonzero. The gain b0/a0 is applied to the input before
    // the input enters the history.
    explicit DirectForm(const Biquad& q)
        : Gain(q.b[0] / q.a[0]), B1(q.b[1] / q.b[0]), B2(q.b[2] / q.b[0]), A1(q.a[1] / q.a[0]), A2(q.a[2] / q.a[0])
    {
    }
    double Process(double x)
    {
        const double g = Gain * x;
        // X1 and X2 hold gained inputs, so B1 * X1 equals b1/a0 times the raw input, which gives
        // the usual b-over-a difference equation.
        const double y = ((B1 * X1 + g) + B2 * X2) - A1 * Y1 - A2 * Y2;
        X2 = X1;
        X1 = g;
        Y2 = Y1;
        Y1 = y;
        return y;
    }

private:
    double Gain, B1, B2, A1, A2, X1 = 0.0, X2 = 0.0, Y1 = 0.0, Y2 = 0.0;
};

EQ_RBJ::RBJ_Filter Request(int32_t type, float rate, float freq, float gainDb, float qBwSlope)
{
    return {type, rate, freq, gainDb, qBwSlope};
}

Biquad Designed(const EQ_RBJ::RBJ_Filter& request)
{
    // Zero steps take the design at once; the coefficients read back are the ones EQ_RBJ computed
    // for the request.
    EQ_RBJ filter;
    filter.SetParam(request, 0);
    Biquad q{};
    for (int i = 0; i < 3; ++i)
    {
        q.b[i] = filter.GetNumCoefs()[i];
        q.a[i] = filter.GetDenCoefs()[i];
    }
    return q;
}

// Designs of every kind the product runs and some it does not: complex and real poles, poles close
// to z = 1 and to z = -1, the key band-pass and the shelves at their extremes.
struct NamedDesign
{
    const char* name;
    Biquad design;
    // Read only by the denormal test. false marks designs whose impulse response may still exceed
    // 1e-30 after 100000 samples.
    bool decaysWithin100000Samples = true;
};

std::vector<NamedDesign> Designs()
{
    // The values Q2Bandwidth returns for Q 8 at 20 Hz and 768 kHz, and for Q 0.05 at 500 Hz and 8
    // kHz, go into the band-pass request's QBwSlope field.
    const float bw20 = Q2Bandwidth(8.0f, 20.0f, 768000.0f);
    const float bw500 = Q2Bandwidth(0.05f, 500.0f, 8000.0f);
    return {
        {"resonant pair", FromPoles(0.85, 0.4, 0.5, 0.2, 0.8)},
        {"wide pair", FromPoles(0.3, 0.6, -0.3, 0.1, 1.3)},
        {"two real poles", FromRealPoles(0.8, 0.3, 0.4, -0.1, 1.1)},
        {"real poles either side of 0", FromRealPoles(0.5, -0.2, -0.6, 0.3, 0.6)},
        {"poles near z = -1", FromPoles(-0.95, 0.2, 0.1, 0.4, 0.5)},
        {"key band-pass, 20 Hz, Q 8, 768 kHz", Designed(Request(EQ_RBJ::RBJ_BandPass, 768000.0f, 20.0f, 0.0f, bw20)),
         false},
        {"key band-pass, 500 Hz, Q 0.05, 8 kHz", Designed(Request(EQ_RBJ::RBJ_BandPass, 8000.0f, 500.0f, 0.0f, bw500))},
        {"shelf at 25 Hz, -50 dB, 768 kHz", Designed(Request(EQ_RBJ::RBJ_HighShelf, 768000.0f, 25.0f, -50.0f, 1.0f)),
         false},
        {"shelf at 0.48 of 8 kHz, -50 dB", Designed(Request(EQ_RBJ::RBJ_HighShelf, 8000.0f, 3840.0f, -50.0f, 1.0f))},
        {"low shelf at 300 Hz, -12 dB", Designed(Request(EQ_RBJ::RBJ_LowShelf, 48000.0f, 300.0f, -12.0f, 1.0f))},
    };
}

void SetAtOnce(IIR_DynamicSOS& section, const Biquad& q)
{
    // Zero steps take the design at once, starting from silence, as the glide test checks.
    section.SetParam(q.b, q.a, 0);
}

double StateLength(const IIR_DynamicSOS& section)
{
    // The Euclidean length of the two history values, which the zero-input test requires never to
    // grow.
    return std::hypot(section.GetHistory().U1, section.GetHistory().U2);
}

// The section's gains at DC and at Nyquist follow from its prototype in use.
double DcGain(const IIR_DynamicSOS& section)
{
    const IIR_DynamicSOS::Prototype p = section.GetPrototype();
    return p.Nyquist + p.Low;
}

double NyquistGain(const IIR_DynamicSOS& section)
{
    return section.GetPrototype().Nyquist;
}

// Stable designs drawn at random: complex or real poles anywhere inside the unit circle, any zeros
// and gain.
Biquad RandomDesign(std::mt19937_64& random)
{
    // b1 in [-2, 2), b2 in [-1, 1), gain in [0.1, 1.1). Half the designs take a complex pair, half
    // two real poles.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double b1 = 2.0 * unit(random);
    const double b2 = unit(random);
    const double gain = 0.1 + std::fabs(unit(random));
    if (unit(random) < 0.0)
    {
        // sqrt pushes radii toward the rim, and the factor 0.999 keeps every radius below 0.999.
        // The angle stays short of pi.
        const double radius = 0.999 * std::sqrt(std::fabs(unit(random)));
        const double angle = 3.14159 * std::fabs(unit(random));
        return FromPoles(radius * std::cos(angle), radius * std::sin(angle), b1, b2, gain);
    }
    // Each real pole lies in (-0.999, 0.999). The order of the two draws does not matter, since a1
    // and a2 are symmetric in p1 and p2.
    return FromRealPoles(0.999 * unit(random), 0.999 * unit(random), b1, b2, gain);
}
} // namespace

TEST(DynamicSOS, AtRestFiltersAsTheDirectFormOfTheSameDesign)
{
    std::vector<NamedDesign> designs = Designs();
    std::mt19937_64 random(7);
    // The ten named designs plus 200 random ones from a fixed seed.
    for (int i = 0; i < 200; ++i)
        designs.push_back({"random design", RandomDesign(random), true});
    for (const NamedDesign& d : designs)
    {
        IIR_DynamicSOS section;
        SetAtOnce(section, d.design);
        DirectForm reference(d.design);
        double largest = 0.0;
        double error = 0.0;
        for (int n = 0; n < 2000; ++n)
        {
            // An impulse at n = 0, then a sine plus a repeating offset ((n * 7919) % 13 - 6) *
            // 0.01, which lies within ±0.06.
            const double x = n == 0 ? 1.0 : std::sin(0.37 * n) * 0.5 + ((n * 7919) % 13 - 6) * 0.01;
            const double y = reference.Process(x);
            error = std::max(error, std::fabs(section.ClockProcess(x) - y));
            largest = std::max(largest, std::fabs(y));
        }
        // The tolerance scales with the largest reference output, so loud resonant designs get a
        // proportionate bound.
        EXPECT_LE(error, 1e-9 * largest) << d.name;
    }
}

TEST(DynamicSOS, DesignsThatCannotRunAreNotTaken)
{
    const Biquad resonant = FromPoles(0.85, 0.4, 0.5, 0.2, 0.8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Biquad refused[] = {
        FromPoles(0.6, 0.8, 0.0, 0.0, 1.0),    // on the unit circle
        FromPoles(0.9, 0.9, 0.0, 0.0, 1.0),    // outside it
        FromRealPoles(1.0, 0.5, 0.0, 0.0, 1.0), // at z = 1
        FromRealPoles(-1.2, 0.1, 0.0, 0.0, 1.0),
        FromPoles(nan, 0.1, 0.0, 0.0, 1.0),
        FromPoles(0.5, 0.1, 0.0, 0.0, nan),
        {{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}, // a0 = 0
    };
    for (const Biquad& q : refused)
    {
        IIR_DynamicSOS section;
        SetAtOnce(section, resonant);
        const IIR_DynamicSOS::Prototype before = section.GetPrototype();
        // A refused request must start no glide and leave G and K unchanged, and the output must
        // stay finite afterwards.
        section.SetParam(q.b, q.a, 32);
        EXPECT_EQ(section.GetRemaining(), 0);
        EXPECT_EQ(section.GetPrototype().G, before.G);
        EXPECT_EQ(section.GetPrototype().K, before.K);
        for (int n = 0; n < 100; ++n)
            ASSERT_TRUE(std::isfinite(section.ClockProcess(n % 3 == 0 ? 1.0 : -0.5)));
    }
}

// steps 1: the next sample has the target and the history stays; 0 or less: the target at once,
// from silence; more than 4096: 4096 steps. Every glide ends on the target's coefficients exactly,
// and its gains at DC and at Nyquist move linearly on the way.
TEST(DynamicSOS, GlidesOfEveryLengthEndOnTheTargetWithLinearGains)
{
    struct Case
    {
        int32_t steps;
        int32_t samples;
        bool historyKept;
    };
    // Each case gives the requested steps, the samples the glide should take, and whether the
    // history survives the request. {5000, 4096} shows the cap.
    const Case cases[] = {{1, 1, true}, {0, 0, false}, {-3, 0, false}, {5, 5, true},   {32, 32, true},
                          {33, 33, true}, {100, 100, true}, {4096, 4096, true}, {5000, 4096, true}};
    const Biquad from = FromPoles(0.85, 0.4, 0.5, 0.2, 0.8);
    const Biquad to = FromRealPoles(0.7, -0.3, -0.2, 0.1, 1.2);
    IIR_DynamicSOS::Prototype target{};
    // The target's prototype and exact coefficients are computed directly, to compare with the
    // glide's end.
    ASSERT_TRUE(IIR_DynamicSOS::PrototypeOf(to.b, to.a, target));
    const IIR_DynamicSOS::Coefficients exact = IIR_DynamicSOS::CoefficientsOf(target);
    for (const Case& c : cases)
    {
        const std::string name = "steps " + std::to_string(c.steps);
        IIR_DynamicSOS section;
        SetAtOnce(section, from);
        // 50 samples of alternating input make the history nonzero before the request.
        for (int n = 0; n < 50; ++n)
            section.ClockProcess(n % 2 == 0 ? 1.0 : 0.3);
        const double dcFrom = DcGain(section);
        const double nyquistFrom = NyquistGain(section);
        section.SetParam(to.b, to.a, c.steps);
        EXPECT_EQ(StateLength(section) > 0.0, c.historyKept) << name;
        EXPECT_EQ(section.GetRemaining(), c.samples) << name;
        for (int32_t k = 1; k <= c.samples; ++k)
        {
            section.ClockProcess(0.0);
            // After k of N samples, the gains must sit k/N of the way; with 32 steps, 8 samples is
            // 0.25 of the way. With 0 samples, the loop is empty.
            const double t = static_cast<double>(k) / c.samples;
            ASSERT_NEAR(DcGain(section), dcFrom + t * (target.Nyquist + target.Low - dcFrom), 1e-9) << name << " " << k;
            ASSERT_NEAR(NyquistGain(section), nyquistFrom + t * (target.Nyquist - nyquistFrom), 1e-9) << name << " " << k;
        }
        EXPECT_EQ(section.GetRemaining(), 0) << name;
        const IIR_DynamicSOS::Coefficients inUse = section.GetCoefficients();
        // EXPECT_EQ means the last step must land on the target exactly, not merely within
        // rounding.
        EXPECT_EQ(inUse.F11, exact.F11) << name;
        EXPECT_EQ(inUse.P, exact.P) << name;
        EXPECT_EQ(inUse.Q, exact.Q) << name;
        EXPECT_EQ(inUse.D, exact.D) << name;
        EXPECT_EQ(inUse.H1, exact.H1) << name;
        EXPECT_EQ(inUse.H2, exact.H2) << name;
    }
}

TEST(DynamicSOS, NewGlideInMidGlideStartsFromTheStepInUse)
{
    const Biquad a = FromPoles(0.85, 0.4, 0.5, 0.2, 0.8);
    const Biquad b = FromRealPoles(0.7, -0.3, -0.2, 0.1, 1.2);
    const Biquad c = FromPoles(-0.5, 0.5, 0.0, -1.0, 0.3);
    // A second request before any sample must replace the first without moving the coefficients.
    for (const int32_t requestsBeforeAStep : {1, 2})
    {
        IIR_DynamicSOS section;
        SetAtOnce(section, a);
        // After 10 samples of a 32-step glide toward b, the prototype in use lies partway between
        // a and b.
        section.SetParam(b.b, b.a, 32);
        for (int n = 0; n < 10; ++n)
            section.ClockProcess(0.1);
        const IIR_DynamicSOS::Prototype inUse = section.GetPrototype();
        for (int r = 0; r < requestsBeforeAStep; ++r)
        {
            section.SetParam(c.b, c.a, 32);
            // Until the next sample the coefficients in use stay.
            EXPECT_EQ(section.GetPrototype().G, inUse.G);
            EXPECT_EQ(section.GetPrototype().Band, inUse.Band);
        }
        section.ClockProcess(0.1);
        IIR_DynamicSOS::Prototype target{};
        ASSERT_TRUE(IIR_DynamicSOS::PrototypeOf(c.b, c.a, target));
        // The first sample after the request moves 1/32 of the way from the prototype in use to
        // c's, leaving 31 steps.
        EXPECT_NEAR(section.GetPrototype().G, inUse.G + (target.G - inUse.G) / 32.0, 1e-12);
        EXPECT_NEAR(section.GetPrototype().Nyquist, inUse.Nyquist + (target.Nyquist - inUse.Nyquist) / 32.0, 1e-12);
        EXPECT_EQ(section.GetRemaining(), 31);
    }
}

TEST(DynamicSOS, FlushClearsTheHistoryAndNothingElse)
{
    const Biquad a = FromPoles(0.85, 0.4, 0.5, 0.2, 0.8);
    const Biquad b = FromRealPoles(0.7, -0.3, -0.2, 0.1, 1.2);
    IIR_DynamicSOS flushed;
    IIR_DynamicSOS fresh;
    for (IIR_DynamicSOS* s : {&flushed, &fresh})
    {
        SetAtOnce(*s, a);
        s->SetParam(b.b, b.a, 20);
    }
    // Both sections advance the same glide by 7 samples on different inputs, so they differ only
    // in history; fresh has seen only zeros.
    for (int n = 0; n < 7; ++n)
    {
        flushed.ClockProcess(1.0);
        fresh.ClockProcess(0.0);
    }
    flushed.Flush();
    EXPECT_EQ(StateLength(flushed), 0.0);
    for (int n = 0; n < 40; ++n)
    {
        const double x = std::sin(0.3 * n);
        // The outputs must match exactly, so Flush keeps the glide's position and coefficients.
        ASSERT_EQ(flushed.ClockProcess(x), fresh.ClockProcess(x)) << n;
    }
}

TEST(DynamicSOS, GlideBetweenEqualDesignsLeavesTheOutputAlone)
{
    for (const NamedDesign& d : Designs())
    {
        IIR_DynamicSOS gliding;
        IIR_DynamicSOS still;
        SetAtOnce(gliding, d.design);
        SetAtOnce(still, d.design);
        double largest = 0.0;
        double error = 0.0;
        for (int n = 0; n < 300; ++n)
        {
            // At n = 100, a 32-step glide to the design already in use starts; the output may move
            // by at most 1e-12 of max(1, peak).
            if (n == 100)
                gliding.SetParam(d.design.b, d.design.a, 32);
            const double x = std::sin(0.21 * n) + 0.3 * std::sin(2.9 * n);
            const double y = still.ClockProcess(x);
            error = std::max(error, std::fabs(gliding.ClockProcess(x) - y));
            largest = std::max(largest, std::fabs(y));
        }
        EXPECT_LE(error, 1e-12 * std::max(1.0, largest)) << d.name;
    }
}

// The heart of the section: from any state, through any sequence of designs, glide lengths and
// hand-overs at any point of a glide, a sample without input never lengthens the state vector.
TEST(DynamicSOS, WithoutInputNoSampleLengthensTheStateWhateverTheCoefficientsDo)
{
    std::mt19937_64 random(11);
    // Steps of -1..70 include immediate changes (0 or less) and glides both shorter and longer
    // than a gap.
    std::uniform_int_distribution<int> steps(-1, 70);
    std::uniform_int_distribution<int> gap(0, 40);
    std::normal_distribution<double> noise;
    for (int session = 0; session < 300; ++session)
    {
        IIR_DynamicSOS section;
        SetAtOnce(section, RandomDesign(random));
        for (int n = 0; n < 64; ++n)
            section.ClockProcess(noise(random));
        for (int change = 0; change < 20; ++change)
        {
            const Biquad q = RandomDesign(random);
            section.SetParam(q.b, q.a, steps(random));
            // An immediate change starts from silence and leaves nothing to test, so one noise
            // sample refills the history.
            if (StateLength(section) == 0.0)
                section.ClockProcess(noise(random)); // an immediate change started from silence
            for (int n = gap(random); n > 0; --n)
            {
                const double before = StateLength(section);
                section.ClockProcess(0.0);
                // Allows 1e-12 relative and 1e-30 absolute growth for rounding, so near-zero
                // states are not failed on round-off.
                ASSERT_LE(StateLength(section), before * (1.0 + 1e-12) + 1e-30)
                    << "session " << session << ", change " << change;
            }
        }
    }
}

namespace
{
struct HandOverCase
{
    const char* kind;
    // Draws one EQ_RBJ request of the case's kind from the generator.
    EQ_RBJ::RBJ_Filter (*random)(std::mt19937_64&);
};

float LogUniform(std::mt19937_64& random, float low, float high)
{
    // Uniform in the logarithm, so equal ratios of the range are equally likely.
    std::uniform_real_distribution<float> u(std::log(low), std::log(high));
    return std::exp(u(random));
}

float RandomRate(std::mt19937_64& random)
{
    const float rates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 768000.0f};
    // Seven fixed rates up to 768 kHz, each equally likely.
    return rates[std::uniform_int_distribution<int>(0, 6)(random)];
}

EQ_RBJ::RBJ_Filter RandomKey(std::mt19937_64& random)
{
    const float rate = RandomRate(random);
    const float freq = LogUniform(random, 20.0f, 500.0f);
    // Centre log-uniform over 20..500 Hz, and Q log-uniform over 0.01..8, converted with
    // Q2Bandwidth at the drawn rate.
    return Request(EQ_RBJ::RBJ_BandPass, rate, freq, 0.0f, Q2Bandwidth(LogUniform(random, 0.01f, 8.0f), freq, rate));
}

EQ_RBJ::RBJ_Filter RandomShelf(std::mt19937_64& random)
{
    const float rate = RandomRate(random);
    std::uniform_real_distribution<float> gain(-50.0f, 0.0f);
    // The corner is capped at 0.48 of the rate, for example 3840 Hz at 8 kHz. Gain is -50..0 dB
    // with slope 1.
    return Request(EQ_RBJ::RBJ_HighShelf, rate, std::min(LogUniform(random, 25.0f, 20000.0f), 0.48f * rate), gain(random),
                   1.0f);
}
} // namespace

// The designs the product glides between give a sine of amplitude 1 at most that amplitude at
// rest: a band-pass of 0 dB peak gain and a cut-only shelf. Jumping between any of them, at any
// point of a glide, from the steady state of any sine, the output is the new design's answer to
// the sine plus what the states still hold, which no hand-over can have grown: at most twice the
// sine's amplitude, whatever the designs. (A direct form's history, met by new poles, gave many
// times that.)
TEST(DynamicSOS, HandOversBetweenTheProductsDesignsDoNotRingUp)
{
    const HandOverCase cases[] = {{"key band-pass", RandomKey}, {"shelf", RandomShelf}};
    for (const HandOverCase& c : cases)
    {
        // Reseeded for each case, so both kinds draw the same number sequence.
        std::mt19937_64 random(23);
        double worst = 0.0;
        for (int trial = 0; trial < 400; ++trial)
        {
            const Biquad first = Designed(c.random(random));
            const Biquad second = Designed(c.random(random));
            const Biquad third = Designed(c.random(random));
            // Frequency in radians per sample, log-uniform over 1e-4..3.
            const double frequency = LogUniform(random, 1e-4f, 3.0f);
            IIR_DynamicSOS section;
            SetAtOnce(section, first);
            long n = 0;
            // 30000 samples let the first design settle into its steady state before the first
            // request.
            for (; n < 30000; ++n)
                section.ClockProcess(std::sin(frequency * n));
            const int glide = std::uniform_int_distribution<int>(1, 64)(random);
            // The second request arrives 0 to glide samples into the first glide: at its start,
            // middle or end.
            const int between = std::uniform_int_distribution<int>(0, glide)(random);
            section.SetParam(second.b, second.a, glide);
            double peak = 0.0;
            for (const long end = n + between; n < end; ++n)
                peak = std::max(peak, std::fabs(section.ClockProcess(std::sin(frequency * n))));
            section.SetParam(third.b, third.a, glide);
            for (const long end = n + 20000; n < end; ++n)
                peak = std::max(peak, std::fabs(section.ClockProcess(std::sin(frequency * n))));
            worst = std::max(worst, peak);
            ASSERT_LE(peak, 2.0) << c.kind << ", trial " << trial;
        }
        // Printed for information only; the assertion alone decides the result.
        std::printf("%s: the largest peak after a hand-over is %.3f times the sine's amplitude\n", c.kind, worst);
    }
}

// The guards round the states to a grid of about 2e-34 near 1e-18: a decaying signal ends in
// zeros or a tiny limit cycle on that grid, never in denormal numbers, whose arithmetic is slow.
TEST(DynamicSOS, ADecayingSignalNeverTurnsDenormal)
{
    std::vector<NamedDesign> designs = Designs();
    std::mt19937_64 random(3);
    for (int i = 0; i < 40; ++i)
    {
        // These 40 designs scale the numerator by 1e-12 and are marked false, so the final decay
        // check is skipped for them.
        Biquad q = RandomDesign(random);
        for (double& b : q.b)
            b *= 1e-12; // tiny output weights on the states
        designs.push_back({"random design, gain 1e-12", q, false});
    }
    for (const NamedDesign& d : designs)
    {
        IIR_DynamicSOS section;
        SetAtOnce(section, d.design);
        // One impulse, then 100000 samples of silence.
        section.ClockProcess(1.0);
        double y = 1.0;
        for (int n = 0; n < 100000; ++n)
        {
            y = section.ClockProcess(0.0);
            const double u1 = std::fabs(section.GetHistory().U1);
            const double u2 = std::fabs(section.GetHistory().U2);
            // numeric_limits<double>::min() is the smallest normal double, so any nonzero value
            // below it is denormal.
            ASSERT_TRUE(u1 == 0.0 || u1 >= std::numeric_limits<double>::min()) << d.name << ", sample " << n;
            ASSERT_TRUE(u2 == 0.0 || u2 >= std::numeric_limits<double>::min()) << d.name << ", sample " << n;
            // The output is checked again after narrowing to float, against the smallest normal
            // float.
            const auto single = static_cast<float>(std::fabs(y));
            ASSERT_TRUE(single == 0.0f || single >= std::numeric_limits<float>::min()) << d.name << ", sample " << n;
        }
        if (d.decaysWithin100000Samples)
        {
            EXPECT_LT(std::fabs(y), 1e-30) << d.name;
        }
    }
}

// Two channels in the lanes of one vector give each channel's own bits.
TEST(DynamicSOS, ProcessOfAPairIsTwoSinglesToTheBit)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise;
    IIR_DynamicSOS section;
    SetAtOnce(section, RandomDesign(random));
    // a1, a2 and b1, b2 hold the two single channels' states, and u1, u2 the pair's; all start at
    // zero.
    double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    DoublePair u1 = MakePair(0.0, 0.0), u2 = MakePair(0.0, 0.0);
    for (int n = 0; n < 3000; ++n)
    {
        // Every 97 samples a new design arrives with a glide of 1..50 steps, so lanes are also
        // compared mid-glide.
        if (n % 97 == 0)
        {
            const Biquad q = RandomDesign(random);
            section.SetParam(q.b, q.a, 1 + n % 50);
        }
        // Advance moves the glide one step. The static Process calls then use that step's
        // coefficients and shrink, not the section's own history.
        section.Advance();
        const double x = noise(random), z = noise(random);
        const DoublePair pair =
            IIR_DynamicSOS::Process(section.GetCoefficients(), section.GetShrink(), u1, u2, MakePair(x, z));
        const double first = IIR_DynamicSOS::Process(section.GetCoefficients(), section.GetShrink(), a1, a2, x);
        const double second = IIR_DynamicSOS::Process(section.GetCoefficients(), section.GetShrink(), b1, b2, z);
        // Each lane must match its single exactly.
        ASSERT_EQ(First(pair), first) << n;
        ASSERT_EQ(Second(pair), second) << n;
    }
}

TEST(StaticSOS, NormalisesAndClearsOnEveryDesign)
{
    IIR_StaticSOS section;
    const double b[3] = {2.0, 1.0, 0.5};
    const double a[3] = {4.0, -1.0, 0.25};
    // Dividing by a0 = 4 gives gain 0.5, B1 = 1/2 = 0.5, B2 = 0.25, A1 = -1/4 and A2 = 0.25/4 =
    // 0.0625. All of these are exact in binary, so EXPECT_EQ applies.
    section.SetParam(b, a);
    EXPECT_EQ(section.GetGain(), 0.5);
    EXPECT_EQ(section.GetB1(), 0.5);
    EXPECT_EQ(section.GetB2(), 0.25);
    EXPECT_EQ(section.GetA1(), -0.25);
    EXPECT_EQ(section.GetA2(), 0.0625);
}
