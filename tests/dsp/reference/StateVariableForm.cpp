// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#include "StateVariableForm.h"

#include "NumericHelpers.h"

#include <cmath>

namespace reference
{

StateVariableForm::StateVariableForm(double b1, double b2, double a1, double a2, double gain) noexcept
    : B1(b1), B2(b2), A1(a1), A2(a2), Gain(gain)
{
    IntegratorGain1 = (1.0 - a1 + a2) / 4.0;
    IntegratorGain3 = (1.0 + a1 + a2) / 4.0;
    IntegratorGain2 = std::sqrt(IntegratorGain1 * IntegratorGain3);
    K = (1.0 - a2) / (2.0 * IntegratorGain2);
    MixInput = gain * (1.0 - b1 + b2) / (4.0 * IntegratorGain1);
    MixLow = gain * (1.0 + b1 + b2) / (4.0 * IntegratorGain3) - MixInput;
    MixBand = (gain * (1.0 - b2) - (1.0 - a2) * MixInput) / (2.0 * IntegratorGain2);

    // Without input: v1 = a1 u1 - a2 u2, v2 = a2 u1 + (1 - a3) u2, and the states move on to
    // u1' = (2 a1 - 1) u1 - 2 a2 u2, u2' = 2 a2 u1 + (1 - 2 a3) u2.
    NowBand = MixBand * IntegratorGain1 + MixLow * IntegratorGain2;
    NowLow = MixLow * (1.0 - IntegratorGain3) - MixBand * IntegratorGain2;
    NextBand = NowBand * (2.0 * IntegratorGain1 - 1.0) + NowLow * 2.0 * IntegratorGain2;
    NextLow = -NowBand * 2.0 * IntegratorGain2 + NowLow * (1.0 - 2.0 * IntegratorGain3);
}

double StateVariableForm::Process(StateVariableHistory& h, double x) const noexcept
{
    const double v3 = x - h.U2;
    const double v1 = IntegratorGain1 * h.U1 + IntegratorGain2 * v3;
    const double v2 = h.U2 + IntegratorGain2 * h.U1 + IntegratorGain3 * v3;
    h.U1 = kill_denormal(2.0 * v1 - h.U1);
    h.U2 = kill_denormal(2.0 * v2 - h.U2);
    h.Input2 = h.Input1;
    h.Input1 = x;
    return kill_denormal(MixInput * x + MixBand * v1 + MixLow * v2);
}

StateVariableHistory StateVariableForm::FromDirectForm(const DirectFormHistory& h) const noexcept
{
    StateVariableHistory s{0.0, 0.0, 0.0, 0.0};
    s.Input1 = Gain != 0.0 ? h.X1 / Gain : 0.0;
    s.Input2 = Gain != 0.0 ? h.X2 / Gain : 0.0;
    // What the history adds to the output now and one sample later.
    const double now = ((B1 * h.X1 + B2 * h.X2) - A1 * h.Y1) - A2 * h.Y2;
    const double next = (B2 * h.X1 - A2 * h.Y1) - A1 * now;
    const double det = NowBand * NextLow - NowLow * NextBand;
    const double shown = std::fabs(NowBand) + std::fabs(NowLow);
    if (shown > 1e-9 && std::fabs(det) > 1e-9 * shown * (std::fabs(NextBand) + std::fabs(NextLow)))
    {
        s.U1 = (now * NextLow - NowLow * next) / det;
        s.U2 = (NowBand * next - NextBand * now) / det;
        return s;
    }
    StateVariableHistory fromInputs{0.0, 0.0, 0.0, 0.0};
    Process(fromInputs, s.Input2);
    Process(fromInputs, s.Input1);
    return fromInputs;
}

DirectFormHistory StateVariableForm::ToDirectForm(const StateVariableHistory& s) const noexcept
{
    DirectFormHistory h{Gain * s.Input1, Gain * s.Input2, 0.0, 0.0};
    const double now = NowBand * s.U1 + NowLow * s.U2;
    const double next = NextBand * s.U1 + NextLow * s.U2;
    // -A1 Y1 - A2 Y2 and -A2 Y1 must come out as these:
    const double fromBoth = now - (B1 * h.X1 + B2 * h.X2);
    const double fromY1 = (next + A1 * now) - B2 * h.X1;
    constexpr double tiny = 1e-9;
    if (std::fabs(A2) > tiny)
    {
        h.Y1 = -fromY1 / A2;
        h.Y2 = -(fromBoth + A1 * h.Y1) / A2;
    }
    else if (std::fabs(A1) > tiny)
    {
        // Without a second pole the history holds one output.
        h.Y1 = -fromBoth / A1;
    }
    return h;
}

double StateVariableForm::RingBound(double u1, double u2) const noexcept
{
    return std::hypot(NowBand, NowLow) * std::hypot(u1, u2);
}
} // namespace reference
