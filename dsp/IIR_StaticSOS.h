#pragma once

// A normalised second-order section that holds a design and a cleared history. It receives every
// design of its owner but no audio runs through it.
class IIR_StaticSOS
{
public:
    IIR_StaticSOS() noexcept = default;

    // b = {b0, b1, b2}, a = {a0, a1, a2}; normalises and clears the history.
    void SetParam(const double (&b)[3], const double (&a)[3]) noexcept;
    void Flush() noexcept;

    double GetB1() const noexcept { return B1; }
    double GetB2() const noexcept { return B2; }
    double GetA1() const noexcept { return A1; }
    double GetA2() const noexcept { return A2; }
    double GetGain() const noexcept { return Gain; }

private:
    double B1 = 0.0;
    double B2 = 0.0;
    double A1 = 0.0;
    double A2 = 0.0;
    double Gain = 1.0;
    double X1 = 0.0;
    double X2 = 0.0;
    double Y1 = 0.0;
    double Y2 = 0.0;
};
