// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "IIR_DynamicSOS.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace reference
{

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

    // The old end of the glide is the set in use now, also in mid-glide.
    const PolePair oldPoles = DescribePoles(A1, A2);
    const PolePair newPoles = DescribePoles(an[0], an[1]);
    const double dcOld = GainAtDC(Gain, B1, B2, A1, A2);
    const double nyOld = GainAtNyquist(Gain, B1, B2, A1, A2);
    const double dcNew = GainAtDC(gain, bn[0], bn[1], an[0], an[1]);
    const double nyNew = GainAtNyquist(gain, bn[0], bn[1], an[0], an[1]);

    // Step k of the glide is the set in use k samples after the change; it goes to entry n - k.
    // Each table is filled by a plain loop of its own, which the compiler can vectorise.
    const double gainOld = Gain;
    for (int32_t entry = 0; entry < n; ++entry)
    {
        const int32_t k = n - entry;
        TableGain[entry] = gainOld + k * (gain - gainOld) / n;
    }
    FillPoleSteps(oldPoles, newPoles, n);
    for (int32_t entry = 0; entry < n; ++entry)
    {
        // The zeros that give this step's section the gain dc at z = 1 and ny at z = -1.
        const int32_t k = n - entry;
        const double dc = dcOld + k * (dcNew - dcOld) / n;
        const double ny = nyOld + k * (nyNew - nyOld) / n;
        const double a1 = TableA1[entry];
        const double a2 = TableA2[entry];
        const double g = TableGain[entry];
        TableB1[entry] = ((dc + ny) * a1 + (dc - ny) * (1.0 + a2)) / (2.0 * g);
        TableB2[entry] = ((dc - ny) * a1 + (dc + ny) * (1.0 + a2)) / (2.0 * g) - 1.0;
    }

    // The last step is the exact target, free of the rounding of the paths above.
    TableB1[0] = bn[0];
    TableB2[0] = bn[1];
    TableA1[0] = an[0];
    TableA2[0] = an[1];
    TableGain[0] = gain;
    Index = n - 1;
}

// Poles of every glide step: straight lines between like pairs; between a real and a complex pair
// the path runs through the double pole at the real pair's midpoint in two halves, the first of
// n / 2 steps, so the glide never jumps at the half-way point.
void IIR_DynamicSOS::FillPoleSteps(const PolePair& o, const PolePair& p, int32_t n) noexcept
{
    const int32_t h = n / 2;
    const int32_t rest = n - h;
    // Entries n - k for k in [kFirst, kLast], as a complex pair or as two real poles.
    auto complexSteps = [&](int32_t kFirst, int32_t kLast, auto re, auto im) {
        for (int32_t entry = n - kLast; entry <= n - kFirst; ++entry)
        {
            const int32_t k = n - entry;
            const double r = re(k);
            const double i = im(k);
            TableA1[entry] = -2.0 * r;
            TableA2[entry] = r * r + i * i;
        }
    };
    auto realSteps = [&](int32_t kFirst, int32_t kLast, auto first, auto second) {
        for (int32_t entry = n - kLast; entry <= n - kFirst; ++entry)
        {
            const int32_t k = n - entry;
            const double q1 = first(k);
            const double q2 = second(k);
            TableA1[entry] = -(q1 + q2);
            TableA2[entry] = q1 * q2;
        }
    };

    if (o.complex && p.complex)
        complexSteps(1, n, [&](int32_t k) { return o.re + k * (p.re - o.re) / n; },
                     [&](int32_t k) { return o.im + k * (p.im - o.im) / n; });
    else if (!o.complex && !p.complex)
        realSteps(1, n, [&](int32_t k) { return o.p1 + k * (p.p1 - o.p1) / n; },
                  [&](int32_t k) { return o.p2 + k * (p.p2 - o.p2) / n; });
    else if (!o.complex)
    {
        realSteps(1, h, [&](int32_t k) { return o.p1 + k * (o.mid - o.p1) / h; },
                  [&](int32_t k) { return o.p2 + k * (o.mid - o.p2) / h; });
        complexSteps(h + 1, n, [&](int32_t k) { return o.mid + (k - h) * (p.re - o.mid) / rest; },
                     [&](int32_t k) { return (k - h) * p.im / rest; });
    }
    else
    {
        complexSteps(1, h, [&](int32_t k) { return o.re + k * (p.mid - o.re) / h; },
                     [&](int32_t k) { return o.im - k * o.im / h; });
        realSteps(h + 1, n, [&](int32_t k) { return p.mid + (k - h) * (p.p1 - p.mid) / rest; },
                  [&](int32_t k) { return p.mid + (k - h) * (p.p2 - p.mid) / rest; });
    }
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
} // namespace reference
