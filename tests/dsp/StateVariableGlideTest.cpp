#include "EQ_RBJ.h"
#include "IIR_DynamicSOS.h"
#include "StateVariableForm.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Coefficients = IIR_DynamicSOS::Coefficients;

struct Named
{
    std::string name;
    Coefficients k;
};

Coefficients Designed(EQ_RBJ::RBJ_Filter request)
{
    EQ_RBJ filter;
    filter.SetParam(request, 0);
    return filter.GetDynamicSOS().GetCoefficients();
}

EQ_RBJ::RBJ_Filter ClosedShelf(float rate, float corner)
{
    return {EQ_RBJ::RBJ_HighShelf, rate, corner, -50.0f, 1.0f};
}

EQ_RBJ::RBJ_Filter KeyBandPass(float rate, float centre, float q)
{
    return {EQ_RBJ::RBJ_BandPass, rate, centre, 0.0f, Q2Bandwidth(q, centre, rate)};
}

// Sections of every kind the product runs: pass-through, complex and real poles, and designs with
// poles close to z = 1 and z = -1.
std::vector<Named> Sections()
{
    return {
        {"pass-through", {0.0, 0.0, 0.0, 0.0, 1.0}},
        {"resonant pair", {0.5, 0.2, -2.0 * 0.9 * std::cos(0.3), 0.81, 0.8}},
        {"two real poles", {0.4, -0.1, -1.1, 0.24, 1.1}},
        {"key band-pass, 20 Hz, Q 8, 768 kHz", Designed(KeyBandPass(768000.0f, 20.0f, 8.0f))},
        {"key band-pass, 500 Hz, Q 0.01, 8 kHz", Designed(KeyBandPass(8000.0f, 500.0f, 0.01f))},
        {"closed shelf, 25 Hz, 48 kHz", Designed(ClosedShelf(48000.0f, 25.0f))},
        {"closed shelf, 0.48 of 8 kHz", Designed(ClosedShelf(8000.0f, 3840.0f))},
    };
}

StateVariableForm FormOf(const Coefficients& k)
{
    return {k.B1, k.B2, k.A1, k.A2, k.Gain};
}

// The direct form as the section defines it: the history holds the gain-scaled input.
double DirectStep(const Coefficients& k, DirectFormHistory& h, double x)
{
    const double g = k.Gain * x;
    const double y = ((k.B1 * h.X1 + g) + k.B2 * h.X2) - k.A1 * h.Y1 - k.A2 * h.Y2;
    h = {g, h.X1, y, h.Y1};
    return y;
}

double Input(int i)
{
    return std::sin(0.37 * i) + 0.5 * std::cos(2.1 * i) + (i % 17 == 0 ? 1.0 : 0.0);
}

TEST(StateVariableForm, IsTheSameSectionAndCarriesAHistoryBothWays)
{
    for (const Named& s : Sections())
    {
        const StateVariableForm form = FormOf(s.k);
        DirectFormHistory direct{0.0, 0.0, 0.0, 0.0};
        StateVariableHistory variable{0.0, 0.0, 0.0, 0.0};
        double scale = 1e-12;
        auto expectSame = [&](double a, double b, int i, const char* when)
        {
            scale = std::max(scale, std::fabs(a));
            ASSERT_NEAR(a, b, 1e-7 * scale) << s.name << ", " << when << ", sample " << i;
        };
        for (int i = 0; i < 300; ++i)
            expectSame(DirectStep(s.k, direct, Input(i)), form.Process(variable, Input(i)), i, "from silence");

        // Direct form -> state-variable form: the same output from here on.
        variable = form.FromDirectForm(direct);
        for (int i = 300; i < 600; ++i)
            expectSame(DirectStep(s.k, direct, Input(i)), form.Process(variable, Input(i)), i, "after FromDirectForm");

        // State-variable form -> direct form.
        direct = form.ToDirectForm(variable);
        for (int i = 600; i < 900; ++i)
            expectSame(DirectStep(s.k, direct, Input(i)), form.Process(variable, Input(i)), i, "after ToDirectForm");
    }
}

