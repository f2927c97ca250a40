// The core as it was before its audio path was optimised (in namespace reference): what the
// differential test compares the optimised core with, bit for bit.
#pragma once

namespace reference
{

// A normalised second-order section, H(z) = Gain (1 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2),
// written as a trapezoidal state-variable filter. Per sample, with input x and the integrator
// states u1 (band) and u2 (low):
//   v3 = x - u2,  v1 = a1 u1 + a2 v3,  v2 = u2 + a2 u1 + a3 v3,  u1 <- 2 v1 - u1,  u2 <- 2 v2 - u2,
//   y = m0 x + m1 v1 + m2 v2,
// where, with D(z) = 1 + A1 z^-1 + A2 z^-2: a1 = D(-1) / 4, a3 = D(1) / 4, a2 = sqrt(a1 a3), and the
// output mix follows from the zeros (m0 is the gain at Nyquist, m0 + m2 the gain at DC).
//
// Its states are filtered input. Without input, one sample never lengthens the vector (u1, u2),
// whatever the coefficients of that sample (for poles inside the unit circle), so a section whose
// coefficients change from sample to sample cannot ring up in this form. The direct form, whose
// history is past input and output, can.
//
// Valid for poles strictly inside the unit circle: D(1) > 0, D(-1) > 0 and A2 < 1.
struct DirectFormHistory
{
    double X1; // gain-scaled inputs one and two samples back
    double X2;
    double Y1; // outputs one and two samples back
    double Y2;
};

struct StateVariableHistory
{
    double U1;     // band integrator
    double U2;     // low integrator
    double Input1; // the last two inputs, not gain-scaled
    double Input2;
};

class StateVariableForm
{
public:
    StateVariableForm(double b1, double b2, double a1, double a2, double gain) noexcept;

    // One sample through the section; updates the states.
    double Process(StateVariableHistory& h, double x) const noexcept;

    // The states that give the same output from here on as the direct-form history. A section
    // whose output does not show its states (pass-through, a shelf at 0 dB) takes them from its
    // last two inputs instead, which is exact for poles at 0.
    StateVariableHistory FromDirectForm(const DirectFormHistory& h) const noexcept;
    // The inverse: the inputs go back gain-scaled, and the two past outputs are solved so that the
    // direct form continues with the same output.
    DirectFormHistory ToDirectForm(const StateVariableHistory& h) const noexcept;

    // The largest output the states can give without further input.
    double RingBound(double u1, double u2) const noexcept;

    // 1 / Q of the poles.
    double Damping() const noexcept { return K; }

private:
    double B1, B2, A1, A2, Gain;
    double IntegratorGain1, IntegratorGain2, IntegratorGain3; // a1, a2, a3 above
    double K;
    double MixInput, MixBand, MixLow; // m0, m1, m2 above
    // Without input, the output now is NowBand u1 + NowLow u2 and one sample later
    // NextBand u1 + NextLow u2.
    double NowBand, NowLow, NextBand, NextLow;
};
} // namespace reference
