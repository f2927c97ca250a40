#pragma once

#include "IIR_DynamicSOS.h"
#include "IIR_StaticSOS.h"

#include <cstdint>

// Second-order filter designed by the formulas of the Audio EQ Cookbook, running its audio through
// a section that glides from the previous design to the new one. The four designs whose width is a
// bandwidth in octaves use half of the cookbook's alpha, so they are narrower than the cookbook's.
class EQ_RBJ
{
public:
    // Design numbers, the values of RBJ_Filter::Type; any other value designs nothing.
    enum Design : int32_t
    {
        RBJ_HighPass = 0,
        RBJ_LowPass = 1,
        RBJ_BandPass = 2,      // constant 0 dB peak gain
        RBJ_BandPassSkirt = 3, // constant skirt gain
        RBJ_Notch = 4,
        RBJ_AllPass = 5,
        RBJ_HighShelf = 6,
        RBJ_LowShelf = 7,
        RBJ_Peaking = 8
    };

    struct RBJ_Filter
    {
        int32_t Type;
        float SampleRate; // Hz
        float Freq;       // Hz: corner, or centre of band-pass, notch, all-pass and peaking
        float GainDb;     // shelves and peaking only
        float QBwSlope;   // octaves for designs 2 to 5, slope for 6 and 7, Q for 8
    };

    EQ_RBJ() noexcept;

    // The parts of a design that depend on one input each, kept while that input stays the same to
    // the bit: the cosine and sine of w0, the shelves' amplitude 10^(gain / 40), their slope term
    // 1 / S - 1 and the root in their alpha. A shelf re-designed at a new gain then needs only the
    // power of ten and its root.
    class DesignMemo
    {
    public:
        double Cos(double w0) noexcept;
        double Sin(double w0) noexcept;
        double Amplitude(double gainDb) noexcept;
        double SlopeTerm(double slope) noexcept;
        double Root(double x) noexcept;

    private:
        void Angle(double w0) noexcept;

        bool HasAngle = false, HasAmplitude = false, HasSlopeTerm = false, HasRoot = false;
        double W0 = 0.0, CosW0 = 0.0, SinW0 = 0.0;
        double AmplitudeOf = 0.0, AmplitudeValue = 0.0;
        double SlopeOf = 0.0, SlopeValue = 0.0;
        double RootOf = 0.0, RootValue = 0.0;
    };

    // Designs the request and glides to it over `steps` samples (at most 4096; 0 or less: at once).
    // A request equal to the current one in all five fields changes nothing.
    void SetParam(RBJ_Filter request, int32_t steps) noexcept;

    // One sample through the filter's own history.
    float ClockProcess_Dynamic(float x) noexcept { return DynamicSOS.ClockProcess(x); }

    // Clears the filter's own history; the design and a glide in progress stay.
    void Flush() noexcept { DynamicSOS.Flush(); }

    const RBJ_Filter& GetCurrent() const noexcept { return Current; }
    // The section that carries the audio: an owner that runs several channels through one design
    // advances it once per sample and keeps a history per channel.
    IIR_DynamicSOS& GetDynamicSOS() noexcept { return DynamicSOS; }
    const IIR_DynamicSOS& GetDynamicSOS() const noexcept { return DynamicSOS; }
    // The latest design, not normalised, and as a normalised section with a cleared history.
    const double (&GetNumCoefs() const noexcept)[3] { return NumCoefs; }
    const double (&GetDenCoefs() const noexcept)[3] { return DenCoefs; }
    IIR_StaticSOS GetStaticSOS() const noexcept;

private:
    RBJ_Filter Current;
    IIR_DynamicSOS DynamicSOS;
    double NumCoefs[3] = {1.0, 0.0, 0.0};
    double DenCoefs[3] = {1.0, 0.0, 0.0};
    DesignMemo Memo;
};

// Bandwidth in octaves at which the cookbook's band-pass relation gives quality q at freq.
float Q2Bandwidth(float q, float freq, float sampleRate) noexcept;

// Inverse hyperbolic sine in float; odd to the bit, and -0 at 0.
float ASinH(float x) noexcept;