// Without input the states never grow, whatever the coefficients of each sample, and the output
// never exceeds RingBound of the states it started from.
TEST(StateVariableForm, WithoutInputNeitherStatesNorOutputGrow)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto randomStablePoles = [&](double& a1, double& a2)
    {
        const double radius = 0.999999 * std::sqrt(unit(random));
        if (unit(random) < 0.5)
        {
            const double angle = 3.14159 * unit(random);
            a1 = -2.0 * radius * std::cos(angle);
            a2 = radius * radius;
        }
        else
        {
            const double other = radius * (2.0 * unit(random) - 1.0);
            a1 = -(radius + other);
            a2 = radius * other;
        }
    };
    for (int trial = 0; trial < 2000; ++trial)
    {
        double a1 = 0.0, a2 = 0.0;
        randomStablePoles(a1, a2);
        const StateVariableForm form(2.0 * unit(random) - 1.0, 2.0 * unit(random) - 1.0, a1, a2, 0.1 + unit(random));
        StateVariableHistory h{2.0 * unit(random) - 1.0, 2.0 * unit(random) - 1.0, 0.0, 0.0};
        const double bound = form.RingBound(h.U1, h.U2);
        for (int i = 0; i < 200; ++i)
            ASSERT_LE(std::fabs(form.Process(h, 0.0)), bound * (1.0 + 1e-9) + 1e-15) << "trial " << trial;

        // One sample each with other coefficients: the vector of the states never lengthens (but
        // for the denormal guard's grid near 1e-18, about 2e-34 wide).
        for (int i = 0; i < 20; ++i)
        {
            randomStablePoles(a1, a2);
            const StateVariableForm step(0.0, 0.0, a1, a2, 1.0);
            const double before = std::hypot(h.U1, h.U2);
            step.Process(h, 0.0);
            ASSERT_LE(std::hypot(h.U1, h.U2), before * (1.0 + 1e-12) + 1e-33) << "trial " << trial;
        }
    }
}

void SetImmediately(IIR_DynamicSOS& section, const Coefficients& k)
{
    section.SetParam({k.B1, k.B2}, {k.A1, k.A2}, k.Gain, 0);
}

void Glide(IIR_DynamicSOS& section, const Coefficients& k)
{
    section.SetParam({k.B1, k.B2}, {k.A1, k.A2}, k.Gain, 32);
}

// Noise long enough for the closed 20 kHz shelf to settle, then the glide to a 20 Hz corner.
struct ShelfJump
{
    std::vector<float> input = testsignals::MakeNoise(48000, 0.5, 11);
    Coefficients from = Designed(ClosedShelf(48000.0f, 20000.0f));
    Coefficients to = Designed(ClosedShelf(48000.0f, 20.0f));
    long at = 24000;

    // Peak from `at` on; the section glides at `at` unless `steady`.
    float Run(IIR_DynamicSOS& section, bool glide, std::vector<double>* out = nullptr) const
    {
        SetImmediately(section, from);
        float peak = 0.0f;
        for (long i = 0; i < static_cast<long>(input.size()); ++i)
        {
            if (i == at && glide)
                Glide(section, to);
            const double y = section.ClockProcess(static_cast<double>(input[static_cast<std::size_t>(i)]));
            if (out != nullptr)
                out->push_back(y);
            if (i >= at)
                peak = std::max(peak, static_cast<float>(std::fabs(y)));
        }
        return peak;
    }
};

TEST(DynamicSOSForms, GlideMuchCloserToDCRunsAsStateVariableAndCannotThump)
{
    const ShelfJump jump;
    auto steady = std::make_unique<IIR_DynamicSOS>();
    const float unchanged = jump.Run(*steady, false);
    auto steadyAtTarget = std::make_unique<IIR_DynamicSOS>();
    SetImmediately(*steadyAtTarget, jump.to);
    float unchangedTarget = 0.0f;
    for (long i = 0; i < static_cast<long>(jump.input.size()); ++i)
    {
        const double y = steadyAtTarget->ClockProcess(static_cast<double>(jump.input[static_cast<std::size_t>(i)]));
        if (i >= jump.at)
            unchangedTarget = std::max(unchangedTarget, static_cast<float>(std::fabs(y)));
    }
    const float reference = std::max(unchanged, unchangedTarget);

    auto heard = std::make_unique<IIR_DynamicSOS>();
    SetImmediately(*heard, jump.from);
    Glide(*heard, jump.to);
    EXPECT_TRUE(heard->RunsAsStateVariable());
    EXPECT_LE(jump.Run(*heard, true), 1.5f * reference);
    EXPECT_FALSE(heard->RunsAsStateVariable()) << "back in the direct form after the glide";

    // The direct form all through is the thump this form prevents.
    auto direct = std::make_unique<IIR_DynamicSOS>();
    direct->SetStateVariableGlides(false);
    EXPECT_GT(jump.Run(*direct, true), 3.0f * reference);
}

// Glides below the threshold, between sections that pass everything, and every glide of a section
// told to keep the direct form run exactly as the direct form always did.
TEST(DynamicSOSForms, OtherGlidesKeepTheDirectFormToTheBit)
{
    const Coefficients passThrough{0.0, 0.0, 0.0, 0.0, 1.0};
    struct Pair
    {
        const char* name;
        Coefficients from;
        Coefficients to;
    };
    const Pair pairs[] = {
        {"resonant to wide",
         {0.5, 0.2, -2.0 * 0.9 * std::cos(0.3), 0.81, 0.8},
         {-0.3, 0.1, -2.0 * 0.7 * std::cos(1.0), 0.49, 1.3}},
        {"shelf 2000 -> 800 Hz", Designed(ClosedShelf(48000.0f, 2000.0f)), Designed(ClosedShelf(48000.0f, 800.0f))},
        {"pass-through to a shelf at 0 dB, 25 Hz", passThrough,
         Designed({EQ_RBJ::RBJ_HighShelf, 48000.0f, 25.0f, 0.0f, 1.0f})},
    };
    for (const Pair& p : pairs)
    {
        auto allowed = std::make_unique<IIR_DynamicSOS>();
        auto direct = std::make_unique<IIR_DynamicSOS>();
        direct->SetStateVariableGlides(false);
        for (IIR_DynamicSOS* s : {allowed.get(), direct.get()})
            SetImmediately(*s, p.from);
        for (int i = 0; i < 400; ++i)
        {
            if (i == 100)
            {
                Glide(*allowed, p.to);
                Glide(*direct, p.to);
                EXPECT_FALSE(allowed->RunsAsStateVariable()) << p.name;
            }
            ASSERT_EQ(allowed->ClockProcess(Input(i)), direct->ClockProcess(Input(i))) << p.name << ", sample " << i;
        }
    }
}

