#pragma once

// Random host sessions, for checks that must hold whatever a host does between blocks: the
// switches (Master Bypass, Audition, External (3+4) and the host's own bypass) toggled often, the
// other parameters moved, the sample rate changed while the plug-in runs, blocks of every length.

#include "ParameterHelpers.h"

#include <array>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

struct HostSessionStep
{
    int Parameter = -1; // the parameter changed before the block, or -1
    float Value = 0.0f;
    bool ToggleHostBypass = false;
    double Rate = 0.0;         // a rate set before the block, or 0
    bool RatePrepared = false; // the host prepares again at the new rate (else a block finds it)
    int BlockSize = 0;

    std::string Describe() const
    {
        std::ostringstream text;
        text << "a block of " << BlockSize;
        if (Parameter >= 0)
            text << " after parameter " << Parameter << " = " << Value;
        if (ToggleHostBypass)
            text << " after the host's bypass toggled";
        if (Rate != 0.0)
            text << " after the rate became " << Rate << (RatePrepared ? " (prepared)" : " (unprepared)");
        return text.str();
    }
};

class RandomHostSession
{
public:
    // Rates from the lowest to the highest a host runs at.
    static constexpr double Rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 768000.0};

    RandomHostSession(unsigned seed, int maxBlockSize) noexcept
        : random(seed), maxBlock(maxBlockSize)
    {
    }

    HostSessionStep Next()
    {
        HostSessionStep step;
        const int what = Uniform(0, 99);
        if (what < 30)
        {
            step.Parameter = Switches[Uniform(0, static_cast<int>(std::size(Switches)) - 1)];
            step.Value = static_cast<float>(Uniform(0, 1));
        }
        else if (what < 50)
        {
            step.Parameter = Uniform(FundamentalIndex, ReductionIndex);
            step.Value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        }
        else if (what < 58)
        {
            step.ToggleHostBypass = true;
        }
        else if (what < 62)
        {
            step.Rate = Rates[Uniform(0, static_cast<int>(std::size(Rates)) - 1)];
            step.RatePrepared = Uniform(0, 1) == 1;
        }
        step.BlockSize = Uniform(0, 3) == 0 ? maxBlock : Uniform(1, maxBlock);
        return step;
    }

private:
    static constexpr int Switches[] = {MasterBypassIndex, AuditionIndex, ExternalIndex, KneeTypeIndex};

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    std::mt19937 random;
    int maxBlock;
};

// The audio of a session, written before each block outside anything measured: quiet noise with a
// loud burst now and then on every channel, so the expander opens and closes and key inputs matter.
template <int NumChannels, int MaxBlockSize>
class RandomSessionAudio
{
public:
    explicit RandomSessionAudio(unsigned seed) : random(seed)
    {
        for (size_t c = 0; c < NumChannels; ++c)
            pointers[c] = storage[c].data();
    }

    float** Fill(int numSamples)
    {
        const bool burst = std::uniform_int_distribution<int>(0, 7)(random) == 0;
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        for (auto& channel : storage)
            for (int i = 0; i < numSamples; ++i)
                channel[static_cast<size_t>(i)] = noise(random) * (burst && i < 64 ? 40.0f : 1.0f);
        return Channels();
    }

    float** Channels() noexcept { return pointers.data(); }

private:
    std::mt19937 random;
    std::array<std::array<float, MaxBlockSize>, NumChannels> storage{};
    std::array<float*, NumChannels> pointers{};
};
