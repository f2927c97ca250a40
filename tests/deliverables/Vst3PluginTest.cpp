// Loads each built VST3 plug-in as a host does: the factory straight from the bundle's shared
// object, then an instance through JUCE's own VST3 hosting, and checks what hosts see and store.

#include "BuiltPlugins.h"
#include "DeliverableIdentities.h"
#include "ReferenceProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace
{
std::string ClassIdText(const Steinberg::TUID id)
{
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(id[i]));
        text += digits;
    }
    return text;
}

// The plug-in's factory, as a host gets it on Linux: load, ModuleEntry, GetPluginFactory. The
// library stays loaded for the whole run.
Steinberg::IPluginFactory* LoadFactory(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    using ModuleEntry = bool (*)(void*);
    using GetPluginFactory = Steinberg::IPluginFactory* (*)();
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetPluginFactory>(dlsym(library, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || ! entry(library))
        return nullptr;
    return getFactory();
}

int32_t BigEndianInt(const juce::MemoryBlock& block, size_t offset)
{
    return static_cast<int32_t>(juce::ByteOrder::bigEndianInt(static_cast<const char*>(block.getData()) + offset));
}

class Vst3Plugin : public testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        identity = FindDeliverableIdentity(GetParam().name);
        ASSERT_NE(identity, nullptr) << "no published identity for " << GetParam().name;
    }

    std::unique_ptr<juce::AudioPluginInstance> Instantiate()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile(descriptions, GetParam().vst3Bundle);
        if (descriptions.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
        if (instance != nullptr)
            instance->prepareToPlay(sampleRate, blockSize);
        return instance;
    }

    // A block of the state the wrapper gives a host, taken from JUCE's record of it.
    static juce::MemoryBlock ComponentState(juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation(hostState);
        juce::MemoryBlock componentState;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
            if (const auto* component = xml->getChildByName("IComponent"))
                componentState.fromBase64Encoding(component->getAllSubText());
        return componentState;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    const DeliverableIdentity* identity = nullptr;
};

TEST_P(Vst3Plugin, FactoryDescribesTheProduct)
{
    using namespace Steinberg;
    IPluginFactory* factory = LoadFactory(GetParam().vst3Binary);
    ASSERT_NE(factory, nullptr) << dlerror();

    PFactoryInfo info {};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Aldercott Audio");
    EXPECT_STREQ(info.url, UNSPILLER_EXPECTED_MAKER_URL);
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
    ASSERT_EQ(factory->countClasses(), 2);

    const std::map<std::string, std::string> expectedClasses {
        { "Audio Module Class", identity->componentClass },
        { "Component Controller Class", identity->controllerClass },
    };
    std::map<std::string, std::string> classes;
    for (int32 index = 0; index < 2; ++index)
    {
        PClassInfo2 classInfo {};
        ASSERT_EQ(factory2->getClassInfo2(index, &classInfo), kResultOk);
        classes[classInfo.category] = ClassIdText(classInfo.cid);
        EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(classInfo.name, identity->name);
        EXPECT_EQ(classInfo.classFlags, 0u);
        EXPECT_STREQ(classInfo.subCategories, "Fx");
        EXPECT_STREQ(classInfo.vendor, "Aldercott Audio");
        EXPECT_STREQ(classInfo.version, "1.2.0");
        // JUCE 7 carries the VST3 SDK 3.7.2 and names it; the product was first built with 3.6.0.
        EXPECT_STREQ(classInfo.sdkVersion, "VST 3.7.2");
    }
    EXPECT_EQ(classes, expectedClasses);
    factory2->release();
    factory->release();
}

TEST_P(Vst3Plugin, HostSeesItsBusesParametersAndLatency)
{
    const auto instance = Instantiate();
    ASSERT_NE(instance, nullptr);
    using Set = juce::AudioChannelSet;
    const auto expectedInput = identity->inputs == 4
                                   ? Set::channelSetWithChannels({ Set::left, Set::right, Set::centre, Set::LFE })
                                   : Set::canonicalChannelSet(identity->inputs);

    ASSERT_EQ(instance->getBusCount(true), 1);
    ASSERT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getChannelLayoutOfBus(true, 0), expectedInput);
    EXPECT_EQ(instance->getChannelLayoutOfBus(false, 0), Set::canonicalChannelSet(identity->outputs));
    EXPECT_EQ(instance->getBus(true, 0)->getName(), juce::String("Audio Input"));
    EXPECT_EQ(instance->getBus(false, 0)->getName(), juce::String("Audio Output"));

    const juce::StringArray names { "Master Bypass", "Fundamental", "Bandwidth", "Threshold", "Knee", "Range",
                                    "Release", "Reduction", "Audition", "External (3+4)", "Knee Type" };
    const auto& parameters = instance->getParameters();
    // JUCE 7's VST3 wrapper adds a host-bypass parameter of its own after the processor's 11.
    ASSERT_EQ(parameters.size(), names.size() + 1);
    for (int index = 0; index < names.size(); ++index)
        EXPECT_EQ(parameters[index]->getName(100), names[index]) << index;
    ASSERT_NE(instance->getBypassParameter(), nullptr);
    EXPECT_EQ(instance->getBypassParameter(), parameters.getLast());

    EXPECT_EQ(instance->getLatencySamples(), 240);
}

