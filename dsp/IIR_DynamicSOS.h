#pragma once

#include "NumericHelpers.h"

#include <array>
#include <cstdint>

// A normalised second-order section, H(z) = Gain (1 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2),
// that spreads a change of coefficients over up to 4096 samples. The glide is precomputed at the
// change, one coefficient set per sample: the gain moves linearly, the poles along the geometry of
// the pole pair, and the zeros so that the gain at DC and at Nyquist moves linearly. Per sample the
// section only loads the next set. At about 160 kB per object, owners keep sections on the heap.
class IIR_DynamicSOS
{
public:
    static constexpr int32_t MaxSteps = 4096;

    struct Coefficients
    {
        double B1;
        double B2;
        double A1;
        double A2;
        double Gain;
    };

    IIR_DynamicSOS() noexcept;

    // b = {b0, b1, b2}, a = {a0, a1, a2}: normalised, then handed to the overload below.
    void SetParam(const double (&b)[3], const double (&a)[3], int32_t steps) noexcept;
    // steps <= 0 changes at once and clears the history; otherwise a glide of min(steps, 4096).
    void SetParam(const double (&bn)[2], const double (&an)[2], double gain, int32_t steps) noexcept;

    double ClockProcess(double x) noexcept
    {
        if (Index >= 0)
        {
            B1 = TableB1[Index];
            B2 = TableB2[Index];
            A1 = TableA1[Index];
            A2 = TableA2[Index];
            Gain = TableGain[Index];
            --Index;
        }
        // The history holds the gain-scaled input. The order of the sum decides the output bits.
        const double g = Gain * x;
        const double y = kill_denormal(((B1 * X1 + g) + B2 * X2) - A1 * Y1 - A2 * Y2);
        X2 = X1;
        Y2 = Y1;
        X1 = g;
        Y1 = y;
        return y;
    }

    float ClockProcess(float x) noexcept
    {
        return static_cast<float>(ClockProcess(static_cast<double>(x)));
    }

    // Clears the signal history only; the coefficients and a glide in progress stay.
    void Flush() noexcept;

    Coefficients GetCoefficients() const noexcept { return {B1, B2, A1, A2, Gain}; }
    // The glide entry the next sample loads, -1 when no glide is pending.
    int32_t GetIndex() const noexcept { return Index; }
    int32_t GetSteps() const noexcept { return Steps; }
    // Coefficients finite and the history within float range: a history beyond it would come out
    // as an infinite float sample.
    bool IsFinite() const noexcept;

    // True when both sections run the same coefficients at the same point of the same glide.
    bool HasSameCoefficientsAs(const IIR_DynamicSOS& other) const noexcept;
    // Takes over the coefficients in use and the rest of the glide, not the signal history.
    void CopyCoefficientsFrom(const IIR_DynamicSOS& other) noexcept;

private:
    // A pole pair 1 + A1 z^-1 + A2 z^-2 as geometry: a complex pair (re +- j im), or two real poles
    // p1 >= p2 with their midpoint.
    struct PolePair
    {
        bool complex;
        double re;
        double im;
        double p1;
        double p2;
        double mid;
    };

    static PolePair DescribePoles(double a1, double a2) noexcept;
    void FillPoleSteps(const PolePair& from, const PolePair& to, int32_t n) noexcept;

    double B1 = 0.0;
    double B2 = 0.0;
    double A1 = 0.0;
    double A2 = 0.0;
    double Gain = 1.0;
    double X1 = 0.0;
    double X2 = 0.0;
    double Y1 = 0.0;
    double Y2 = 0.0;
    int32_t Index = -1;
    int32_t Steps = 0;
    std::array<double, MaxSteps> TableB1{};
    std::array<double, MaxSteps> TableB2{};
    std::array<double, MaxSteps> TableA1{};
    std::array<double, MaxSteps> TableA2{};
    std::array<double, MaxSteps> TableGain{};
};
