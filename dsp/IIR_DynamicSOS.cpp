#include "IIR_DynamicSOS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A pole on the unit circle at z = 1 or -1 would make the DC or Nyquist gain divide by zero.
double SafeDenominator(double d) noexcept
{
    constexpr double smallest = 1.000000013351432e-10;
    return std::fabs(d) > smallest ? d : smallest;
}

double GainAtDC(double gain, double b1, double b2, double a1, double a2) noexcept
{
    return gain * (1.0 + b1 + b2) / SafeDenominator(1.0 + a1 + a2);
}

double GainAtNyquist(double gain, double b1, double b2, double a1, double a2) noexcept
{
    return gain * (1.0 - b1 + b2) / SafeDenominator(1.0 - a1 + a2);
}

// The square of 1 / Q of the poles 1 + a1 z^-1 + a2 z^-2, as the state-variable form counts it,
// as a fraction: 4 (1 - a2)^2 / (D(1) D(-1)).
struct SquaredDamping
{
    double numerator;
    double denominator;
};

SquaredDamping SquaredDampingOf(double a1, double a2) noexcept
{
    return {4.0 * (1.0 - a2) * (1.0 - a2), (1.0 - a1 + a2) * (1.0 + a1 + a2)};
}

// x / d for the step counts of a glide. For a power of two the reciprocal is exact, and multiplying
// by it rounds exactly as dividing does: both round the same real value once.
class ExactReciprocal
{
public:
    explicit ExactReciprocal(int32_t d) noexcept : Inverse(1.0 / static_cast<double>(d)) {}
    double operator()(double x) const noexcept { return x * Inverse; }

private:
    double Inverse;
};

class Division
{
public:
    explicit Division(int32_t d) noexcept : Divisor(static_cast<double>(d)) {}
    double operator()(double x) const noexcept { return x / Divisor; }

private:
    double Divisor;
};

bool WithinFloatRange(double x) noexcept
{
    return std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max());
}
} // namespace

IIR_DynamicSOS::IIR_DynamicSOS() noexcept = default;

// A discriminant of exactly 0 (a double pole) counts as real.
IIR_DynamicSOS::PolePair IIR_DynamicSOS::DescribePoles(double a1, double a2) noexcept
{
    const double d = a1 * a1 - 4.0 * a2;
    PolePair pair{};
    pair.complex = d < 0.0;
    pair.mid = -a1 / 2.0;
    if (pair.complex)
    {
        pair.re = -a1 / 2.0;
        pair.im = std::sqrt(-d) / 2.0;
    }
    else
    {
        const double root = std::sqrt(d);
        pair.p1 = (-a1 + root) / 2.0;
        pair.p2 = (-a1 - root) / 2.0;
    }
    return pair;
}

void IIR_DynamicSOS::SetParam(const double (&b)[3], const double (&a)[3], int32_t steps) noexcept
{
    const double bn[2] = {b[1] / b[0], b[2] / b[0]};
    const double an[2] = {a[1] / a[0], a[2] / a[0]};
    SetParam(bn, an, b[0] / a[0], steps);
}

void IIR_DynamicSOS::SetParam(const double (&bn)[2], const double (&an)[2], double gain, int32_t steps) noexcept
{
    if (steps <= 0)
    {
        B1 = bn[0];
        B2 = bn[1];
        A1 = an[0];
        A2 = an[1];
        Gain = gain;
        Flush();
        Index = -1;
        Form = GlideForm::Direct;
        return;
    }

    const int32_t n = std::min(steps, MaxSteps);
    Steps = n;
    GlideForm form = GlideForm::Direct;
    if (GlideNeedsStateVariable(bn, an, gain))
        form = StateVariableGlides || Form == GlideForm::StateVariable ? GlideForm::StateVariable
                                                                       : GlideForm::DirectWithStateVariableAlongside;
    ChangeForm(form);

    // The old end of the glide is the set in use now, also in mid-glide. After a glide that ran to
    // its end that set is the glide's target, whose description is kept.
    const Coefficients inUse{B1, B2, A1, A2, Gain};
    const Description from = HasTarget && Target.Describes(inUse) ? Target : Description::Of(inUse);
    Target = Description::Of({bn[0], bn[1], an[0], an[1], gain});
    HasTarget = true;
    // Glides of a power of two steps (the expander's 32) divide by their step counts exactly as a
    // multiplication by the reciprocal would.
    const auto powerOfTwo = [](int32_t d) { return (d & (d - 1)) == 0; };
    if (powerOfTwo(n) && powerOfTwo(n / 2) && powerOfTwo(n - n / 2))
        FillGlideOnThisCpu<ExactReciprocal>(from, Target, n);
    else
        FillGlideOnThisCpu<Division>(from, Target, n);

    // The last step is the exact target, free of the rounding of the paths above.
    TableB1[0] = bn[0];
    TableB2[0] = bn[1];
    TableA1[0] = an[0];
    TableA2[0] = an[1];
    TableGain[0] = gain;
    Index = n - 1;
}

