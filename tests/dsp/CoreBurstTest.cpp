// No setting change, switch, new rate or flush may make the core louder than what comes in: recorded
// sessions that once burst, then random sessions of abrupt, combined changes on drum-like input.

#include "CheckedCore.h"
#include "RandomSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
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

const coresession::SessionLimits SuiteLimits{1L << 16, 4096, 60};

std::string RecordingPath(const char* folder, uint64_t seed, const char* extension)
{
    return std::string(folder) + "/seed-" + std::to_string(seed) + extension;
}

// The suite's seeds, in groups that run side by side.
struct SeedGroup
{
    uint64_t First, Last;
};

void PrintTo(const SeedGroup& group, std::ostream* out)
{
    *out << "seeds " << group.First << " to " << group.Last;
}

class RandomSessions : public ::testing::TestWithParam<SeedGroup>
{
};

// Random sessions: finite output, its peak at most 1.5 times the input's. Every failing seed is
// named with the frame of the peak, and how to replay it. UNSPILLER_BURST_SEEDS=first-last (or one
// seed) plays those seeds in the first group instead, and nothing in the others.
TEST_P(RandomSessions, StayWithinOneAndAHalfTimesTheInputsPeak)
{
    uint64_t first = GetParam().First, last = GetParam().Last;
    if (const char* seeds = std::getenv("UNSPILLER_BURST_SEEDS"))
    {
        if (first != 1)
            GTEST_SKIP() << "UNSPILLER_BURST_SEEDS plays its seeds in the first group";
        unsigned long long a = 0, b = 0;
        const int read = std::sscanf(seeds, "%llu-%llu", &a, &b);
        ASSERT_GE(read, 1) << "UNSPILLER_BURST_SEEDS: a seed, or first-last";
        first = a;
        last = read == 2 ? b : a;
    }
    const char* recordTo = std::getenv("UNSPILLER_BURST_RECORD");

    int failed = 0;
    double worst = 0.0;
    for (uint64_t seed = first; seed <= last; ++seed)
    {
        std::unique_ptr<coresession::ScriptRecorder> recorder;
        if (recordTo != nullptr)
        {
            recorder = std::make_unique<coresession::ScriptRecorder>(RecordingPath(recordTo, seed, ".txt").c_str(),
                                                                     RecordingPath(recordTo, seed, ".raw").c_str());
            ASSERT_TRUE(recorder->IsOpen()) << "cannot write into " << recordTo;
        }
        coresession::Random random(seed);
        CheckedCore core(1.5, recorder.get());
        coresession::PlayRandomSession(random, SuiteLimits, core);
        if (!core.Failed())
        {
            worst = std::max(worst, core.PeakRatio());
            continue;
        }
        ++failed;
        ADD_FAILURE() << "seed " << seed << ": output peak " << core.PeakRatio() << " times the input's ("
                      << core.OutputPeak() << " against " << core.InputPeak() << ") at frame "
                      << core.OutputPeakFrame() << ", channel " << core.OutputPeakChannel()
                      << "; first non-finite output at frame " << core.NonFiniteFrame()
                      << ". Replay: UNSPILLER_BURST_SEEDS=" << seed
                      << " UNSPILLER_BURST_RECORD=<folder> unspiller_dsp_tests --gtest_filter='*RandomSessions*'"
                         " writes the session as <folder>/seed-"
                      << seed << ".txt and .raw, the fixtures' form.";
    }
    std::printf("%d of %llu sessions left the bound; the others reached at most %.3g times the input's peak\n",
                failed, static_cast<unsigned long long>(last - first + 1), worst);
}

// Seeds 1 to 1000 in eight groups, so that the checking builds spread them over the cores.
std::vector<SeedGroup> SuiteSeedGroups()
{
    std::vector<SeedGroup> groups;
    for (uint64_t first = 1; first <= 1000; first += 125)
        groups.push_back({first, first + 124});
    return groups;
}

INSTANTIATE_TEST_SUITE_P(CoreBursts, RandomSessions, ::testing::ValuesIn(SuiteSeedGroups()),
                         [](const ::testing::TestParamInfo<SeedGroup>& info) {
                             return "Seeds" + std::to_string(info.param.First) + "To" + std::to_string(info.param.Last);
                         });

// A recorded session replays to the same output as the session itself, so a recording of a failing
// seed shows the same fault. These seeds' sessions hold every kind of event: new rates both ways,
// flushes, the external key, one and two channels.
TEST(CoreBursts, RecordedRandomSessionReplaysAlike)
{
    const std::string folder = ::testing::TempDir();
    for (uint64_t seed : {1u, 4u, 8u})
    {
        const std::string script = RecordingPath(folder.c_str(), seed, ".txt");
        const std::string raw = RecordingPath(folder.c_str(), seed, ".raw");
        CheckedCore played(1e30);
        {
            coresession::ScriptRecorder recorder(script.c_str(), raw.c_str());
            ASSERT_TRUE(recorder.IsOpen());
            CheckedCore recorded(1e30, &recorder);
            coresession::Random random(seed);
            coresession::PlayRandomSession(random, SuiteLimits, recorded);
            coresession::Random again(seed);
            coresession::PlayRandomSession(again, SuiteLimits, played);
            EXPECT_EQ(recorded.OutputPeak(), played.OutputPeak()) << "seed " << seed;
        }
        CheckedCore replayed(1e30);
        ASSERT_TRUE(Replay(script, raw, replayed)) << "seed " << seed;
        EXPECT_GT(replayed.Frames(), 0) << "seed " << seed;
        EXPECT_EQ(replayed.Frames(), played.Frames()) << "seed " << seed;
        EXPECT_EQ(replayed.InputPeak(), played.InputPeak()) << "seed " << seed;
        EXPECT_EQ(replayed.OutputPeak(), played.OutputPeak()) << "seed " << seed;
        EXPECT_EQ(replayed.OutputPeakFrame(), played.OutputPeakFrame()) << "seed " << seed;
        std::remove(script.c_str());
        std::remove(raw.c_str());
    }
}
} // namespace
