// Fuzzes the audio path as hosts of every quality drive it. Each input is a session: a deliverable
// variant (generic, Mono, Stereo) in a layout it allows, a rate from 8 kHz to 768 kHz, an announced
// block size up to 8192 and any recalled settings; then parameter changes (normalised values, the
// range's ends, values out of range, NaN, infinities, subnormals), layout and rate changes with and
// without a new prepareToPlay, the host's own bypass, and blocks of 0 to 16384 frames (so also beyond
// the announced maximum); then half a second (at most 32768 frames) of a drum with spill in the
// announced blocks, so that what the last changes set up is heard. The choices come from the input
// while it lasts and then from a generator seeded by it, so short inputs make full sessions too.
//
// Input signal: finite samples of magnitude up to 1e6 (120 dB above full scale): drum hits, noise,
// tones, steps, silence, subnormal levels and raw float patterns; now and then one sample of a
// block is a NaN or an infinity.
//
// Checks, besides AddressSanitizer and UBSan:
// - finite input gives finite output: every output sample is finite unless a non-finite input
//   sample came in at most one look-ahead (the reported latency) before it;
// - the output's peak stays within 1.5 times what the filters in use give without a change, times
//   the largest finite input sample so far. A filter held at one design turns an input of peak 1
//   into at most the sum of the magnitudes of its impulse response; the bound takes the largest such
//   sum over the designs the session has used: the shelf at every corner and rate it had, over every
//   gain from 0 dB down to the lowest Reduction so far, and, once Audition has been on, the key
//   band-pass at every centre, bandwidth and rate it had (the key filter unfiltered counts 1).
//   Besides, 1e-30 for the denormal guards' rounding.
#include "AldercottUnspillerAudioProcessor.h"
#include "EQ_RBJ.h"
#include "tdShelfExpander.h"
#include "FuzzConfiguration.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double MinRate = 8000.0;
constexpr double MaxRate = 768000.0;
constexpr int MaxAnnouncedBlock = 8192;
constexpr int MaxBlock = 16384;
constexpr int MaxSteps = 48;
constexpr int64_t MaxFramesPerSession = 1 << 16;
constexpr int64_t MaxTailFrames = 1 << 15;
constexpr float MaxInput = 1.0e6f;
constexpr double ChangeAllowance = 1.5; // over what the filters in use give without a change
// The denormal guards round the filters' states to multiples of about 2e-34 (the spacing of doubles
// near 1e-18), so input far below that comes out as a few such steps whatever its own level.
constexpr float GuardResolution = 1.0e-30f;

constexpr double CommonRates[] = {8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0,  48000.0, 88200.0,
                                  96000.0, 176400.0, 192000.0, 352800.0, 384000.0, 705600.0, 768000.0};

constexpr float SpecialValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min() / 2.0f,
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    2.0f,
    0.5f,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    1.0e30f,
};
constexpr int NumNonFiniteSpecialValues = 4; // the first four

// The sum of the magnitudes of a design's impulse response, designed at once and run as the
// filter runs it: the most by which that filter, held unchanged, can raise an input's peak. The
// response is followed until a stretch of 512 samples adds less than 1e-6 of the sum twice in a
// row (or for 2^24 samples). A design is measured once, until many others have been.
class ImpulseSums
{
public:
    double Of(const EQ_RBJ::RBJ_Filter& design)
    {
        const Key key{design.Type, Bits(design.SampleRate), Bits(design.Freq), Bits(design.GainDb), Bits(design.QBwSlope)};
        if (const auto found = Sums.find(key); found != Sums.end())
            return found->second;
        Probe->SetParam(design, 0);
        Probe->Flush();
        constexpr int Stretch = 512;
        double sum = 0.0;
        int quiet = 0;
        for (long n = 0; quiet < 2 && n < (1L << 24); n += Stretch)
        {
            double stretch = 0.0;
            for (int i = 0; i < Stretch; ++i)
                stretch += std::fabs(static_cast<double>(Probe->ClockProcess_Dynamic(n + i == 0 ? 1.0f : 0.0f)));
            sum += stretch;
            quiet = stretch <= 1e-6 * sum ? quiet + 1 : 0;
        }
        if (Sums.size() >= MaxKept)
            Sums.clear();
        Sums.emplace(key, sum);
        return sum;
    }

private:
    using Key = std::tuple<int32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
    static constexpr std::size_t MaxKept = 1 << 16;

