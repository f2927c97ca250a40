#pragma once

#include "DoublePair.h"
#include "NumericHelpers.h"
#include "StateVariableForm.h"
#include "VectorExtension.h"

#include <array>
#include <cstdint>

// A normalised second-order section, H(z) = Gain (1 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2),
// that spreads a change of coefficients over up to 4096 samples. The glide is precomputed at the
// change, one coefficient set per sample: the gain moves linearly, the poles along the geometry of
// the pole pair, and the zeros so that the gain at DC and at Nyquist moves linearly. Per sample the
// section only loads the next set. At about 160 kB per object, owners keep sections on the heap.
//
// The direct form keeps its history through a glide. When a glide brings the poles much closer to
// z = 1 or to the unit circle, the new recursion turns the slope held in that history into a thump
// or a ring many times louder than the signal. Such a glide runs the section in its state-variable
// form instead (StateVariableForm), which cannot ring up; at the glide's end the section returns
// to the direct form with the equivalent history. Every other glide keeps the direct form.
class IIR_DynamicSOS
{
public:
    static constexpr int32_t MaxSteps = 4096;
    // A glide whose DC denominator 1 + A1 + A2 or whose damping 1 / Q shrinks more than this many
    // times needs the state-variable form. The shelf's gain re-tunes and smooth moves stay below.
    static constexpr double StateVariableShrink = 8.0;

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
            if (Form != GlideForm::Direct)
                return ClockProcessOtherForm(x);
            LoadStep();
        }
        return DirectFormStep(x);
    }

    float ClockProcess(float x) noexcept
    {
        return static_cast<float>(ClockProcess(static_cast<double>(x)));
    }

    // While the section runs its direct form (always but in the glides that need the other one),
    // these run it with its state held in locals for as long as the object lives, so that a loop
    // keeps that state in registers. Single runs one section; Pair runs two, at the same point of
    // their glides, each on its own samples in one lane of a vector. Every lane does exactly the
    // arithmetic of ClockProcess(float). They take the state up when made and with Load, and write
    // it back only with Store.
    class Single;
    class Pair;
    bool IsDirectForm() const noexcept { return Form == GlideForm::Direct; }
    // The steps of the glide still to come are the same in both, to the bit.
    bool HasSamePendingSteps(const IIR_DynamicSOS& other) const noexcept;

    // Clears the signal history only; the coefficients and a glide in progress stay.
    void Flush() noexcept;

    // Whether the glides that later SetParam calls start may run in the state-variable form; true
    // unless set otherwise. An owner that does not listen to the output (a level detector) may
    // keep the direct form, and so the output bits it always had. A glide that needed the other
    // form then runs with that form alongside, to find how loud the direct form rang up beyond it.
    void SetStateVariableGlides(bool allowed) noexcept { StateVariableGlides = allowed; }

    // What the direct form rang up beyond the state-variable form in such glides: the largest
    // output it can still add without input, the radius of the slower pole with which it dies
    // away, and the largest input the glides met.
    struct Ring
    {
        double Amplitude;
        double Radius;
        double LargestInput;
    };
    // The ring measured at the end of such glides since the previous call (zeros for none).
    Ring TakeUnheardRing() noexcept;
    // True while such a glide runs.
    bool RunsUnheardGlide() const noexcept { return Form == GlideForm::DirectWithStateVariableAlongside; }
    // The owner listens from now on: a glide in progress that needed the state-variable form
    // continues in it, from the states the form alongside has reached.
    void ContinueAsHeard() noexcept;
    // No history at all: nothing can ring.
    bool IsSilent() const noexcept;

    Coefficients GetCoefficients() const noexcept { return {B1, B2, A1, A2, Gain}; }
    // The glide entry the next sample loads, -1 when no glide is pending.
    int32_t GetIndex() const noexcept { return Index; }
    int32_t GetSteps() const noexcept { return Steps; }
    // True while a glide runs in the state-variable form.
    bool RunsAsStateVariable() const noexcept { return Form == GlideForm::StateVariable; }
    // Coefficients finite and every state within float range: a state beyond it would come out
    // as an infinite float sample.
    bool IsFinite() const noexcept;

    // True when both sections run the same coefficients at the same point of the same glide.
    bool HasSameCoefficientsAs(const IIR_DynamicSOS& other) const noexcept;
    // Takes over the coefficients in use and the rest of the glide, not the signal history.
    void CopyCoefficientsFrom(const IIR_DynamicSOS& other) noexcept;