inline IIR_DynamicSOS::Description IIR_DynamicSOS::Description::Of(const Coefficients& c) noexcept
{
    return {c, DescribePoles(c.A1, c.A2), GainAtDC(c.Gain, c.B1, c.B2, c.A1, c.A2),
            GainAtNyquist(c.Gain, c.B1, c.B2, c.A1, c.A2)};
}

bool IIR_DynamicSOS::Description::Describes(const Coefficients& c) const noexcept
{
    return std::memcmp(&c, &Set, sizeof c) == 0;
}

// Step k of the glide is the set in use k samples after the change; it goes to entry n - k. Its
// gain moves linearly; its poles along straight lines between like pairs, and between a real and
// a complex pair through the double pole at the real pair's midpoint in two halves, the first of
// n / 2 steps, so the glide never jumps at the half-way point; its zeros give it the gain dc at
// z = 1 and ny at z = -1, both moving linearly. Each stretch of the path is one loop over all five
// tables, which the compiler vectorises.
template <typename Divide>
inline void IIR_DynamicSOS::FillGlide(const Description& from, const Description& to, int32_t n) noexcept
{
    const int32_t h = n / 2;
    const int32_t rest = n - h;
    const Divide perStep(n), perHalf(h), perRest(rest);
    const PolePair& o = from.Poles;
    const PolePair& p = to.Poles;
    const double gainOld = from.Set.Gain;
    const double gainNew = to.Set.Gain;
    const double dcOld = from.DC;
    const double dcNew = to.DC;
    const double nyOld = from.Nyquist;
    const double nyNew = to.Nyquist;

    // Entries n - k for k in [kFirst, kLast]; poles(k, a1, a2) gives the step's pole pair.
    const auto fill = [&](int32_t kFirst, int32_t kLast, auto poles) {
        for (int32_t entry = n - kLast; entry <= n - kFirst; ++entry)
        {
            const int32_t k = n - entry;
            const double g = gainOld + perStep(k * (gainNew - gainOld));
            double a1;
            double a2;
            poles(k, a1, a2);
            const double dc = dcOld + perStep(k * (dcNew - dcOld));
            const double ny = nyOld + perStep(k * (nyNew - nyOld));
            TableGain[entry] = g;
            TableA1[entry] = a1;
            TableA2[entry] = a2;
            TableB1[entry] = ((dc + ny) * a1 + (dc - ny) * (1.0 + a2)) / (2.0 * g);
            TableB2[entry] = ((dc - ny) * a1 + (dc + ny) * (1.0 + a2)) / (2.0 * g) - 1.0;
        }
    };
    // A complex pair re +- j im, or two real poles q1 and q2.
    const auto complexPair = [](double re, double im, double& a1, double& a2) {
        a1 = -2.0 * re;
        a2 = re * re + im * im;
    };
    const auto realPair = [](double q1, double q2, double& a1, double& a2) {
        a1 = -(q1 + q2);
        a2 = q1 * q2;
    };

    if (o.complex && p.complex)
        fill(1, n, [&](int32_t k, double& a1, double& a2) {
            complexPair(o.re + perStep(k * (p.re - o.re)), o.im + perStep(k * (p.im - o.im)), a1, a2);
        });
    else if (!o.complex && !p.complex)
        fill(1, n, [&](int32_t k, double& a1, double& a2) {
            realPair(o.p1 + perStep(k * (p.p1 - o.p1)), o.p2 + perStep(k * (p.p2 - o.p2)), a1, a2);
        });
    else if (!o.complex)
    {
        fill(1, h, [&](int32_t k, double& a1, double& a2) {
            realPair(o.p1 + perHalf(k * (o.mid - o.p1)), o.p2 + perHalf(k * (o.mid - o.p2)), a1, a2);
        });
        fill(h + 1, n, [&](int32_t k, double& a1, double& a2) {
            complexPair(o.mid + perRest((k - h) * (p.re - o.mid)), perRest((k - h) * p.im), a1, a2);
        });
    }
    else
    {
        fill(1, h, [&](int32_t k, double& a1, double& a2) {
            complexPair(o.re + perHalf(k * (p.mid - o.re)), o.im - perHalf(k * o.im), a1, a2);
        });
        fill(h + 1, n, [&](int32_t k, double& a1, double& a2) {
            realPair(p.mid + perRest((k - h) * (p.p1 - p.mid)), p.mid + perRest((k - h) * (p.p2 - p.mid)), a1, a2);
        });
    }
}