    static uint32_t Bits(float x) noexcept
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }

    std::unique_ptr<EQ_RBJ> Probe = std::make_unique<EQ_RBJ>();
    std::map<Key, double> Sums;
};

ImpulseSums& SharedImpulseSums()
{
    static ImpulseSums sums;
    return sums;
}

// The shelf as the core designs it: a high shelf of slope 1 at the core's corner. The largest impulse sum over the gains from 0 dB down to `lowestGainDb`, in steps of 2 dB
// and at `lowestGainDb` itself; the sum changes smoothly with the gain, by less than 0.1 % within a
// step.
double ShelfImpulseSum(float rate, float rangeHz, float lowestGainDb)
{
    const float corner = tdShelfExpander::ShelfCorner(rangeHz, rate);
    double largest = 0.0;
    for (float gain = 0.0f;; gain -= 2.0f)
    {
        const float g = std::max(gain, lowestGainDb);
        largest = std::max(largest, SharedImpulseSums().Of({EQ_RBJ::RBJ_HighShelf, rate, corner, g, 1.0f}));
        if (g <= lowestGainDb)
            return largest;
    }
}

// The key band-pass as the core designs it; a bandwidth of 0 passes the key unfiltered.
double KeyImpulseSum(float rate, float fundamental, float bandwidth)
{
    if (bandwidth == 0.0f)
        return 1.0;
    return SharedImpulseSums().Of(
        {EQ_RBJ::RBJ_BandPass, rate, fundamental, 0.0f, Q2Bandwidth(bandwidth, fundamental, rate)});
}

// UNSPILLER_FUZZ_TRACE=1 in the environment prints every step of a session, to replay a finding.
bool Tracing()
{
    static const bool tracing = std::getenv("UNSPILLER_FUZZ_TRACE") != nullptr;
    return tracing;
}

template <typename... Args>
void Trace(const char* format, Args... args)
{
    if (Tracing())
        std::fprintf(stderr, format, args...);
}

// The session's choices: from the input while it lasts, then from a generator seeded by it.
class Choices
{
public:
    Choices(const uint8_t* data, size_t size) : Data(data, size), Generator(Seed(data, size)) {}

    int Int(int lo, int hi)
    {
        if (Data.remaining_bytes() > 0)
            return Data.ConsumeIntegralInRange(lo, hi);
        const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return static_cast<int>(lo + static_cast<int64_t>(static_cast<uint64_t>(Generator.nextInt64()) % span));
    }

    bool Bool() { return Int(0, 1) == 1; }

    double Real(double lo, double hi)
    {
        if (Data.remaining_bytes() > 0)
            return Data.ConsumeFloatingPointInRange(lo, hi);
        return lo + (hi - lo) * Generator.nextDouble();
    }

    float AnyFloat()
    {
        uint32_t bits = 0;
        if (Data.remaining_bytes() > 0)
            bits = Data.ConsumeIntegral<uint32_t>();
        else
            bits = static_cast<uint32_t>(Generator.nextInt());
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    template <typename T, size_t N>
    const T& Of(const T (&table)[N])
    {
        return table[Int(0, static_cast<int>(N) - 1)];
    }

private:
    static juce::int64 Seed(const uint8_t* data, size_t size)
    {
        uint64_t hash = 1469598103934665603u; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 1099511628211u;
        return static_cast<juce::int64>(hash);
    }

    FuzzedDataProvider Data;
    juce::Random Generator;
};

class Session
{
public:
    explicit Session(Choices& choices) : Choose(choices)
    {
        SelectFuzzVariant(static_cast<FuzzVariant>(Choose.Int(0, NumFuzzVariants - 1)));
        Processor = std::make_unique<AldercottUnspillerAudioProcessor>();
        Layout = PickLayout();
        Rate = PickRate();
        Announced = Choose.Int(1, MaxAnnouncedBlock);
        Processor->setPlayConfigDetails(Layout.inputs, Layout.outputs, Rate, Announced);
        Processor->prepareToPlay(Rate, Announced);
        Trace("start: %s, layout %d/%d, rate %.3f, announced %d\n", GetDeliverableConfiguration().pluginName,
              Layout.inputs, Layout.outputs, Rate, Announced);

        // A session recalled with any settings at all.
        for (int index = 0; index < NumUnspillerParameters; ++index)
            if (Choose.Bool())
                SetParameter(index, PickParameterValue());
    }

