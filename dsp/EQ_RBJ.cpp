/*
 * Designs one biquad section from cookbook formulas. SetParam turns a request (type, rate,
 * frequency, gain and a Q, bandwidth or slope) into unnormalised coefficients. It keeps them for
 * GetStaticSOS and hands them, with a step count, to DynamicSOS. A request equal to the current
 * one is skipped. DesignMemo keeps the last angle's sine and cosine, amplitude, slope term and
 * root, so successive designs that share an input skip those library calls.
 */
#include "EQ_RBJ.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Plain float ==, so a NaN field never matches; the constructor relies on this to force the first
// design.
bool SameRequest(const EQ_RBJ::RBJ_Filter& a, const EQ_RBJ::RBJ_Filter& b) noexcept
{
    return a.Type == b.Type && a.SampleRate == b.SampleRate && a.Freq == b.Freq && a.GainDb == b.GainDb
           && a.QBwSlope == b.QBwSlope;
}

struct Biquad
{
    double b[3];
    double a[3];
};

// The cookbook's coefficients, not normalised. `type` lies in 0 to 8.
Biquad CookbookDesign(int32_t type, double w0, double gainDb, double qBwSlope, EQ_RBJ::DesignMemo& memo) noexcept
{
    // Cos and Sin share one memo entry, so the second call with the same w0 computes nothing.
    const double c = memo.Cos(w0);
    const double s = memo.Sin(w0);

    if (type == EQ_RBJ::RBJ_HighPass || type == EQ_RBJ::RBJ_LowPass)
    {
        // Dividing by sqrt 2 is sin w0 / (2Q) with Q fixed at 1/sqrt 2; these two types ignore
        // qBwSlope.
        const double alpha = s / 1.414213562373095;
        // The outer numerator terms are edge halved: (1 + c) / 2 for the high-pass, (1 - c) / 2
        // for the low-pass.
        const double edge = type == EQ_RBJ::RBJ_HighPass ? 1.0 + c : 1.0 - c;
        const double mid = type == EQ_RBJ::RBJ_HighPass ? -(1.0 + c) : 1.0 - c;
        return {{edge * 0.5, mid, edge * 0.5}, {1.0 + alpha, -2.0 * c, 1.0 - alpha}};
    }

    // These types read qBwSlope as a bandwidth in octaves, scaled by w0 / sin w0.
    if (type <= EQ_RBJ::RBJ_AllPass)
    {
        // Half of the cookbook's alpha; 0.34657359028 is ln 2 / 2.
        const double alpha = (s * 0.5) * std::sinh(w0 * (qBwSlope * 0.34657359028) / s);
        const double a[3] = {1.0 + alpha, -2.0 * c, 1.0 - alpha};
        switch (type)
        {
            case EQ_RBJ::RBJ_BandPass: return {{alpha, 0.0, -alpha}, {a[0], a[1], a[2]}};
            // Unlike the band-pass above, this numerator does not depend on the bandwidth.
            case EQ_RBJ::RBJ_BandPassSkirt: return {{s * 0.5, 0.0, -(s * 0.5)}, {a[0], a[1], a[2]}};
            case EQ_RBJ::RBJ_Notch: return {{1.0, -2.0 * c, 1.0}, {a[0], a[1], a[2]}};
            // The all-pass: its numerator is the denominator reversed.
            default: return {{1.0 - alpha, -2.0 * c, 1.0 + alpha}, {a[0], a[1], a[2]}};
        }
    }

    // A is the square root of the linear gain, e.g. 6 dB gives about 1.41.
    const double A = memo.Amplitude(gainDb);
    if (type == EQ_RBJ::RBJ_Peaking)
    {
        // Here qBwSlope is read as Q.
        const double alpha = s / (qBwSlope + qBwSlope);
        return {{1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A}, {1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A}};
    }

    // With a slope of 1 the term under the root is 0 * (1 / A + A) + 2, exactly 2 for every A whose
    // reciprocal is finite: then neither the division nor a new root is needed.
    const double slopeTerm = memo.SlopeTerm(qBwSlope);
    const bool finiteSum = A >= std::numeric_limits<double>::min() && A <= std::numeric_limits<double>::max();
    const double alpha = (s * 0.5) * memo.Root(slopeTerm == 0.0 && finiteSum ? 2.0 : slopeTerm * (1.0 / A + A) + 2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt(A) * alpha;
    if (type == EQ_RBJ::RBJ_HighShelf)
        return {{A * ((A + 1.0) + (A - 1.0) * c + twoRootAAlpha),
                 -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                 A * ((A + 1.0) + (A - 1.0) * c - twoRootAAlpha)},
                {(A + 1.0) - (A - 1.0) * c + twoRootAAlpha,
                 2.0 * ((A - 1.0) - (A + 1.0) * c),
                 (A + 1.0) - (A - 1.0) * c - twoRootAAlpha}};
    return {{A * ((A + 1.0) - (A - 1.0) * c + twoRootAAlpha),
             2.0 * A * ((A - 1.0) - (A + 1.0) * c),
             A * ((A + 1.0) - (A - 1.0) * c - twoRootAAlpha)},
            {(A + 1.0) + (A - 1.0) * c + twoRootAAlpha,
             -2.0 * ((A - 1.0) + (A + 1.0) * c),
             (A + 1.0) + (A - 1.0) * c - twoRootAAlpha}};
}
} // namespace

