#include "IIR_DynamicSOS.h"
#include "IIR_StaticSOS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Coefficients = IIR_DynamicSOS::Coefficients;

double DcGain(const Coefficients& k)
{
    return k.Gain * (1.0 + k.B1 + k.B2) / (1.0 + k.A1 + k.A2);
}

double NyquistGain(const Coefficients& k)
{
    return k.Gain * (1.0 - k.B1 + k.B2) / (1.0 - k.A1 + k.A2);
}

double Discriminant(const Coefficients& k)
{
    return k.A1 * k.A1 - 4.0 * k.A2;
}

// The two poles, the first being the upper one of a complex pair or the larger real one.
std::pair<std::complex<double>, std::complex<double>> Poles(const Coefficients& k)
{
    const double d = Discriminant(k);
    if (d < 0.0)
        return {{-k.A1 / 2.0, std::sqrt(-d) / 2.0}, {-k.A1 / 2.0, -std::sqrt(-d) / 2.0}};
    return {(-k.A1 + std::sqrt(d)) / 2.0, (-k.A1 - std::sqrt(d)) / 2.0};
}

// A coefficient set from its poles and zeros as a designer would write it.
Coefficients FromComplexPoles(double radius, double angle, double b1, double b2, double gain)
{
    return {b1, b2, -2.0 * radius * std::cos(angle), radius * radius, gain};
}

Coefficients FromRealPoles(double p1, double p2, double b1, double b2, double gain)
{
    return {b1, b2, -(p1 + p2), p1 * p2, gain};
}

void SetImmediately(IIR_DynamicSOS& section, const Coefficients& k)
{
    section.SetParam({k.B1, k.B2}, {k.A1, k.A2}, k.Gain, 0);
}

void Glide(IIR_DynamicSOS& section, const Coefficients& k, int32_t steps)
{
    section.SetParam({k.B1, k.B2}, {k.A1, k.A2}, k.Gain, steps);
}

void ExpectSame(const Coefficients& a, const Coefficients& b, const std::string& what)
{
    EXPECT_EQ(a.B1, b.B1) << what;
    EXPECT_EQ(a.B2, b.B2) << what;
    EXPECT_EQ(a.A1, b.A1) << what;
    EXPECT_EQ(a.A2, b.A2) << what;
    EXPECT_EQ(a.Gain, b.Gain) << what;
}

const Coefficients ResonantPair = FromComplexPoles(0.9, 0.3, 0.5, 0.2, 0.8);
const Coefficients WidePair = FromComplexPoles(0.7, 1.0, -0.3, 0.1, 1.3);
const Coefficients TwoRealPoles = FromRealPoles(0.8, 0.3, 0.4, -0.1, 1.1);
const Coefficients OtherRealPoles = FromRealPoles(0.5, -0.2, -0.6, 0.3, 0.6);

enum class Kind
{
    Real,
    Complex
};

Kind KindOf(const Coefficients& k)
{
    return Discriminant(k) < 0.0 ? Kind::Complex : Kind::Real;
}

// Largest distance a pole may move in one step: the straight paths of the glide, split at the
// double pole when the kind of the pair changes.
double LargestPoleStep(const Coefficients& from, const Coefficients& to, int32_t n)
{
    const auto [o1, o2] = Poles(from);
    const auto [n1, n2] = Poles(to);
    if (KindOf(from) == KindOf(to))
        return std::max(std::abs(n1 - o1), std::abs(n2 - o2)) / n;
    const int32_t h = n / 2;
    const std::complex<double> mid = KindOf(from) == Kind::Real ? -from.A1 / 2.0 : -to.A1 / 2.0;
    const double first = std::max(std::abs(mid - o1), std::abs(mid - o2)) / h;
    const double second = std::max(std::abs(n1 - mid), std::abs(n2 - mid)) / (n - h);
    return std::max(first, second);
}

struct GlideCase
{
    const char* name;
    Coefficients from;
    Coefficients to;
    int32_t steps;
    int32_t expectedSteps;
};

class DynamicSOSGlide : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(DynamicSOSGlide, MovesGainsLinearlyWithoutJumpsAndEndsOnTheExactTarget)
{
    const GlideCase& c = GetParam();
    IIR_DynamicSOS section;
    SetImmediately(section, c.from);
    Glide(section, c.to, c.steps);

    const int32_t n = c.expectedSteps;
    const int32_t h = n / 2;
    EXPECT_EQ(section.GetSteps(), n);
    EXPECT_EQ(section.GetIndex(), n - 1);