    void Run()
    {
        for (int step = 0; step < MaxSteps && Frames < MaxFramesPerSession; ++step)
        {
            switch (Choose.Int(0, 9))
            {
                case 0:
                case 1:
                case 2:
                    SetParameter(Choose.Int(0, NumUnspillerParameters - 1), PickParameterValue());
                    break;
                case 3:
                    // A host that changes the layout, or the rate, between blocks without preparing.
                    Layout = PickLayout();
                    if (Choose.Bool())
                        Rate = PickRate();
                    Processor->setPlayConfigDetails(Layout.inputs, Layout.outputs, Rate, Announced);
                    Trace("layout %d/%d, rate %.3f, not prepared\n", Layout.inputs, Layout.outputs, Rate);
                    break;
                case 4:
                    Rate = PickRate();
                    Announced = Choose.Int(1, MaxAnnouncedBlock);
                    Processor->setPlayConfigDetails(Layout.inputs, Layout.outputs, Rate, Announced);
                    Processor->prepareToPlay(Rate, Announced);
                    Trace("prepared: rate %.3f, announced %d\n", Rate, Announced);
                    break;
                case 5:
                    ProcessBlock(PickBlockSize(), Signal::Chosen, true);
                    break;
                default:
                    ProcessBlock(PickBlockSize(), Signal::Chosen, false);
                    break;
            }
        }

        const auto tailFrames = std::min<int64_t>(MaxTailFrames, static_cast<int64_t>(Rate / 2.0));
        for (int64_t played = 0; played < tailFrames; played += Announced)
            ProcessBlock(Announced, Signal::Drum, false);
    }

private:
    enum class Signal
    {
        Chosen,
        Drum,
    };

    Choices& Choose;
    std::unique_ptr<AldercottUnspillerAudioProcessor> Processor;
    ChannelPair Layout{};
    double Rate = 48000.0;
    int Announced = 512;

    int64_t Frames = 0;           // frames processed so far
    int64_t UncheckedUntil = 0;   // outputs before this frame may carry a non-finite input's effect
    int64_t NonFiniteInputAt = -1;
    float InputPeak = 0.0f;       // the largest finite input magnitude so far
    bool AuditionWasOn = false;
    float LowestReduction = 0.0f; // dB
    double ShelfSum = 1.0;        // the largest impulse sums of the designs used so far
    double KeySum = 1.0;

    void SetParameter(int index, float value)
    {
        Processor->setParameter(index, value);
        Trace("parameter %d = %g\n", index, static_cast<double>(value));
    }

    const ChannelPair& PickLayout()
    {
        const DeliverableConfiguration& configuration = GetDeliverableConfiguration();
        return configuration.channelConfigurations[Choose.Int(0, configuration.numChannelConfigurations - 1)];
    }

    double PickRate()
    {
        return Choose.Bool() ? Choose.Of(CommonRates) : Choose.Real(MinRate, MaxRate);
    }

    float PickParameterValue()
    {
        switch (Choose.Int(0, 4))
        {
            case 0: return static_cast<float>(Choose.Real(0.0, 1.0));
            case 1: return Choose.Bool() ? 1.0f : 0.0f; // the range's ends, where the faults cluster
            case 2: return Choose.Of(SpecialValues);
            case 3: return static_cast<float>(Choose.Real(-2.0, 3.0));
            default: return Choose.AnyFloat();
        }
    }