private:
    enum class GlideForm : uint8_t
    {
        Direct,
        StateVariable,
        DirectWithStateVariableAlongside
    };

    void LoadStep() noexcept
    {
        B1 = TableB1[Index];
        B2 = TableB2[Index];
        A1 = TableA1[Index];
        A2 = TableA2[Index];
        Gain = TableGain[Index];
        --Index;
    }

    double DirectFormStep(double x) noexcept
    {
        // The history holds the gain-scaled input. The order of the sum decides the output bits.
        const double g = Gain * x;
        const double y = kill_denormal(((B1 * X1 + g) + B2 * X2) - A1 * Y1 - A2 * Y2);
        X2 = X1;
        Y2 = Y1;
        X1 = g;
        Y1 = y;
        return y;
    }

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

    // A coefficient set with what a glide needs to know of its ends.
    struct Description
    {
        Coefficients Set;
        PolePair Poles;
        double DC;      // the gain at z = 1
        double Nyquist; // the gain at z = -1

        // Inlined: its result is read field by field at once, and a copy through memory would
        // stall the reads on the stores.
        [[gnu::always_inline]] static inline Description Of(const Coefficients& c) noexcept;
        // The very same set, to the bit.
        bool Describes(const Coefficients& c) const noexcept;
    };

    template <typename Divide>
    [[gnu::always_inline]] inline void FillGlide(const Description& from, const Description& to, int32_t n) noexcept;
#ifdef UNSPILLER_VECTOR_VERSIONS
    // Filling a glide is most of the cost of a re-design, and its divisions bound it: wider vectors
    // carry four or eight divisions instead of two.
    template <typename Divide>
    UNSPILLER_AVX2 void FillGlideAvx2(const Description& from, const Description& to, int32_t n) noexcept;
    template <typename Divide>
    UNSPILLER_AVX512 void FillGlideAvx512(const Description& from, const Description& to, int32_t n) noexcept;
#endif
    // The version for this CPU. A plain test, not a version the loader picks (ifunc): the loader
    // would run that choice before a sanitizer's runtime is up, in programs that link the core.
    template <typename Divide>
    void FillGlideOnThisCpu(const Description& from, const Description& to, int32_t n) noexcept;

    bool GlideNeedsStateVariable(const double (&bn)[2], const double (&an)[2], double gain) const noexcept;
    // Out of the way of the direct form, which nearly every sample takes.
    [[gnu::cold]] double ClockProcessOtherForm(double x) noexcept;
    StateVariableForm FormInUse() const noexcept { return {B1, B2, A1, A2, Gain}; }
    // Moves the history into the given form, for the coefficients in use.
    void ChangeForm(GlideForm to) noexcept;
    // The ring that the direct form has beyond the state-variable form alongside, at the end of a
    // glide that had both.
    void MeasureUnheardRing() noexcept;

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
    // The target of the latest glide (once there was one): the old end of the next glide after
    // this one has run.
    bool HasTarget = false;
    Description Target{};
    GlideForm Form = GlideForm::Direct;
    bool StateVariableGlides = true;
    // The state-variable states while Form is not Direct.
    StateVariableHistory Variable{0.0, 0.0, 0.0, 0.0};
    double Damping = 0.0;  // 1 / Q of the coefficients in use while Form is not Direct
    double LargestInput = 0.0; // of the glide run with the state-variable form alongside
    Ring UnheardRing{0.0, 0.0, 0.0};
    std::array<double, MaxSteps> TableB1{};
    std::array<double, MaxSteps> TableB2{};
    std::array<double, MaxSteps> TableA1{};
    std::array<double, MaxSteps> TableA2{};
    std::array<double, MaxSteps> TableGain{};
};

class IIR_DynamicSOS::Single
{
public:
    explicit Single(IIR_DynamicSOS& section) noexcept : Section(section) { Load(); }
    Single(const Single&) = delete;
    Single& operator=(const Single&) = delete;

    void Load() noexcept
    {
        B1 = Section.B1;
        B2 = Section.B2;
        A1 = Section.A1;
        A2 = Section.A2;
        Gain = Section.Gain;
        X1 = Section.X1;
        X2 = Section.X2;
        Y1 = Section.Y1;
        Y2 = Section.Y2;
        Index = Section.Index;
    }