namespace
{
// The same double to the bit (a NaN equals its own copy, 0 and -0 differ).
bool SameBits(double a, double b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

double EQ_RBJ::DesignMemo::Cos(double w0) noexcept
{
    Angle(w0);
    return CosW0;
}

double EQ_RBJ::DesignMemo::Sin(double w0) noexcept
{
    Angle(w0);
    return SinW0;
}

void EQ_RBJ::DesignMemo::Angle(double w0) noexcept
{
    // Bit comparison lets a NaN w0 hit the cache and keeps -0 from sharing 0's entry.
    if (HasAngle && SameBits(w0, W0))
        return;
    HasAngle = true;
    W0 = w0;
    CosW0 = std::cos(w0);
    SinW0 = std::sin(w0);
}

double EQ_RBJ::DesignMemo::Amplitude(double gainDb) noexcept
{
    if (!HasAmplitude || !SameBits(gainDb, AmplitudeOf))
    {
        HasAmplitude = true;
        AmplitudeOf = gainDb;
        AmplitudeValue = std::pow(10.0, gainDb / 40.0);
    }
    return AmplitudeValue;
}

double EQ_RBJ::DesignMemo::SlopeTerm(double slope) noexcept
{
    if (!HasSlopeTerm || !SameBits(slope, SlopeOf))
    {
        HasSlopeTerm = true;
        SlopeOf = slope;
        // A slope of 1 gives 0 and a slope of 0.5 gives 1.
        SlopeValue = 1.0 / slope - 1.0;
    }
    return SlopeValue;
}

double EQ_RBJ::DesignMemo::Root(double x) noexcept
{
    if (!HasRoot || !SameBits(x, RootOf))
    {
        HasRoot = true;
        RootOf = x;
        RootValue = std::sqrt(x);
    }
    return RootValue;
}

EQ_RBJ::EQ_RBJ() noexcept
{
    // Not-a-number fields never compare equal, so the first request is always designed.
    const float none = std::numeric_limits<float>::quiet_NaN();
    Current = {-1, none, none, none, none};
}

void EQ_RBJ::SetParam(RBJ_Filter request, int32_t steps) noexcept
{
    // An unchanged request leaves both the stored coefficients and DynamicSOS untouched.
    if (SameRequest(request, Current))
        return;
    Current = request;

    // An out-of-range type is still stored as Current, so repeating it returns at once, and the
    // last valid design stays in place.
    if (request.Type < RBJ_HighPass || request.Type > RBJ_Peaking)
        return;

    // For example, 5000 Hz at 48000 Hz gives w0 of about 0.6545 rad.
    const double w0 = static_cast<double>(request.Freq) * 6.283185307179586 / static_cast<double>(request.SampleRate);
    const Biquad design = CookbookDesign(request.Type, w0, request.GainDb, request.QBwSlope, Memo);
    for (int i = 0; i < 3; ++i)
    {
        NumCoefs[i] = design.b[i];
        DenCoefs[i] = design.a[i];
    }
    // DynamicSOS gets the same unnormalised arrays, with the caller's step count.
    DynamicSOS.SetParam(design.b, design.a, steps);
}

IIR_StaticSOS EQ_RBJ::GetStaticSOS() const noexcept
{
    IIR_StaticSOS section;
    // A new static section is built from the stored coefficients on each call.
    section.SetParam(NumCoefs, DenCoefs);
    return section;
}

float Q2Bandwidth(float q, float freq, float sampleRate) noexcept
{
    const float w = freq * 6.2831855f / sampleRate;
    const float h = ASinH(1.0f / (q + q));
    // This inverts the band-pass relation 1/(2Q) = sinh(ln 2 / 2 · BW · w / sin w), giving BW in
    // octaves; 0.3465736 is ln 2 / 2.
    return (std::sin(w) * h) / (w * 0.3465736f);
}

float ASinH(float x) noexcept
{
    // The mirrored branch for x <= 0 keeps the function exactly odd.
    if (x > 0.0f)
        return std::log(std::sqrt(x * x + 1.0f) + x);
    return -std::log(std::sqrt(x * x + 1.0f) - x);
}
