#pragma once

// A minimal VST 2.4 host: loads a built plug-in the way hosts do (dlopen, VSTPluginMain), drives it
// through its dispatcher and processReplacing, and records what the plug-in calls back with.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

using AudioChannels = std::vector<std::vector<float>>;

// What the plug-ins told the host, by plug-in. They call from their own message thread too.
class Vst2HostLog
{
public:
    static Vst2HostLog& Get()
    {
        static Vst2HostLog log;
        return log;
    }

    void Record(Vst2::AEffect* effect, int opcode)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            calls.emplace_back(effect, opcode);
        }
        received.notify_all();
    }

    void Forget(Vst2::AEffect* effect)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.erase(std::remove_if(calls.begin(), calls.end(), [effect](const auto& call) { return call.first == effect; }),
                    calls.end());
    }

    // Some calls arrive asynchronously; the bound only keeps a broken build from hanging the run.
    bool WaitFor(Vst2::AEffect* effect, int opcode)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return received.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(calls.begin(), calls.end(), std::make_pair(effect, opcode)) != calls.end();
        });
    }

private:
    std::mutex mutex;
    std::condition_variable received;
    std::vector<std::pair<Vst2::AEffect*, int>> calls;
};

inline Vst2::VstIntPtr RawVst2HostCallback(Vst2::AEffect* effect, int opcode, int, Vst2::VstIntPtr, void*, float)
{
    Vst2HostLog::Get().Record(effect, opcode);
    switch (opcode)
    {
        case Vst2::audioMasterVersion: return 2400;
        case Vst2::audioMasterIOChanged: return 1;
        default: return 0;
    }
}

class RawVst2Plugin
{
public:
    // Created through the named entry point ("main" is the older name some hosts look for), calling
    // back the given host. The library stays loaded for the whole run: a host gains nothing from
    // unloading it in a test.
    explicit RawVst2Plugin(const char* path, const char* entryPoint = "VSTPluginMain",
                           Vst2::audioMasterCallback host = &RawVst2HostCallback)
    {
        using EntryPoint = Vst2::AEffect* (*)(Vst2::audioMasterCallback);
        if (void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL))
            if (const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, entryPoint)))
                effect = entry(host);
        if (effect != nullptr)
            Dispatch(Vst2::effOpen);
    }

    ~RawVst2Plugin()
    {
        if (effect == nullptr)
            return;
        Dispatch(Vst2::effMainsChanged, 0, 0);
        Dispatch(Vst2::effClose);
        Vst2HostLog::Get().Forget(effect);
    }

    RawVst2Plugin(const RawVst2Plugin&) = delete;
    RawVst2Plugin& operator=(const RawVst2Plugin&) = delete;

    bool Loaded() const { return effect != nullptr; }
    Vst2::AEffect& Effect() { return *effect; }

    Vst2::VstIntPtr Dispatch(int opcode, int index = 0, Vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void SetSampleRate(float rate) { Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, rate); }
    void Resume() { Dispatch(Vst2::effMainsChanged, 0, 1); }
    void Suspend() { Dispatch(Vst2::effMainsChanged, 0, 0); }

    // The usual start: rate and block size, then resume.
    void Start(float rate, int blockSize)
    {
        SetSampleRate(rate);
        Dispatch(Vst2::effSetBlockSize, 0, blockSize);
        Resume();
    }

    // One block through processReplacing; inputs holds the plug-in's input count of channels.
    AudioChannels Process(const AudioChannels& inputs, int numSamples)
    {
        AudioChannels outputs(static_cast<size_t>(effect->numOutputs), std::vector<float>(static_cast<size_t>(numSamples)));
        std::vector<float*> in, out;
        for (const auto& channel : inputs)
            in.push_back(const_cast<float*>(channel.data()));
        for (auto& channel : outputs)
            out.push_back(channel.data());
        effect->processReplacing(effect, in.data(), out.data(), numSamples);
        return outputs;
    }

private:
    Vst2::AEffect* effect = nullptr;
};
