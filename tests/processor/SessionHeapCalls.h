#pragma once

// Which blocks of a random host session made heap calls, each described for the failure message.

#include "HeapCallCounter.h"
#include "RandomHostSession.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class SessionHeapCalls
{
public:
    // Plays a random session through a host and counts the heap calls of each block. The host
    // offers SetParameter(index, value), SetHostBypass(on), SetRate(rate, prepared) (false when the
    // plug-in refuses it), FillBlock(numSamples) and ProcessBlock(numSamples); only the last is
    // counted, the rest is what a host does between blocks.
    template <typename Host>
    static SessionHeapCalls Of(Host& host, unsigned seed, int maxBlockSize, int numBlocks)
    {
        RandomHostSession session(seed, maxBlockSize);
        SessionHeapCalls calls;
        bool hostBypass = false;
        for (int block = 0; block < numBlocks; ++block)
        {
            const HostSessionStep step = session.Next();
            if (step.Parameter >= 0)
                host.SetParameter(step.Parameter, step.Value);
            if (step.ToggleHostBypass)
            {
                hostBypass = !hostBypass;
                host.SetHostBypass(hostBypass);
            }
            if (step.Rate != 0.0 && !host.SetRate(step.Rate, step.RatePrepared))
                return NotRun("the plug-in refused " + step.Describe());
            host.FillBlock(step.BlockSize);
            calls.Count(block, step, [&] { host.ProcessBlock(step.BlockSize); });
        }
        return calls;
    }

    // Runs one block, counting its heap calls.
    template <typename Block>
    void Count(int block, const HostSessionStep& step, Block&& run)
    {
        long allocations = 0;
        long releases = 0;
        {
            const HeapCallCounter counter;
            run();
            allocations = counter.Allocations();
            releases = counter.Releases();
        }
        if (allocations != 0 || releases != 0)
            faults.push_back("block " + std::to_string(block) + ", " + step.Describe() + ": "
                             + std::to_string(allocations) + " allocations, " + std::to_string(releases)
                             + " releases");
    }

    // The session could not run at all.
    static SessionHeapCalls NotRun(std::string why)
    {
        SessionHeapCalls calls;
        calls.problem = std::move(why);
        return calls;
    }

    testing::AssertionResult None() const
    {
        if (!problem.empty())
            return testing::AssertionFailure() << problem;
        if (faults.empty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << faults.size() << " blocks made heap calls, the first: " << faults.front();
    }

private:
    std::string problem;
    std::vector<std::string> faults;
};
