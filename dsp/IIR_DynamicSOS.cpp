#include "IIR_DynamicSOS.h"

#include <algorithm>
#include <cmath>

namespace
{
// The analog prototype that passes the signal unchanged: only the input reaches the output.
constexpr IIR_DynamicSOS::Prototype PassThrough{1.0, 2.0, 1.0, 0.0, 0.0};
} // namespace

IIR_DynamicSOS::IIR_DynamicSOS() noexcept : Target(PassThrough), From(PassThrough), Increment{}, Ahead{}
{
    // As if a glide of one step had reached it.
    Computed = 0;
    FillAhead();
    Column = 0;
    Next = 1;
    Taken = 1;
}

// With the normalised denominator D(z) = 1 + A1 z^-1 + A2 z^-2, the bilinear transform of
// s^2 + k s + 1 at g gives D(1) = 4 g^2 / (1 + g k + g^2) and D(-1) = 4 / (1 + g k + g^2), so
// g^2 = D(1) / D(-1) and 1 - A2 = 2 g k / (1 + g k + g^2) = g k D(-1) / 2. The output weights
// follow from the gains at z = 1 and z = -1 and from the numerator's z^-2 term; the band's,
// normalised by k, comes to N(1, 0, -1) / (1 - A2) less the gain at Nyquist, N being the numerator
// over a0. Poles strictly inside the unit circle are exactly D(1) > 0, D(-1) > 0 and A2 < 1; they
// give g > 0 and k > 0.
bool IIR_DynamicSOS::PrototypeOf(const double (&b)[3], const double (&a)[3], Prototype& out) noexcept
{
    const double perA0 = 1.0 / a[0];
    const double a1 = a[1] * perA0;
    const double a2 = a[2] * perA0;
    const double atDC = 1.0 + a1 + a2;
    const double atNyquist = 1.0 - a1 + a2;
    if (!(atDC > 0.0 && atNyquist > 0.0 && a2 < 1.0))
        return false;

    const double perNyquist = 1.0 / atNyquist;
    const double g = std::sqrt(atDC * perNyquist);
    const double k = 2.0 * (1.0 - a2) * perNyquist / g;
    const double nyquist = (b[0] - b[1] + b[2]) * perA0 * perNyquist;
    const double dc = (b[0] + b[1] + b[2]) * perA0 / atDC;
    out = {g, k, nyquist, (b[0] - b[2]) * perA0 / (1.0 - a2) - nyquist, dc - nyquist};
    return std::isfinite(out.G) && std::isfinite(out.K) && std::isfinite(out.Nyquist) && std::isfinite(out.Band)
           && std::isfinite(out.Low) && out.G > 0.0 && out.K > 0.0;
}

IIR_DynamicSOS::Prototype IIR_DynamicSOS::GetPrototype() const noexcept
{
    if (Taken == 0)
        return From;
    return Taken == Length ? Target : Along(From, Increment, Taken, Ahead.K[Column]);
}

void IIR_DynamicSOS::SetParam(const double (&b)[3], const double (&a)[3], int32_t steps) noexcept
{
    Prototype p{};
    if (!PrototypeOf(b, a, p))
        return;
    From = GetPrototype();
    Target = p;
    Length = steps <= 0 ? 1 : std::min(steps, MaxSteps);
    const double perStep = 1.0 / static_cast<double>(Length);
    Increment = {(p.G - From.G) * perStep, 0.0, (p.Nyquist - From.Nyquist) * perStep, (p.Band - From.Band) * perStep,
                 (p.Low - From.Low) * perStep};
    // A damping that changes no more than by rounding stays as it is until the last step.
    DampingRatio = std::fabs(p.K - From.K) <= 1e-12 * From.K ? 1.0 : std::pow(p.K / From.K, perStep);
    ShrinkPerStep = DampingRatio > 1.0 ? 1.0 / DampingRatio : 1.0;
    Computed = 0;
    Taken = 0;
    Remaining = Length;
    Next = 0;
    Filled = 0;
    if (steps <= 0)
    {
        // At once: the one step is the target, from silence.
        Advance();
        Shrink = 1.0;
        Flush();
    }
}

// Step k of the glide (1 to Length) lies k increments from its start, the damping k factors; the
// last is the target exactly, free of the rounding of the steps before.
inline void IIR_DynamicSOS::FillAheadBody() noexcept
{
    const int32_t first = Computed + 1;
    const int32_t count = std::min(Block, Length - Computed);
    // Locals: the compiler then knows that the stores below change none of them.
    const Prototype from = From;
    const Prototype increment = Increment;
    const double ratio = DampingRatio;
    Steps& s = Ahead;
    double damping = Computed == 0 ? from.K : s.K[Filled - 1];
    for (int32_t i = 0; i < count; ++i)
    {
        // A damping that stays (the shelf's, whatever its gain) needs no chain of products.
        damping = ratio == 1.0 ? damping : damping * ratio;
        s.K[i] = damping;
    }
    const auto store = [&s](int32_t i, const Coefficients& c) __attribute__((always_inline)) {
        s.F11[i] = c.F11;
        s.P[i] = c.P;
        s.Q[i] = c.Q;
        s.D[i] = c.D;
        s.H1[i] = c.H1;
        s.H2[i] = c.H2;
    };
    for (int32_t i = 0; i < count; ++i)
        store(i, CoefficientsOf(Along(from, increment, first + i, s.K[i])));
    if (first + count - 1 == Length)
    {
        s.K[count - 1] = Target.K;
        store(count - 1, CoefficientsOf(Target));
    }
    Computed += count;
    Next = 0;
    Filled = count;
}

#ifdef UNSPILLER_VECTOR_VERSIONS
// Most of a glide's cost lies in computing its steps, and its divisions bound that: wider vectors
// carry four or eight of them at a time instead of two.
UNSPILLER_AVX2 void IIR_DynamicSOS::FillAheadAvx2() noexcept
{
    FillAheadBody();
}

UNSPILLER_AVX512 void IIR_DynamicSOS::FillAheadAvx512() noexcept
{
    FillAheadBody();
}
#endif

void IIR_DynamicSOS::FillAhead() noexcept
{
#ifdef UNSPILLER_VECTOR_VERSIONS
    switch (VectorExtensionInUse())
    {
        case VectorExtension::Avx512: FillAheadAvx512(); return;
        case VectorExtension::Avx2: FillAheadAvx2(); return;
        case VectorExtension::Plain: break;
    }
#endif
    FillAheadBody();
}