// A section told to keep the direct form measures what that form rang up beyond the
// state-variable form; from there on the two outputs differ by no more than the measured ring.
TEST(DynamicSOSForms, UnheardGlideMeasuresItsRing)
{
    const ShelfJump jump;
    std::vector<double> heardOut, unheardOut;
    auto heard = std::make_unique<IIR_DynamicSOS>();
    jump.Run(*heard, true, &heardOut);
    auto unheard = std::make_unique<IIR_DynamicSOS>();
    unheard->SetStateVariableGlides(false);
    jump.Run(*unheard, true, &unheardOut);

    const IIR_DynamicSOS::Ring ring = unheard->TakeUnheardRing();
    EXPECT_GT(ring.Amplitude, 0.5);
    EXPECT_GT(ring.Radius, 0.99);
    EXPECT_LT(ring.Radius, 1.0);
    EXPECT_GT(ring.LargestInput, 0.0);
    EXPECT_EQ(unheard->TakeUnheardRing().Amplitude, 0.0) << "taken once";

    const std::size_t glideEnd = static_cast<std::size_t>(jump.at) + 32;
    double largest = 0.0;
    for (std::size_t i = glideEnd; i < heardOut.size(); ++i)
    {
        const double difference = std::fabs(heardOut[i] - unheardOut[i]);
        largest = std::max(largest, difference);
        ASSERT_LE(difference, ring.Amplitude * 1.000001) << "sample " << i;
    }
    EXPECT_GT(largest, 0.3 * ring.Amplitude) << "the bound is not far off";
}

// Heard from the middle of such a glide on, the section continues from the states the form
// alongside reached: exactly as a section heard from the start.
TEST(DynamicSOSForms, ContinueAsHeardTakesOverTheStatesAlongside)
{
    const Coefficients from = Designed(KeyBandPass(48000.0f, 500.0f, 8.0f));
    const Coefficients to = Designed(KeyBandPass(48000.0f, 20.0f, 8.0f));
    auto heard = std::make_unique<IIR_DynamicSOS>();
    auto late = std::make_unique<IIR_DynamicSOS>();
    late->SetStateVariableGlides(false);
    for (IIR_DynamicSOS* s : {heard.get(), late.get()})
    {
        SetImmediately(*s, from);
        for (int i = 0; i < 500; ++i)
            s->ClockProcess(Input(i));
        Glide(*s, to);
    }
    EXPECT_TRUE(late->RunsUnheardGlide());
    for (int i = 500; i < 510; ++i)
    {
        heard->ClockProcess(Input(i));
        late->ClockProcess(Input(i));
    }
    late->ContinueAsHeard();
    EXPECT_TRUE(late->RunsAsStateVariable());
    for (int i = 510; i < 2000; ++i)
        ASSERT_EQ(heard->ClockProcess(Input(i)), late->ClockProcess(Input(i))) << "sample " << i;
}

// A section that takes over another's glide changes the form of its own history as it would had it
// designed the glide itself (the expander's shelves share one design).
TEST(DynamicSOSForms, CopiedGlideChangesFormLikeADesignedOne)
{
    const ShelfJump jump;
    auto designer = std::make_unique<IIR_DynamicSOS>();
    auto copier = std::make_unique<IIR_DynamicSOS>();
    SetImmediately(*designer, jump.from);
    SetImmediately(*copier, jump.from);
    for (int i = 0; i < 1000; ++i)
    {
        designer->ClockProcess(Input(i));
        copier->ClockProcess(Input(i + 5000));
    }
    auto self = std::make_unique<IIR_DynamicSOS>(*copier);

    Glide(*designer, jump.to);
    copier->CopyCoefficientsFrom(*designer);
    Glide(*self, jump.to);
    EXPECT_TRUE(copier->RunsAsStateVariable());
    EXPECT_TRUE(copier->HasSameCoefficientsAs(*designer));
    for (int i = 1000; i < 3000; ++i)
        ASSERT_EQ(copier->ClockProcess(Input(i)), self->ClockProcess(Input(i))) << "sample " << i;
}
} // namespace
