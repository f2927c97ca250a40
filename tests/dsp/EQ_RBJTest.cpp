/*
 * Checks EQ_RBJ's designs and the gliding section behind them. A request built by Request goes to
 * SetParam with a glide of 32 samples. Each ClockProcess_Dynamic call then moves the dynamic
 * section one step towards the latest design, as GetRemaining shows. The latest design itself is
 * read from GetNumCoefs and GetDenCoefs, and Magnitude evaluates its response without running
 * audio. Further cases cover when a request is designed again, NaN requests, the normalised static
 * section, Flush, ASinH and Q2Bandwidth.
 */
#include "EQ_RBJ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double TwoPi = 6.283185307179586;

// Magnitude of the latest design at a frequency, from the cookbook coefficients.
double Magnitude(const EQ_RBJ& filter, double freq, double sampleRate)
{
    // z1 stands for z^-1 on the unit circle. At 0 Hz it is 1, so the quotient becomes sum(b) /
    // sum(a). At 24000 Hz of a 48000 Hz rate it is -1, giving (b0 - b1 + b2) / (a0 - a1 + a2).
    const std::complex<double> z1 = std::polar(1.0, -TwoPi * freq / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const auto& b = filter.GetNumCoefs();
    const auto& a = filter.GetDenCoefs();
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

double Db(double gain)
{
    // Db(sqrt(0.5)) is about -3.0103 dB. A gain of exactly 0 would give minus infinity, which is
    // why the notch is checked on its plain magnitude.
    return 20.0 * std::log10(gain);
}

// The brace list follows RBJ_Filter's member order: design, sample rate, frequency, gain, then the
// Q, bandwidth or slope value. The defaults are 0 dB, 1 and 48000 Hz.
EQ_RBJ::RBJ_Filter Request(int32_t type, float freq, float gainDb = 0.0f, float qBwSlope = 1.0f,
                           float sampleRate = 48000.0f)
{
    return {type, sampleRate, freq, gainDb, qBwSlope};
}

TEST(EQ_RBJ, DesignsMeetTheirDefiningGains)
{
    struct Case
    {
        EQ_RBJ::RBJ_Filter request;
        double probeHz;
        double expectedDb;
    };
    const double nyquist = 24000.0;
    // Each row probes a point whose gain the design fixes. Pass bands sit at 0 dB and cutoffs at
    // -3.01 dB. The band-pass centre is 0 dB for bandwidths 0.2 to 3, and the all-pass is flat
    // either side of 3000 Hz. The high shelf has its full gain at the far end, 0 dB at the other
    // and half the decibels (-10 of -20) at 5000 Hz.
    const Case cases[] = {
        {Request(EQ_RBJ::RBJ_HighPass, 1000.0f), nyquist, 0.0},
        {Request(EQ_RBJ::RBJ_HighPass, 1000.0f), 1000.0, Db(std::sqrt(0.5))},
        {Request(EQ_RBJ::RBJ_LowPass, 1000.0f), 0.0, 0.0},
        {Request(EQ_RBJ::RBJ_LowPass, 1000.0f), 1000.0, Db(std::sqrt(0.5))},
        {Request(EQ_RBJ::RBJ_BandPass, 100.0f, 0.0f, 1.0f), 100.0, 0.0},
        {Request(EQ_RBJ::RBJ_BandPass, 500.0f, 0.0f, 0.2f), 500.0, 0.0},
        {Request(EQ_RBJ::RBJ_BandPass, 20.0f, 0.0f, 3.0f), 20.0, 0.0},
        {Request(EQ_RBJ::RBJ_AllPass, 3000.0f, 0.0f, 1.0f), 700.0, 0.0},
        {Request(EQ_RBJ::RBJ_AllPass, 3000.0f, 0.0f, 1.0f), 9000.0, 0.0},
        {Request(EQ_RBJ::RBJ_HighShelf, 5000.0f, -20.0f), nyquist, -20.0},
        {Request(EQ_RBJ::RBJ_HighShelf, 5000.0f, -20.0f), 0.0, 0.0},
        {Request(EQ_RBJ::RBJ_HighShelf, 5000.0f, -20.0f), 5000.0, -10.0},
        {Request(EQ_RBJ::RBJ_LowShelf, 200.0f, -30.0f), 0.0, -30.0},
        {Request(EQ_RBJ::RBJ_LowShelf, 200.0f, -30.0f), nyquist, 0.0},
        {Request(EQ_RBJ::RBJ_Peaking, 1000.0f, 6.0f, 2.0f), 1000.0, 6.0},
    };
    for (const Case& c : cases)
    {
        EQ_RBJ filter;
        // No samples are clocked, because Magnitude reads the latest design rather than the
        // gliding section.
        filter.SetParam(c.request, 32);
        EXPECT_NEAR(Db(Magnitude(filter, c.probeHz, c.request.SampleRate)), c.expectedDb, 1e-6)
            << "design " << c.request.Type << " at " << c.probeHz << " Hz";
    }

    EQ_RBJ notch;
    notch.SetParam(Request(EQ_RBJ::RBJ_Notch, 2000.0f), 32);
    // The notch must be nearly silent at 2000 Hz, so it is checked on its magnitude rather than in
    // decibels.
    EXPECT_LT(Magnitude(notch, 2000.0, 48000.0), 1e-9);
}

TEST(EQ_RBJ, BandwidthDesignsUseHalfTheCookbookAlpha)
{
    const float bandwidth = Q2Bandwidth(1.0f, 100.0f, 48000.0f);
    EXPECT_NEAR(bandwidth, 1.38844f, 1e-5f);

    EQ_RBJ filter;
    filter.SetParam(Request(EQ_RBJ::RBJ_BandPass, 100.0f, 0.0f, bandwidth), 32);
    // b0 of the constant-peak band-pass is alpha: sin(w0) / 4, the cookbook's band-pass of Q 2.
    const double alpha = filter.GetNumCoefs()[0];
    // With w0 = 2π·100/48000 ≈ 0.0130900, the expected b0 is about 0.0032724, checked to a
    // relative 1e-6.
    const double expected = std::sin(TwoPi * 100.0 / 48000.0) / 4.0;
    EXPECT_NEAR(alpha, expected, expected * 1e-6);
}

TEST(EQ_RBJ, ZeroGainShelvesAndPeakingPassTheSignal)
{
    // At 0 dB these three designs must give numerator and denominator equal bit for bit, so the
    // section is an identity.
    for (int32_t type : {EQ_RBJ::RBJ_HighShelf, EQ_RBJ::RBJ_LowShelf, EQ_RBJ::RBJ_Peaking})
    {
        EQ_RBJ filter;
        filter.SetParam(Request(type, 3000.0f, 0.0f, 1.0f), 32);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(filter.GetNumCoefs()[i], filter.GetDenCoefs()[i]) << "design " << type << ", coefficient " << i;

        // 32 calls finish the 32-sample glide, so the sine that follows meets the settled design
        // and must come out unchanged within 1e-6.
        for (int i = 0; i < 32; ++i)
            filter.ClockProcess_Dynamic(0.0f);
        for (int i = 0; i < 200; ++i)
        {
            const float x = std::sin(0.1f * static_cast<float>(i));
            ASSERT_NEAR(filter.ClockProcess_Dynamic(x), x, 1e-6f) << "design " << type << ", sample " << i;
        }
    }
}

TEST(EQ_RBJ, EqualRequestLetsTheGlideRunOnAndAnyChangedFieldRestartsIt)
{
    const EQ_RBJ::RBJ_Filter bandPass = Request(EQ_RBJ::RBJ_BandPass, 100.0f, 0.0f, 1.0f);
    EQ_RBJ::RBJ_Filter otherGain = bandPass;
    otherGain.GainDb = 3.0f; // ignored by the band-pass design, still a different request
    EQ_RBJ::RBJ_Filter nothing = bandPass;
    nothing.Type = 9;
    EQ_RBJ::RBJ_Filter negative = bandPass;
    negative.Type = -1;

    struct Case
    {
        const char* name;
        EQ_RBJ::RBJ_Filter second;
        int32_t remainingAfter;
    };
    // A remainingAfter of 27 means the second request left the glide alone (32 less the five
    // samples clocked); 32 means it restarted it. b0 is equal in every row: the gain-only change
    // designs the same band-pass, and designs 9 and -1 produce nothing. GetCurrent still records
    // the second request's type in every row.
    const Case cases[] = {
        {"same request", bandPass, 27},
        {"only the ignored gain differs", otherGain, 32},
        {"design 9", nothing, 27},
        {"design -1", negative, 27},
    };
    for (const Case& c : cases)
    {
        EQ_RBJ filter;
        filter.SetParam(bandPass, 32);
        for (int i = 0; i < 5; ++i)
            filter.ClockProcess_Dynamic(0.5f);
        const double b0 = filter.GetNumCoefs()[0];
        filter.SetParam(c.second, 32);
        EXPECT_EQ(filter.GetDynamicSOS().GetRemaining(), c.remainingAfter) << c.name;
        EXPECT_EQ(filter.GetNumCoefs()[0], b0) << c.name;
        EXPECT_EQ(filter.GetCurrent().Type, c.second.Type) << c.name;
    }

    // After a request that designs nothing, the earlier valid request is new again.
    EQ_RBJ filter;
    filter.SetParam(bandPass, 32);
    filter.SetParam(nothing, 32);
    // These 40 samples run the glide down to 0, so the 32 read afterwards can only come from a
    // restart.
    for (int i = 0; i < 40; ++i)
        filter.ClockProcess_Dynamic(0.0f);
    filter.SetParam(bandPass, 32);
    EXPECT_EQ(filter.GetDynamicSOS().GetRemaining(), 32);
}

// A request holding a NaN differs from every request, itself included, so it is designed every
// time; its design cannot run, and the section keeps the one it has.
TEST(EQ_RBJ, NotANumberIsDesignedEveryTimeAndTheSectionKeepsItsDesign)
{
    EQ_RBJ filter;
    filter.SetParam(Request(EQ_RBJ::RBJ_HighShelf, 5000.0f, -12.0f), 32);
    // 40 samples settle the 32-sample glide, so valid holds the finished -12 dB shelf.
    for (int i = 0; i < 40; ++i)
        filter.ClockProcess_Dynamic(0.5f);
    const IIR_DynamicSOS::Prototype valid = filter.GetDynamicSOS().GetPrototype();
    const EQ_RBJ::RBJ_Filter odd = Request(EQ_RBJ::RBJ_HighShelf, 5000.0f, std::numeric_limits<float>::quiet_NaN());
    for (int round = 0; round < 2; ++round)
    {
        filter.SetParam(odd, 32);
        EXPECT_TRUE(std::isnan(filter.GetNumCoefs()[0])) << round;
        EXPECT_TRUE(std::isnan(filter.GetCurrent().GainDb)) << round;
        // A remaining count of 0 means no glide towards the NaN coefficients was started.
        EXPECT_EQ(filter.GetDynamicSOS().GetRemaining(), 0) << round;
        EXPECT_EQ(filter.GetDynamicSOS().GetPrototype().G, valid.G) << round;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(std::isfinite(filter.ClockProcess_Dynamic(0.5f))) << round;
    }
}

TEST(EQ_RBJ, TheSectionReachesTheLatestDesignAndTheStaticFormNormalisesIt)
{
    EQ_RBJ filter;
    filter.SetParam(Request(EQ_RBJ::RBJ_LowShelf, 300.0f, -12.0f), 32);
    // Once the glide is complete, every field of the prototype in use must equal exactly the one
    // PrototypeOf derives from the latest coefficients.
    for (int i = 0; i < 32; ++i)
        filter.ClockProcess_Dynamic(0.0f);
    const double(&b)[3] = filter.GetNumCoefs();
    const double(&a)[3] = filter.GetDenCoefs();
    IIR_DynamicSOS::Prototype designed{};
    ASSERT_TRUE(IIR_DynamicSOS::PrototypeOf(b, a, designed));
    const IIR_DynamicSOS::Prototype inUse = filter.GetDynamicSOS().GetPrototype();
    EXPECT_EQ(inUse.G, designed.G);
    EXPECT_EQ(inUse.K, designed.K);
    EXPECT_EQ(inUse.Nyquist, designed.Nyquist);
    EXPECT_EQ(inUse.Band, designed.Band);
    EXPECT_EQ(inUse.Low, designed.Low);

    // The static form divides the numerator by b0 and the denominator by a0, and carries b0/a0 as
    // its gain.
    const IIR_StaticSOS fixed = filter.GetStaticSOS();
    EXPECT_EQ(fixed.GetGain(), b[0] / a[0]);
    EXPECT_EQ(fixed.GetB1(), b[1] / b[0]);
    EXPECT_EQ(fixed.GetB2(), b[2] / b[0]);
    EXPECT_EQ(fixed.GetA1(), a[1] / a[0]);
    EXPECT_EQ(fixed.GetA2(), a[2] / a[0]);
}

TEST(EQ_RBJ, FlushClearsTheSignalButKeepsTheGlide)
{
    EQ_RBJ filter;
    filter.SetParam(Request(EQ_RBJ::RBJ_BandPass, 200.0f), 32);
    for (int i = 0; i < 10; ++i)
        filter.ClockProcess_Dynamic(i % 2 == 0 ? 1.0f : -1.0f);
    filter.Flush();
    // Ten samples take the remaining glide from 32 to 22, and Flush leaves that count alone. The
    // zero output shows the alternating ±1 input is gone from the section's memory.
    EXPECT_EQ(filter.GetDynamicSOS().GetRemaining(), 22);
    EXPECT_EQ(filter.ClockProcess_Dynamic(0.0f), 0.0f);
}

TEST(ASinH, IsOddToTheBitAndAccurate)
{
    const float zero = ASinH(0.0f);
    EXPECT_EQ(zero, 0.0f);
    // Negative zero compares equal to 0.0f, so only signbit tells it apart.
    EXPECT_TRUE(std::signbit(zero)) << "ASinH(0) is -0";
    for (float x : {1e-6f, 0.1f, 0.5f, 1.0f, 3.0f, 100.0f, 1e6f})
    {
        EXPECT_EQ(ASinH(-x), -ASinH(x)) << x;
        // Accuracy is compared only from 0.1 up, within a relative 1e-6 plus 1e-7; smaller inputs
        // are checked for oddness alone.
        if (x >= 0.1f)
        {
            const double exact = std::asinh(static_cast<double>(x));
            EXPECT_NEAR(ASinH(x), exact, 1e-6 * exact + 1e-7) << x;
        }
    }
}

TEST(Q2Bandwidth, InvertsTheCookbookRelation)
{
    // 1/Q = 2 sinh(ln 2 / 2 * BW * w0 / sin w0) must hold for the returned BW.
    for (float q : {0.3f, 1.0f, 4.0f, 8.0f})
        for (float freq : {20.0f, 100.0f, 500.0f})
        {
            const double bw = Q2Bandwidth(q, freq, 44100.0f);
            const double w0 = TwoPi * freq / 44100.0;
            const double inverseQ = 2.0 * std::sinh(std::log(2.0) / 2.0 * bw * w0 / std::sin(w0));
            EXPECT_NEAR(inverseQ, 1.0 / q, 1e-5 / q) << "q " << q << ", " << freq << " Hz";
        }
}
} // namespace
