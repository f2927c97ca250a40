#pragma once

#include "AldercottUnspiller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The core driven as a host drives it, watching that it never gets louder than what comes in: every
// output sample finite, and the output's peak at most `bound` times the input's (the main inputs,
// and the key inputs while they are passed). An optional script recorder notes every call, so that
// a session found here can be replayed and kept as a fixture.
namespace coresession
{
using Param = AldercottUnspiller::Param;

class ScriptRecorder;

class CheckedCore
{
public:
    static constexpr int MaxChannels = 2;

    explicit CheckedCore(double bound, ScriptRecorder* recorder = nullptr) : Bound(bound), Recorder(recorder) {}

    void SetSampleRate(float fs);
    void SetParam(const Param& p);
    void Flush();
    void SetExternalKey(bool on);
    // n frames of the current channel count from main and, while the external key is on, from key;
    // each holds MaxChannels channel pointers. The inputs are copied, not changed.
    void Process(long n, const float* const* main, const float* const* key);

    const Param& GetParam() const noexcept { return P; }
    bool ExternalKey() const noexcept { return External; }
    long Frames() const noexcept { return FrameCount; }

    bool Failed() const noexcept { return NonFiniteFrame() >= 0 || !(OutPeak <= Bound * InPeak); }
    double InputPeak() const noexcept { return InPeak; }
    double OutputPeak() const noexcept { return OutPeak; }
    long OutputPeakFrame() const noexcept { return OutPeakFrame; }
    int OutputPeakChannel() const noexcept { return OutPeakChannel; }
    double PeakRatio() const noexcept { return InPeak > 0.0 ? OutPeak / InPeak : OutPeak > 0.0 ? HUGE_VAL : 0.0; }
    // The first frame with a NaN or infinite output, or -1.
    long NonFiniteFrame() const noexcept { return FirstNonFinite; }

private:
    const double Bound;
    ScriptRecorder* const Recorder;
    AldercottUnspiller Core;
    Param P;
    bool External = false;
    long FrameCount = 0;

    double InPeak = 0.0, OutPeak = 0.0;
    long OutPeakFrame = -1, FirstNonFinite = -1;
    int OutPeakChannel = 0;
    std::vector<float> Io[MaxChannels], Key[MaxChannels];
};

// Writes a session as a script and its input as raw frames, the form of the recorded fixtures:
//   rate  t fs                    setSampleRate(fs)
//   set   t fs nc aud fund bw thr knee soft range rel red      SetParam (floats in %a hex)
//   flush t                       Flush()
//   ext   t 0|1                   pass the key inputs to Process from now on, or not
//   block t n                     Process(n, ...) on the next n raw frames
// ("t" is the frame where the line applies). Raw: float32 little-endian, 4 values per frame: main
// L, main R, key L, key R; a one-channel session uses main L and key L.
class ScriptRecorder
{
public:
    ScriptRecorder(const char* scriptPath, const char* rawPath)
        : Script(std::fopen(scriptPath, "w")), Raw(std::fopen(rawPath, "wb"))
    {
    }
    ~ScriptRecorder()
    {
        if (Script != nullptr)
            std::fclose(Script);
        if (Raw != nullptr)
            std::fclose(Raw);
    }
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    bool IsOpen() const noexcept { return Script != nullptr && Raw != nullptr; }

    void Rate(long t, float fs) { Line("rate %ld %a\n", t, static_cast<double>(fs)); }
    void Set(long t, const Param& p)
    {
        Line("set %ld %a %d %d %a %a %a %a %d %a %a %a\n", t, static_cast<double>(p.SampleRate), p.NumChannels,
             p.Audition ? 1 : 0, static_cast<double>(p.Fundamental), static_cast<double>(p.Bandwidth),
             static_cast<double>(p.Threshold), static_cast<double>(p.Knee), p.SoftKnee ? 1 : 0,
             static_cast<double>(p.ShelfFreq), static_cast<double>(p.Release), static_cast<double>(p.Reduction));
    }
    void Flush(long t) { Line("flush %ld\n", t); }
    void External(long t, bool on) { Line("ext %ld %d\n", t, on ? 1 : 0); }
    void Block(long t, long n, int channels, const float* const* main, const float* const* key)
    {
        Line("block %ld %ld\n", t, n);
        for (long i = 0; i < n && Raw != nullptr; ++i)
        {
            float frame[4] = {};
            for (int c = 0; c < channels; ++c)
            {
                frame[c] = main[c][i];
                frame[2 + c] = key != nullptr ? key[c][i] : 0.0f;
            }
            std::fwrite(frame, sizeof(float), 4, Raw);
        }
    }

private:
    template <typename... Args>
    void Line(const char* format, Args... args)
    {
        if (Script != nullptr)
            std::fprintf(Script, format, args...);
    }

    std::FILE* Script;
    std::FILE* Raw;
};

inline void CheckedCore::SetSampleRate(float fs)
{
    if (Recorder != nullptr)
        Recorder->Rate(FrameCount, fs);
    Core.setSampleRate(fs);
    // As the processor does: the rate also goes into the settings it hands over next.
    if (fs != 0.0f)
        P.SampleRate = fs;
}

inline void CheckedCore::SetParam(const Param& p)
{
    if (Recorder != nullptr)
        Recorder->Set(FrameCount, p);
    P = p;
    Core.SetParam(p);
}

inline void CheckedCore::Flush()
{
    if (Recorder != nullptr)
        Recorder->Flush(FrameCount);
    Core.Flush();
}

inline void CheckedCore::SetExternalKey(bool on)
{
    if (Recorder != nullptr)
        Recorder->External(FrameCount, on);
    External = on;
}

inline void CheckedCore::Process(long n, const float* const* main, const float* const* key)
{
    const int channels = std::clamp<int>(P.NumChannels, 1, MaxChannels);
    if (Recorder != nullptr)
        Recorder->Block(FrameCount, n, channels, main, key);
    float* io[MaxChannels] = {};
    float* keys[MaxChannels] = {};
    const auto count = static_cast<std::size_t>(std::max(0L, n));
    for (int c = 0; c < channels; ++c)
    {
        Io[c].assign(main[c], main[c] + count);
        io[c] = Io[c].data();
        for (float x : Io[c])
            InPeak = std::max(InPeak, static_cast<double>(std::fabs(x)));
        if (External)
        {
            Key[c].assign(key[c], key[c] + count);
            keys[c] = Key[c].data();
            for (float x : Key[c])
                InPeak = std::max(InPeak, static_cast<double>(std::fabs(x)));
        }
    }
    Core.Process(n, io, External ? keys : nullptr);

    for (int c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < count; ++i)
        {
            const float y = Io[c][i];
            const long frame = FrameCount + static_cast<long>(i);
            if (!std::isfinite(y))
            {
                if (FirstNonFinite < 0)
                    FirstNonFinite = frame;
            }
            else if (std::fabs(y) > OutPeak)
            {
                OutPeak = std::fabs(y);
                OutPeakFrame = frame;
                OutPeakChannel = c;
            }
        }
    FrameCount += static_cast<long>(count);
}
} // namespace coresession