#ifdef UNSPILLER_VECTOR_VERSIONS
template <typename Divide>
UNSPILLER_AVX2 void IIR_DynamicSOS::FillGlideAvx2(const Description& from, const Description& to, int32_t n) noexcept
{
    FillGlide<Divide>(from, to, n);
}

template <typename Divide>
UNSPILLER_AVX512 void IIR_DynamicSOS::FillGlideAvx512(const Description& from, const Description& to, int32_t n) noexcept
{
    FillGlide<Divide>(from, to, n);
}
#endif

template <typename Divide>
void IIR_DynamicSOS::FillGlideOnThisCpu(const Description& from, const Description& to, int32_t n) noexcept
{
#ifdef UNSPILLER_VECTOR_VERSIONS
    switch (VectorExtensionOfThisCpu())
    {
        case VectorExtension::Avx512: FillGlideAvx512<Divide>(from, to, n); return;
        case VectorExtension::Avx2: FillGlideAvx2<Divide>(from, to, n); return;
        case VectorExtension::Plain: break;
    }
#endif
    FillGlide<Divide>(from, to, n);
}

// The glide from the coefficients in use to these. Its poles come much closer to z = 1 (the DC
// denominator shrinks more than StateVariableShrink times) or to the unit circle (the damping
// does), both ends lying strictly inside the unit circle (so does every step between them). A
// glide between two sections that pass the signal unchanged keeps its history exactly as it is.
bool IIR_DynamicSOS::GlideNeedsStateVariable(const double (&bn)[2], const double (&an)[2], double gain) const noexcept
{
    const double dcOld = 1.0 + A1 + A2;
    const double dcNew = 1.0 + an[0] + an[1];
    const bool inside = dcOld > 0.0 && dcNew > 0.0 && 1.0 - A1 + A2 > 0.0 && 1.0 - an[0] + an[1] > 0.0 && A2 < 1.0
                        && an[1] < 1.0;
    if (!inside)
        return false;
    if (!(dcOld > StateVariableShrink * dcNew))
    {
        // Less damped by more than the same factor; both denominators are positive.
        const SquaredDamping o = SquaredDampingOf(A1, A2);
        const SquaredDamping n = SquaredDampingOf(an[0], an[1]);
        if (!(o.numerator * n.denominator > StateVariableShrink * StateVariableShrink * n.numerator * o.denominator))
            return false;
    }
    const bool passesOld = B1 == A1 && B2 == A2 && Gain == 1.0;
    const bool passesNew = bn[0] == an[0] && bn[1] == an[1] && gain == 1.0;
    return !(passesOld && passesNew);
}

double IIR_DynamicSOS::ClockProcessOtherForm(double x) noexcept
{
    LoadStep();
    const StateVariableForm form = FormInUse();
    // A band output mixed in proportion to the damping (a band-pass of constant peak gain) would
    // jump up with it: when the damping grows, the band state shrinks by as much, which keeps that
    // output where it was. It never grows, so neither can the states.
    if (form.Damping() > Damping)
        Variable.U1 *= Damping / form.Damping();
    Damping = form.Damping();

    double y = 0.0;
    if (Form == GlideForm::StateVariable)
    {
        y = form.Process(Variable, x);
    }
    else
    {
        y = DirectFormStep(x);
        form.Process(Variable, x);
        LargestInput = std::max(LargestInput, std::fabs(x));
    }
    if (Index < 0)
        ChangeForm(GlideForm::Direct);
    return y;
}

void IIR_DynamicSOS::ChangeForm(GlideForm to) noexcept
{
    if (to == Form)
        return;
    const StateVariableForm form = FormInUse();
    if (Form == GlideForm::StateVariable)
    {
        const DirectFormHistory h = form.ToDirectForm(Variable);
        X1 = h.X1;
        X2 = h.X2;
        Y1 = h.Y1;
        Y2 = h.Y2;
    }
    else if (Form == GlideForm::DirectWithStateVariableAlongside)
    {
        if (to == GlideForm::StateVariable)
        {
            // Heard from now on: the states alongside carry on, the direct form's ring is dropped.
            Form = to;
            return;
        }
        MeasureUnheardRing();
    }
    Variable = {0.0, 0.0, 0.0, 0.0};
    if (to != GlideForm::Direct)
    {
        Variable = form.FromDirectForm({X1, X2, Y1, Y2});
        Damping = form.Damping();
        LargestInput = 0.0;
    }
    Form = to;
}

