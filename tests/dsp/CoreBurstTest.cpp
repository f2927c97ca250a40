// No setting change, switch, new rate or flush may make the core louder than what comes in:
// recorded sessions that once burst.

#include "CheckedCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using coresession::CheckedCore;
using coresession::Param;

// Plays a script and its raw input (the form ScriptRecorder writes) on `core`; false when the
// files cannot be read or end early.
bool Replay(const std::string& scriptPath, const std::string& rawPath, CheckedCore& core)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> script(std::fopen(scriptPath.c_str(), "r"), std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> raw(std::fopen(rawPath.c_str(), "rb"), std::fclose);
    if (!script || !raw)
        return false;
    char kind[16];
    long t = 0;
    std::vector<float> channels[4];
    while (std::fscanf(script.get(), "%15s %ld", kind, &t) == 2)
    {
        if (std::strcmp(kind, "rate") == 0)
        {
            float fs = 0.0f;
            if (std::fscanf(script.get(), "%a", &fs) != 1)
                return false;
            core.SetSampleRate(fs);
        }
        else if (std::strcmp(kind, "set") == 0)
        {
            Param p;
            int audition = 0, soft = 0;
            if (std::fscanf(script.get(), "%a %d %d %a %a %a %a %d %a %a %a", &p.SampleRate, &p.NumChannels, &audition,
                            &p.Fundamental, &p.Bandwidth, &p.Threshold, &p.Knee, &soft, &p.ShelfFreq, &p.Release,
                            &p.Reduction)
                != 11)
                return false;
            p.Audition = audition != 0;
            p.SoftKnee = soft != 0;
            core.SetParam(p);
        }
        else if (std::strcmp(kind, "flush") == 0)
            core.Flush();
        else if (std::strcmp(kind, "ext") == 0)
        {
            int on = 0;
            if (std::fscanf(script.get(), "%d", &on) != 1)
                return false;
            core.SetExternalKey(on != 0);
        }
        else if (std::strcmp(kind, "block") == 0)
        {
            long n = 0;
            if (std::fscanf(script.get(), "%ld", &n) != 1 || n < 0)
                return false;
            for (auto& channel : channels)
                channel.resize(static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i)
            {
                float frame[4];
                if (std::fread(frame, sizeof(float), 4, raw.get()) != 4)
                    return false;
                for (int c = 0; c < 4; ++c)
                    channels[c][static_cast<std::size_t>(i)] = frame[c];
            }
            const float* main[CheckedCore::MaxChannels] = {channels[0].data(), channels[1].data()};
            const float* key[CheckedCore::MaxChannels] = {channels[2].data(), channels[3].data()};
            core.Process(n, main, key);
        }
        else
            return false;
    }
    return std::feof(script.get()) != 0;
}

std::string FixturePath(const std::string& name)
{
    return std::string(UNSPILLER_BURST_FIXTURES) + "/" + name;
}

// Recorded sessions, each once many times louder than its input (see fixtures/bursts/README.md).
TEST(CoreBursts, RecordedSessionsStayNearTheInputsPeak)
{
    const char* const sessions[] = {"audition-off-48k", "after-rate-change-48k", "audition-off-16k"};
    for (const char* session : sessions)
    {
        CheckedCore core(1.2);
        const std::string name(session);
        ASSERT_TRUE(Replay(FixturePath(name + ".txt"), FixturePath(name + ".raw"), core)) << name << ": cannot replay";
        ASSERT_GT(core.InputPeak(), 0.0) << name;
        EXPECT_FALSE(core.Failed()) << name << ": output peak " << core.PeakRatio() << " times the input's, at frame "
                                    << core.OutputPeakFrame() << "; first non-finite output at frame "
                                    << core.NonFiniteFrame();
    }
}

} // namespace
