// Fuzzes the signal-processing core alone, with the random sessions of the core's burst tests: the
// input chooses every setting change, switch, rate, flush and block size, and the drum-like
// material. Sessions are short, so that many run each second. Checks, besides AddressSanitizer and
// UBSan: every output sample is finite, and the output's peak is at most 1.5 times the input's (the
// main inputs, plus the key inputs while the external key is on).
//
// A finding replays by running this program on the input it saved; with
// UNSPILLER_CORE_FUZZ_RECORD=<folder> in the environment every session played is also written as
// <folder>/session.txt and .raw, the form of the burst fixtures in tests/dsp/fixtures/bursts.
#include "CheckedCore.h"
#include "RandomSession.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// A session of up to 4096 frames: one block at most of the largest size.
constexpr coresession::SessionLimits FuzzLimits{4096, 4096, 32};

// The session's choices: from the input while it lasts, then from a generator seeded by it.
class InputChoices
{
public:
    InputChoices(const uint8_t* data, size_t size) : Data(data, size), Fallback(Hash(data, size)) {}

    int Int(int lo, int hi)
    {
        return Data.remaining_bytes() > 0 ? Data.ConsumeIntegralInRange(lo, hi) : Fallback.Int(lo, hi);
    }

    double Real(double lo, double hi)
    {
        return Data.remaining_bytes() > 0 ? Data.ConsumeFloatingPointInRange(lo, hi) : Fallback.Real(lo, hi);
    }

private:
    static uint64_t Hash(const uint8_t* data, size_t size) noexcept
    {
        uint64_t hash = 1469598103934665603u; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 1099511628211u;
        return hash;
    }

    FuzzedDataProvider Data;
    coresession::Random Fallback;
};

std::unique_ptr<coresession::ScriptRecorder> RecorderFromEnvironment()
{
    const char* folder = std::getenv("UNSPILLER_CORE_FUZZ_RECORD");
    if (folder == nullptr)
        return nullptr;
    const std::string stem = std::string(folder) + "/session";
    return std::make_unique<coresession::ScriptRecorder>((stem + ".txt").c_str(), (stem + ".raw").c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputChoices choices(data, size);
    auto recorder = RecorderFromEnvironment();
    coresession::CheckedCore core(1.5, recorder.get());
    coresession::PlayRandomSession(choices, FuzzLimits, core);
    if (core.Failed())
    {
        std::fprintf(stderr,
                     "core fuzzer: output peak %g times the input's (%g against %g) at frame %ld, channel %d; first "
                     "non-finite output at frame %ld\n"
                     "  replay: run this program on the saved input; with UNSPILLER_CORE_FUZZ_RECORD=<folder> it "
                     "writes the session as <folder>/session.txt and .raw\n",
                     core.PeakRatio(), core.OutputPeak(), core.InputPeak(), core.OutputPeakFrame(),
                     core.OutputPeakChannel(), core.NonFiniteFrame());
        recorder.reset(); // complete the recording before the end
        std::abort();
    }
    return 0;
}