    int PickBlockSize()
    {
        switch (Choose.Int(0, 3))
        {
            case 0: return Choose.Int(0, Announced);
            case 1: return Announced;
            case 2: return Choose.Int(0, MaxAnnouncedBlock);
            default: return Choose.Int(0, MaxBlock);
        }
    }

    // Hits of peak 0.5 every quarter of a second over spill at -40 dB.
    void FillWithDrum(float* samples, int n, int channel) const
    {
        juce::Random random(Frames * 4 + channel);
        const auto spacing = std::max<int64_t>(1, static_cast<int64_t>(Rate / 4.0));
        const auto decay = static_cast<float>(std::exp(-1.0 / (0.03 * Rate)));
        for (int i = 0; i < n; ++i)
        {
            const auto sinceHit = static_cast<float>((Frames + i) % spacing);
            const float hit = 0.5f * std::pow(decay, sinceHit);
            samples[i] = (random.nextFloat() * 2.0f - 1.0f) * (hit + 0.01f);
        }
    }

    void FillChannel(float* samples, int n)
    {
        const float level = static_cast<float>(std::pow(10.0, Choose.Real(-60.0, 6.0) / 20.0))
                          * (Choose.Int(0, 7) == 0 ? MaxInput / 2.0f : 1.0f);
        juce::Random random(Choose.Int(0, std::numeric_limits<int>::max()));
        switch (Choose.Int(0, 6))
        {
            case 0: std::fill(samples, samples + n, 0.0f); break;
            case 1:
                for (int i = 0; i < n; ++i)
                    samples[i] = (random.nextFloat() * 2.0f - 1.0f) * level;
                break;
            case 2:
            {
                const double step = 2.0 * juce::MathConstants<double>::pi * Choose.Real(10.0, 0.5 * Rate) / Rate;
                for (int i = 0; i < n; ++i)
                    samples[i] = level * static_cast<float>(std::sin(step * static_cast<double>(Frames + i)));
                break;
            }
            case 3:
            {
                const int spacing = Choose.Int(16, 48000);
                const float decay = std::exp(-1.0f / static_cast<float>(Choose.Int(8, 20000)));
                float envelope = 0.0f;
                for (int i = 0; i < n; ++i)
                {
                    if ((Frames + i) % spacing == 0)
                        envelope = level;
                    samples[i] = (random.nextFloat() * 2.0f - 1.0f) * envelope;
                    envelope *= decay;
                }
                break;
            }
            case 4: std::fill(samples, samples + n, Choose.Bool() ? level : -level); break;
            case 5:
                for (int i = 0; i < n; ++i)
                    samples[i] = (random.nextFloat() * 2.0f - 1.0f) * std::numeric_limits<float>::min();
                break;
            default:
                for (int i = 0; i < n; ++i)
                {
                    const auto bits = static_cast<uint32_t>(random.nextInt());
                    float raw = 0.0f;
                    std::memcpy(&raw, &bits, sizeof raw);
                    samples[i] = std::isfinite(raw) && std::fabs(raw) <= MaxInput ? raw : 0.0f;
                }
                break;
        }
    }

    // The designs this block runs with: the settings reach the core at the start of a block.
    void NoteDesignsInUse()
    {
        const auto real = [this](int index) { return NormalisedToRealUnits(index, Processor->getParameter(index)); };
        const auto rate = static_cast<float>(Rate);
        LowestReduction = std::min(LowestReduction, real(ReductionIndex));
        ShelfSum = std::max(ShelfSum, ShelfImpulseSum(rate, real(RangeIndex), LowestReduction));
        KeySum = std::max(KeySum, KeyImpulseSum(rate, real(FundamentalIndex), real(BandwidthIndex)));
    }