    const double dcFrom = DcGain(c.from), dcTo = DcGain(c.to);
    const double nyFrom = NyquistGain(c.from), nyTo = NyquistGain(c.to);
    const double maxPoleStep = LargestPoleStep(c.from, c.to, n);
    const bool kindChanges = KindOf(c.from) != KindOf(c.to);
    Coefficients previous = c.from;
    for (int32_t k = 1; k <= n; ++k)
    {
        section.ClockProcess(0.0);
        const Coefficients now = section.GetCoefficients();
        const std::string at = std::string(c.name) + ", step " + std::to_string(k);

        EXPECT_NEAR(now.Gain, c.from.Gain + k * (c.to.Gain - c.from.Gain) / n, 1e-12) << at;
        EXPECT_NEAR(DcGain(now), dcFrom + k * (dcTo - dcFrom) / n, 1e-9 * std::fabs(dcTo) + 1e-9) << at;
        EXPECT_NEAR(NyquistGain(now), nyFrom + k * (nyTo - nyFrom) / n, 1e-9 * std::fabs(nyTo) + 1e-9) << at;

        if (n > 1)
        {
            const auto [p1, p2] = Poles(now);
            const auto [q1, q2] = Poles(previous);
            EXPECT_LE(std::max(std::abs(p1 - q1), std::abs(p2 - q2)), maxPoleStep * (1.0 + 1e-6) + 1e-7) << at;
        }
        if (kindChanges && k < n)
        {
            // The first H steps belong to the old kind's half, the rest to the new kind's; the
            // step at H is the double pole on the real axis where both halves meet.
            const Kind halfKind = k <= h ? KindOf(c.from) : KindOf(c.to);
            if (k == h)
            {
                const double mid = KindOf(c.from) == Kind::Real ? -c.from.A1 / 2.0 : -c.to.A1 / 2.0;
                const auto [d1, d2] = Poles(now);
                EXPECT_NEAR(std::abs(d1 - mid), 0.0, 1e-6) << at;
                EXPECT_NEAR(std::abs(d2 - mid), 0.0, 1e-6) << at;
            }
            else
            {
                EXPECT_EQ(KindOf(now), halfKind) << at;
            }
        }
        previous = now;
    }

    ExpectSame(section.GetCoefficients(), c.to, std::string(c.name) + ": last step");
    EXPECT_EQ(section.GetIndex(), -1);
    section.ClockProcess(0.0);
    ExpectSame(section.GetCoefficients(), c.to, std::string(c.name) + ": after the glide");
}

