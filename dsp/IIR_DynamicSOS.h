#pragma once

#include "NumericHelpers.h"
#include "VectorExtension.h"

#include <cstddef>
#include <cstdint>

// A second-order section in trapezoidal state-variable form: the bilinear image of the analog
// section s^2 + k s + 1 at the warped pole frequency g = tan(w / 2), with two integrators (band
// and low) as its state and an output that mixes the input, the band output normalised by the
// damping k, and the low output. Any stable biquad has such a form.
//
// Its states are filtered signal, in the units of the signal, and the coefficients of one sample
// make a contraction of them: without input, no sample lengthens the state vector, whatever its
// g > 0 and k > 0. So however the coefficients move, mid-glide or from any state, the stored energy
// cannot grow. The band state's natural size is the signal's over k: where the damping grows, the
// states shrink by as much, so that the normalised band output cannot grow beyond the signal
// either.
//
// A change glides over up to 4096 samples along the prototype: the pole frequency and the three
// output weights linearly (so the gains at DC and at Nyquist move linearly), the damping
// geometrically. Every sample of a glide is thus a design of the same kind as its ends, and its
// states shrink as its damping grows, step by step. One coefficient path may serve several
// channels, each with its own History: Advance once per sample, then Process each channel.
class IIR_DynamicSOS
{
public:
    static constexpr int32_t MaxSteps = 4096;

    // The section as its analog prototype: pole frequency, damping, and the output weights of
    // input (the gain at Nyquist), normalised band and low (the gain at DC less that at Nyquist).
    struct Prototype
    {
        double G;
        double K;
        double Nyquist;
        double Band;
        double Low;
    };

    // One sample of the trapezoidal integrators, u1 (band) and u2 (low), written out: with
    // e = x - u2, u1' = F11 u1 + P e, u2' = u2 + P u1 + Q e, and y = D x + H1 u1 + H2 u2. With
    // a = 1 / (1 + g (g + k)): F11 = 2 a - 1, P = 2 g a, Q = 2 g^2 a, and the output weights follow
    // from the mix of input, band and low.
    struct Coefficients
    {
        double F11;
        double P;
        double Q;
        double D;
        double H1;
        double H2;
    };

    // One channel's integrator states.
    struct History
    {
        double U1 = 0.0;
        double U2 = 0.0;
    };

    // Passes the signal unchanged.
    IIR_DynamicSOS() noexcept;

    // b = {b0, b1, b2}, a = {a0, a1, a2}. steps <= 0 changes at once and clears the own history;
    // otherwise a glide of min(steps, 4096) samples from the coefficients in use. A design whose
    // poles do not lie strictly inside the unit circle cannot run and is not taken.
    void SetParam(const double (&b)[3], const double (&a)[3], int32_t steps) noexcept;

    // On to the coefficients of the next sample.
    void Advance() noexcept
    {
        if (Remaining > 0)
            NextStep();
        else
            Shrink = 1.0;
    }

    // The coefficients in use, and the factor by which the states shrink before the sample (1 but
    // while a glide moves to more damping).
    Coefficients GetCoefficients() const noexcept
    {
        const auto i = static_cast<std::size_t>(Column);
        return {Ahead.F11[i], Ahead.P[i], Ahead.Q[i], Ahead.D[i], Ahead.H1[i], Ahead.H2[i]};
    }
    double GetShrink() const noexcept { return Shrink; }

    // One sample of one channel, for a sample x of type double or DoublePair (two channels in the
    // lanes of one vector). Both types do the same operations in the same order, so they give the
    // same bits.
    template <typename T>
    static T Process(const Coefficients& c, double shrink, T& u1, T& u2, T x) noexcept
    {
        if (shrink != 1.0)
        {
            u1 = u1 * shrink;
            u2 = u2 * shrink;
        }
        const T e = x - u2;
        // The output is guarded as well: tiny weights on tiny states would give denormal floats.
        const T y = kill_denormal((c.D * x + c.H1 * u1) + c.H2 * u2);
        const T band = c.F11 * u1 + c.P * e;
        u2 = kill_denormal((u2 + c.P * u1) + c.Q * e);
        u1 = kill_denormal(band);
        return y;
    }

    // A single channel with the history the section holds: Advance, then Process.
    double ClockProcess(double x) noexcept
    {
        Advance();
        return Process(GetCoefficients(), Shrink, Own.U1, Own.U2, x);
    }

    float ClockProcess(float x) noexcept { return static_cast<float>(ClockProcess(static_cast<double>(x))); }

    // Clears the own history; the coefficients and a glide in progress stay.
    void Flush() noexcept { Own = History{}; }

    // The design the section glides to, or has reached, and the one in use.
    const Prototype& GetTarget() const noexcept { return Target; }
    Prototype GetPrototype() const noexcept;
    const History& GetHistory() const noexcept { return Own; }
    // Steps of the glide still to come; 0 when none is pending.
    int32_t GetRemaining() const noexcept { return Remaining; }

    // The prototype of a cookbook design, if its poles lie strictly inside the unit circle.
    static bool PrototypeOf(const double (&b)[3], const double (&a)[3], Prototype& out) noexcept;
    static Coefficients CoefficientsOf(const Prototype& p) noexcept
    {
        const double a = 1.0 / (1.0 + p.G * (p.G + p.K));
        const double a2 = p.G * a;
        const double a3 = p.G * a2;
        // The mix of input, band and low, each written through the states before the sample.
        const double m1 = p.K * p.Band;
        const double m2 = p.Low;
        return {(a + a) - 1.0,
                a2 + a2,
                a3 + a3,
                (p.Nyquist + m1 * a2) + m2 * a3,
                m1 * a + m2 * a2,
                m2 * (1.0 - a3) - m1 * a2};
    }

private:
    void NextStep() noexcept
    {
        if (Next == Filled)
            FillAhead();
        Column = Next++;
        Shrink = ShrinkPerStep;
        ++Taken;
        --Remaining;
    }

    // Computes the glide's next steps, up to a block of them.
    void FillAhead() noexcept;
    [[gnu::always_inline]] inline void FillAheadBody() noexcept;
#ifdef UNSPILLER_VECTOR_VERSIONS
    UNSPILLER_AVX2 void FillAheadAvx2() noexcept;
    UNSPILLER_AVX512 void FillAheadAvx512() noexcept;
#endif
    // Step `step` of the glide on its straight path (0 is where it starts), with its damping.
    static Prototype Along(const Prototype& from, const Prototype& increment, int32_t step, double damping) noexcept
    {
        const auto k = static_cast<double>(step);
        return {from.G + k * increment.G, damping, from.Nyquist + k * increment.Nyquist,
                from.Band + k * increment.Band, from.Low + k * increment.Low};
    }

    // Steps of a glide, a block at a time, each a column of these arrays.
    static constexpr int32_t Block = 32;
    struct Steps
    {
        double K[Block];
        double F11[Block];
        double P[Block];
        double Q[Block];
        double D[Block];
        double H1[Block];
        double H2[Block];
    };

    Prototype Target;
    // The glide: from where, by how much per step (the damping by a factor), how many steps.
    Prototype From;
    Prototype Increment;
    double DampingRatio = 1.0;
    double ShrinkPerStep = 1.0;
    double Shrink = 1.0;
    int32_t Length = 1;
    int32_t Computed = 0;  // steps of the glide computed so far
    int32_t Taken = 0;     // steps taken: the one in use, 0 before the first
    int32_t Remaining = 0; // steps still to be taken
    int32_t Column = 0;    // of the coefficients in use
    int32_t Next = 0;
    int32_t Filled = 0;
    Steps Ahead;
    History Own;
};