    void Store() noexcept
    {
        Section.B1 = B1;
        Section.B2 = B2;
        Section.A1 = A1;
        Section.A2 = A2;
        Section.Gain = Gain;
        Section.X1 = X1;
        Section.X2 = X2;
        Section.Y1 = Y1;
        Section.Y2 = Y2;
        Section.Index = Index;
    }

    float Step(float x) noexcept
    {
        if (Index >= 0)
        {
            B1 = Section.TableB1[Index];
            B2 = Section.TableB2[Index];
            A1 = Section.TableA1[Index];
            A2 = Section.TableA2[Index];
            Gain = Section.TableGain[Index];
            --Index;
        }
        // As DirectFormStep: the order of the sum decides the output bits.
        const double g = Gain * static_cast<double>(x);
        const double y = kill_denormal(((B1 * X1 + g) + B2 * X2) - A1 * Y1 - A2 * Y2);
        X2 = X1;
        Y2 = Y1;
        X1 = g;
        Y1 = y;
        return static_cast<float>(y);
    }

private:
    IIR_DynamicSOS& Section;
    double B1, B2, A1, A2, Gain, X1, X2, Y1, Y2;
    int32_t Index;
};

class IIR_DynamicSOS::Pair
{
public:
    // With sharedSteps both lanes load their glide steps from the first section's tables, whose
    // steps the caller has made sure the second section holds too; the second's tables are then
    // left as they are.
    Pair(IIR_DynamicSOS& first, IIR_DynamicSOS& second, bool sharedSteps) noexcept
        : A(first), B(second), StepsOfB(sharedSteps ? first : second)
    {
        Load();
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    void Load() noexcept
    {
        B1 = MakePair(A.B1, B.B1);
        B2 = MakePair(A.B2, B.B2);
        A1 = MakePair(A.A1, B.A1);
        A2 = MakePair(A.A2, B.A2);
        Gain = MakePair(A.Gain, B.Gain);
        X1 = MakePair(A.X1, B.X1);
        X2 = MakePair(A.X2, B.X2);
        Y1 = MakePair(A.Y1, B.Y1);
        Y2 = MakePair(A.Y2, B.Y2);
        Index = A.Index;
    }

    void Store() noexcept
    {
        StoreLane(A, First);
        StoreLane(B, Second);
    }

    void Step(float& a, float& b) noexcept
    {
        if (Index >= 0)
        {
            B1 = MakePair(A.TableB1[Index], StepsOfB.TableB1[Index]);
            B2 = MakePair(A.TableB2[Index], StepsOfB.TableB2[Index]);
            A1 = MakePair(A.TableA1[Index], StepsOfB.TableA1[Index]);
            A2 = MakePair(A.TableA2[Index], StepsOfB.TableA2[Index]);
            Gain = MakePair(A.TableGain[Index], StepsOfB.TableGain[Index]);
            --Index;
        }
        // As DirectFormStep, lane by lane, the offset of kill_denormal added and removed apart.
        const DoublePair offset = MakePair(1e-18, 1e-18);
        const DoublePair g = Gain * MakePair(static_cast<double>(a), static_cast<double>(b));
        const DoublePair raised = (((B1 * X1 + g) + B2 * X2) - A1 * Y1 - A2 * Y2) + offset;
        const DoublePair y = raised - offset;
        X2 = X1;
        Y2 = Y1;
        X1 = g;
        Y1 = y;
        a = static_cast<float>(First(y));
        b = static_cast<float>(Second(y));
    }

private:
    template <typename Lane>
    void StoreLane(IIR_DynamicSOS& s, Lane lane) noexcept
    {
        s.B1 = lane(B1);
        s.B2 = lane(B2);
        s.A1 = lane(A1);
        s.A2 = lane(A2);
        s.Gain = lane(Gain);
        s.X1 = lane(X1);
        s.X2 = lane(X2);
        s.Y1 = lane(Y1);
        s.Y2 = lane(Y2);
        s.Index = Index;
    }

    IIR_DynamicSOS& A;
    IIR_DynamicSOS& B;
    const IIR_DynamicSOS& StepsOfB;
    DoublePair B1, B2, A1, A2, Gain, X1, X2, Y1, Y2;
    int32_t Index;
};