INSTANTIATE_TEST_SUITE_P(
    PoleKinds, DynamicSOSGlide,
    ::testing::Values(GlideCase{"complex to complex", ResonantPair, WidePair, 32, 32},
                      GlideCase{"real to real", TwoRealPoles, OtherRealPoles, 32, 32},
                      GlideCase{"real to complex", TwoRealPoles, ResonantPair, 32, 32},
                      GlideCase{"complex to real", ResonantPair, OtherRealPoles, 32, 32},
                      GlideCase{"real to complex, odd", OtherRealPoles, WidePair, 5, 5},
                      GlideCase{"complex to real, odd", WidePair, TwoRealPoles, 5, 5},
                      GlideCase{"complex to real, odd and long", ResonantPair, TwoRealPoles, 33, 33},
                      GlideCase{"real to complex, one step", TwoRealPoles, ResonantPair, 1, 1},
                      GlideCase{"complex to real, one step", ResonantPair, TwoRealPoles, 1, 1},
                      GlideCase{"longest glide", ResonantPair, TwoRealPoles, 4096, 4096},
                      GlideCase{"longer than the tables", TwoRealPoles, WidePair, 5000, 4096}),
    [](const ::testing::TestParamInfo<GlideCase>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// Feeds a few samples so the section has a history to keep or lose.
void Excite(IIR_DynamicSOS& section)
{
    for (double x : {1.0, -0.5, 0.25, 0.8})
        section.ClockProcess(x);
}

TEST(DynamicSOS, OneStepKeepsTheHistoryAndAnImmediateChangeClearsIt)
{
    struct Case
    {
        int32_t steps;
        bool historyKept;
    };
    for (const Case c : {Case{1, true}, Case{0, false}, Case{-3, false}})
    {
        IIR_DynamicSOS section;
        SetImmediately(section, ResonantPair);
        Excite(section);
        Glide(section, TwoRealPoles, c.steps);
        const double out = section.ClockProcess(0.0);
        ExpectSame(section.GetCoefficients(), TwoRealPoles, "steps " + std::to_string(c.steps));
        EXPECT_EQ(out != 0.0, c.historyKept) << "steps " << c.steps;
        EXPECT_EQ(section.GetIndex(), -1);
    }
}

TEST(DynamicSOS, NewGlideInMidGlideStartsFromTheStepInUse)
{
    IIR_DynamicSOS section;
    SetImmediately(section, ResonantPair);
    Glide(section, TwoRealPoles, 32);
    for (int i = 0; i < 10; ++i)
        section.ClockProcess(0.0);
    const Coefficients inUse = section.GetCoefficients();

    Glide(section, WidePair, 8);
    section.ClockProcess(0.0);
    const Coefficients first = section.GetCoefficients();
    EXPECT_NEAR(first.Gain, inUse.Gain + (WidePair.Gain - inUse.Gain) / 8, 1e-12);
    EXPECT_NEAR(DcGain(first), DcGain(inUse) + (DcGain(WidePair) - DcGain(inUse)) / 8, 1e-9);
    EXPECT_NEAR(NyquistGain(first), NyquistGain(inUse) + (NyquistGain(WidePair) - NyquistGain(inUse)) / 8, 1e-9);
    for (int i = 1; i < 8; ++i)
        section.ClockProcess(0.0);
    ExpectSame(section.GetCoefficients(), WidePair, "end of the second glide");
}

TEST(DynamicSOS, FlushInMidGlideClearsTheHistoryOnly)
{
    IIR_DynamicSOS section;
    SetImmediately(section, ResonantPair);
    Excite(section);
    Glide(section, WidePair, 16);
    section.ClockProcess(0.3);
    section.Flush();
    EXPECT_EQ(section.GetIndex(), 14);
    EXPECT_EQ(section.ClockProcess(0.0), 0.0);
    for (int i = 0; i < 14; ++i)
        section.ClockProcess(0.0);
    ExpectSame(section.GetCoefficients(), WidePair, "after the flushed glide");
}

TEST(DynamicSOS, GlideBetweenEqualSetsLeavesTheOutputAlone)
{
    IIR_DynamicSOS steady, gliding;
    SetImmediately(steady, ResonantPair);
    SetImmediately(gliding, ResonantPair);
    for (int i = 0; i < 200; ++i)
    {
        if (i == 50)
            Glide(gliding, ResonantPair, 32);
        const double x = std::sin(0.37 * i) + 0.3 * std::cos(2.1 * i);
        ASSERT_NEAR(gliding.ClockProcess(x), steady.ClockProcess(x), 1e-12) << i;
    }
}

TEST(DynamicSOS, FirstGlideStartsFromPassThrough)
{
    IIR_DynamicSOS section;
    EXPECT_EQ(section.ClockProcess(0.7), 0.7);
    Glide(section, ResonantPair, 4);
    section.ClockProcess(0.0);
    const Coefficients first = section.GetCoefficients();
    // Two real poles at 0 (a double pole) on their way to the complex target: still at 0 in the
    // first half, with DC and Nyquist gains a quarter of the way from 1.
    EXPECT_EQ(first.A1, 0.0);
    EXPECT_EQ(first.A2, 0.0);
    EXPECT_NEAR(DcGain(first), 1.0 + (DcGain(ResonantPair) - 1.0) / 4, 1e-12);
    EXPECT_NEAR(NyquistGain(first), 1.0 + (NyquistGain(ResonantPair) - 1.0) / 4, 1e-12);
}

TEST(DynamicSOS, ZeroDiscriminantTakesTheRealPath)
{
    const Coefficients doublePole = FromRealPoles(0.5, 0.5, 0.0, 0.0, 1.0);
    ASSERT_EQ(Discriminant(doublePole), 0.0);
    IIR_DynamicSOS section;
    SetImmediately(section, doublePole);
    Glide(section, TwoRealPoles, 4);
    section.ClockProcess(0.0);
    const auto [p1, p2] = Poles(section.GetCoefficients());
    // Straight lines from 0.5 to 0.8 and to 0.3, not a detour through the new midpoint.
    EXPECT_NEAR(p1.real(), 0.575, 1e-12);
    EXPECT_NEAR(p2.real(), 0.45, 1e-12);
}

TEST(DynamicSOS, DecayingOutputNeverTurnsDenormal)
{
    IIR_DynamicSOS section;
    SetImmediately(section, FromComplexPoles(0.95, 0.2, 0.0, 0.0, 1.0));
    section.ClockProcess(1.0);
    double last = 1.0;
    for (int i = 0; i < 100000; ++i)
    {
        last = section.ClockProcess(0.0);
        ASSERT_TRUE(last == 0.0 || std::fpclassify(last) == FP_NORMAL) << i << ": " << last;
    }
    // The guard's grid near 1e-18 leaves at most a tiny limit cycle of normal numbers.
    EXPECT_LT(std::fabs(last), 1e-30);
}

// A history that leaves float range while still finite in double counts as not finite: it would
// come out as an infinite float sample.
TEST(DynamicSOS, HistoryBeyondFloatRangeIsNotFinite)
{
    auto section = std::make_unique<IIR_DynamicSOS>();
    SetImmediately(*section, FromRealPoles(1.1, 1.1, 0.0, 0.0, 1.0));
    double y = section->ClockProcess(1.0);
    while (std::fabs(y) <= static_cast<double>(FLT_MAX))
    {
        EXPECT_TRUE(section->IsFinite());
        y = section->ClockProcess(0.0);
    }
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_FALSE(section->IsFinite());
}

TEST(StaticSOS, NormalisesAndClearsOnEveryDesign)
{
    IIR_StaticSOS section;
    EXPECT_EQ(section.GetGain(), 1.0);
    section.SetParam({2.0, 1.0, 0.5}, {4.0, -2.0, 1.0});
    EXPECT_EQ(section.GetGain(), 0.5);
    EXPECT_EQ(section.GetB1(), 0.5);
    EXPECT_EQ(section.GetB2(), 0.25);
    EXPECT_EQ(section.GetA1(), -0.5);
    EXPECT_EQ(section.GetA2(), 0.25);
}
} // namespace