    void ProcessBlock(int n, Signal signal, bool hostBypass)
    {
        const int channels = std::max<int>(Layout.inputs, Layout.outputs);
        juce::AudioBuffer<float> buffer(channels, n);
        buffer.clear();
        for (int channel = 0; channel < Layout.inputs; ++channel)
        {
            if (signal == Signal::Drum)
                FillWithDrum(buffer.getWritePointer(channel), n, channel);
            else
                FillChannel(buffer.getWritePointer(channel), n);
        }

        // Now and then a host sends a NaN or an infinity.
        if (signal == Signal::Chosen && n > 0 && Layout.inputs > 0 && Choose.Int(0, 15) == 0)
        {
            const int at = Choose.Int(0, n - 1);
            buffer.setSample(Choose.Int(0, Layout.inputs - 1), at, SpecialValues[Choose.Int(0, NumNonFiniteSpecialValues - 1)]);
            NonFiniteInputAt = Frames + at;
        }
        const int latencyBefore = Processor->getLatencySamples();

        for (int channel = 0; channel < Layout.inputs; ++channel)
            for (int i = 0; i < n; ++i)
                if (const float x = buffer.getSample(channel, i); std::isfinite(x))
                    InputPeak = std::max(InputPeak, std::fabs(x));

        AuditionWasOn = AuditionWasOn || Processor->getParameter(AuditionIndex) != 0.0f;
        NoteDesignsInUse();
        juce::MidiBuffer midi;
        if (hostBypass)
            Processor->processBlockBypassed(buffer, midi);
        else
            Processor->processBlock(buffer, midi);

        // The block may have taken a new rate, and with it a new look-ahead, before the bad sample.
        if (NonFiniteInputAt >= Frames)
        {
            const int latency = std::max(latencyBefore, Processor->getLatencySamples());
            UncheckedUntil = std::max<int64_t>(UncheckedUntil, NonFiniteInputAt + latency + 1);
        }

        const double unchanged = AuditionWasOn ? std::max(ShelfSum, KeySum) : ShelfSum;
        const auto bound = static_cast<float>(ChangeAllowance * unchanged * InputPeak) + GuardResolution;
        if (Tracing())
            Trace("block at %lld: %d frames%s%s, latency %d, output peak %g, input peak so far %g\n",
                  static_cast<long long>(Frames), n, signal == Signal::Drum ? ", drum" : "",
                  hostBypass ? ", host bypass" : "", Processor->getLatencySamples(),
                  static_cast<double>(buffer.getMagnitude(0, n)), static_cast<double>(InputPeak));
        Trace("  impulse sums: shelf %g, key %g%s\n", ShelfSum, KeySum, AuditionWasOn ? " (audition has been on)" : "");
        for (int channel = 0; channel < Layout.outputs; ++channel)
        {
            for (int i = 0; i < n; ++i)
            {
                if (Frames + i < UncheckedUntil)
                    continue;
                const float y = buffer.getSample(channel, i);
                if (!std::isfinite(y))
                    Report("non-finite output", channel, i, n, y, bound);
                if (std::fabs(y) > bound)
                    Report("output peak above the bound", channel, i, n, y, bound);
            }
        }
        Frames += n;
    }

    [[noreturn]] void Report(const char* what, int channel, int i, int n, float y, float bound)
    {
        std::fprintf(stderr,
                     "audio fuzzer: %s: %g at frame %lld of a %d-frame block, output %d; bound %g (input peak %g; "
                     "impulse sums: shelf %g, key %g%s)\n"
                     "  variant %s, layout %d/%d, rate %.3f Hz, announced %d, latency %d, last non-finite input %lld\n"
                     "  parameters:",
                     what, static_cast<double>(y), static_cast<long long>(Frames + i), n, channel,
                     static_cast<double>(bound), static_cast<double>(InputPeak), ShelfSum, KeySum,
                     AuditionWasOn ? ", audition has been on" : "", GetDeliverableConfiguration().pluginName,
                     Layout.inputs, Layout.outputs, Rate, Announced, Processor->getLatencySamples(),
                     static_cast<long long>(NonFiniteInputAt));
        for (int index = 0; index < NumUnspillerParameters; ++index)
            std::fprintf(stderr, " %g", static_cast<double>(Processor->getParameter(index)));
        std::fprintf(stderr, "\n");
        std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    Session session(choices);
    session.Run();
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