// The direct form and the state-variable form alongside met the same input; the difference of
// their states is what the direct form rang up beyond the other. It dies away with the poles.
void IIR_DynamicSOS::MeasureUnheardRing() noexcept
{
    const StateVariableForm form = FormInUse();
    const StateVariableHistory direct = form.FromDirectForm({X1, X2, Y1, Y2});
    const double ring = form.RingBound(direct.U1 - Variable.U1, direct.U2 - Variable.U2);
    const PolePair poles = DescribePoles(A1, A2);
    const double radius = poles.complex ? std::sqrt(A2) : std::max(std::fabs(poles.p1), std::fabs(poles.p2));
    UnheardRing.Amplitude = std::max(UnheardRing.Amplitude, ring);
    UnheardRing.Radius = std::max(UnheardRing.Radius, radius);
    UnheardRing.LargestInput = std::max(UnheardRing.LargestInput, LargestInput);
}

IIR_DynamicSOS::Ring IIR_DynamicSOS::TakeUnheardRing() noexcept
{
    const Ring ring = UnheardRing;
    UnheardRing = {0.0, 0.0, 0.0};
    return ring;
}

void IIR_DynamicSOS::ContinueAsHeard() noexcept
{
    if (Form == GlideForm::DirectWithStateVariableAlongside)
        ChangeForm(GlideForm::StateVariable);
}

bool IIR_DynamicSOS::IsSilent() const noexcept
{
    return X1 == 0.0 && X2 == 0.0 && Y1 == 0.0 && Y2 == 0.0 && Variable.U1 == 0.0 && Variable.U2 == 0.0
           && Variable.Input1 == 0.0 && Variable.Input2 == 0.0;
}

void IIR_DynamicSOS::Flush() noexcept
{
    X1 = 0.0;
    X2 = 0.0;
    Y1 = 0.0;
    Y2 = 0.0;
    Variable = {0.0, 0.0, 0.0, 0.0};
    UnheardRing = {0.0, 0.0, 0.0};
}

bool IIR_DynamicSOS::HasSamePendingSteps(const IIR_DynamicSOS& other) const noexcept
{
    if (Index != other.Index)
        return false;
    const auto pending = static_cast<std::size_t>(Index + 1) * sizeof(double);
    return std::memcmp(TableB1.data(), other.TableB1.data(), pending) == 0
           && std::memcmp(TableB2.data(), other.TableB2.data(), pending) == 0
           && std::memcmp(TableA1.data(), other.TableA1.data(), pending) == 0
           && std::memcmp(TableA2.data(), other.TableA2.data(), pending) == 0
           && std::memcmp(TableGain.data(), other.TableGain.data(), pending) == 0;
}

bool IIR_DynamicSOS::HasSameCoefficientsAs(const IIR_DynamicSOS& other) const noexcept
{
    return B1 == other.B1 && B2 == other.B2 && A1 == other.A1 && A2 == other.A2 && Gain == other.Gain
           && Index == other.Index && Steps == other.Steps && Form == other.Form;
}

void IIR_DynamicSOS::CopyCoefficientsFrom(const IIR_DynamicSOS& other) noexcept
{
    // The own history changes form as the other's did, with the coefficients both had in use.
    ChangeForm(other.Form);
    B1 = other.B1;
    B2 = other.B2;
    A1 = other.A1;
    A2 = other.A2;
    Gain = other.Gain;
    Index = other.Index;
    Steps = other.Steps;
    // Only the steps still to come matter.
    const auto pending = static_cast<std::size_t>(Index + 1);
    std::copy_n(other.TableB1.begin(), pending, TableB1.begin());
    std::copy_n(other.TableB2.begin(), pending, TableB2.begin());
    std::copy_n(other.TableA1.begin(), pending, TableA1.begin());
    std::copy_n(other.TableA2.begin(), pending, TableA2.begin());
    std::copy_n(other.TableGain.begin(), pending, TableGain.begin());
}

bool IIR_DynamicSOS::IsFinite() const noexcept
{
    const bool history = WithinFloatRange(X1) && WithinFloatRange(X2) && WithinFloatRange(Y1) && WithinFloatRange(Y2);
    const bool variable = Form == GlideForm::Direct
                          || (WithinFloatRange(Variable.U1) && WithinFloatRange(Variable.U2)
                              && WithinFloatRange(Variable.Input1) && WithinFloatRange(Variable.Input2));
    return history && variable && std::isfinite(B1) && std::isfinite(B2) && std::isfinite(A1) && std::isfinite(A2)
           && std::isfinite(Gain);
}