TEST_P(Vst3Plugin, ProcessesLikeTheProcessorItself)
{
    const auto instance = Instantiate();
    ASSERT_NE(instance, nullptr);
    const int numChannels = std::max(identity->inputs, identity->outputs);
    std::unique_ptr<ReferenceProcessor, void (*)(ReferenceProcessor*)> reference(
        CreateReferenceProcessor(identity->name, identity->inputs, identity->outputs, sampleRate, blockSize),
        DestroyReferenceProcessor);

    // Noise with a loud burst every few blocks, so that the gate opens and closes.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    juce::MidiBuffer midi;
    for (int block = 0; block < 24; ++block)
    {
        juce::AudioBuffer<float> hosted(numChannels, blockSize);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                hosted.setSample(channel, i, noise(random) * (block % 6 == 0 && i < 64 ? 16.0f : 1.0f));
        juce::AudioBuffer<float> direct(hosted);

        instance->processBlock(hosted, midi);
        ProcessReference(reference.get(), direct.getArrayOfWritePointers(), numChannels, blockSize);

        for (int channel = 0; channel < identity->outputs; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ(hosted.getSample(channel, i), direct.getSample(channel, i))
                    << "block " << block << ", output " << channel << ", sample " << i;
    }
}

TEST_P(Vst3Plugin, StateIsABankChunkThatRestores)
{
    const auto instance = Instantiate();
    ASSERT_NE(instance, nullptr);
    instance->getParameters()[1]->setValueNotifyingHost(0.25f);
    juce::AudioBuffer<float> buffer(std::max(identity->inputs, identity->outputs), blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi); // delivers the parameter change to the plug-in

    const auto state = ComponentState(*instance);
    ASSERT_GT(state.getSize(), 16u + 160u);
    // The wrapper's own header: "VstW", its length (8), version 1, not bypassed.
    EXPECT_EQ(std::string(static_cast<const char*>(state.getData()), 4), "VstW");
    EXPECT_EQ(BigEndianInt(state, 4), 8);
    EXPECT_EQ(BigEndianInt(state, 8), 1);
    EXPECT_EQ(BigEndianInt(state, 12), 0);
    // An opaque-chunk bank of this plug-in, then the chunk.
    constexpr size_t bank = 16;
    EXPECT_EQ(std::string(static_cast<const char*>(state.getData()) + bank, 4), "CcnK");
    EXPECT_EQ(BigEndianInt(state, bank + 4), static_cast<int32_t>(state.getSize() - bank - 8));
    EXPECT_EQ(std::string(static_cast<const char*>(state.getData()) + bank + 8, 4), "FBCh");
    EXPECT_EQ(BigEndianInt(state, bank + 16), FourCharCode(identity->code));
    EXPECT_EQ(BigEndianInt(state, bank + 20), 0x10200);
    EXPECT_EQ(BigEndianInt(state, bank + 156), static_cast<int32_t>(state.getSize() - bank - 160));

    const auto* chunk = static_cast<const char*>(state.getData()) + bank + 160;
    const auto chunkSize = static_cast<int>(state.getSize() - bank - 160);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk, chunkSize);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Root"));
    ASSERT_NE(xml->getChildByName("AllUserParam"), nullptr);
    EXPECT_EQ(xml->getChildByName("AllUserParam")->getAllSubText(),
              "0,0.25" + juce::String(std::string(defaultStateText.substr(10))));
    // JUCE 7 appends state of its own to the processor's, marked at the very end.
    EXPECT_TRUE(juce::String(chunk + chunkSize - 15, 15) == "JUCEPrivateData");

    juce::MemoryBlock hostState;
    instance->getStateInformation(hostState);
    const auto second = Instantiate();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->getParameters()[1]->getValue(), 0.25f);
    second->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    EXPECT_EQ(second->getParameters()[1]->getValue(), 0.25f);
    EXPECT_EQ(ComponentState(*second), state);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Vst3Plugin, testing::ValuesIn(builtPlugins),
                         [](const testing::TestParamInfo<BuiltPlugin>& info) { return std::string(info.param.name); });

} // namespace

// The test thread is the host's message thread, as in a DAW.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
