// Loads each built VST3 plug-in as a host does: the factory straight from the bundle's shared
// object, then an instance through JUCE's own VST3 hosting, and checks what hosts see and store.

#include "BuiltPlugins.h"
#include "DeliverableIdentities.h"
#include "RawVst3Plugin.h"
#include "ReferenceProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <iterator>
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

// The processor's parameter values as a component state stores them: the "AllUserParam" list of
// the chunk behind the wrapper's header (16 bytes) and the bank header (160 bytes).
juce::StringArray StoredParameters(const juce::MemoryBlock& state)
{
    constexpr size_t chunkStart = 16 + 160;
    if (state.getSize() <= chunkStart)
        return {};
    const auto xml = juce::AudioProcessor::getXmlFromBinary(static_cast<const char*>(state.getData()) + chunkStart,
                                                            static_cast<int>(state.getSize() - chunkStart));
    const auto* list = xml != nullptr ? xml->getChildByName("AllUserParam") : nullptr;
    return list != nullptr ? juce::StringArray::fromTokens(list->getAllSubText(), ",", "") : juce::StringArray {};
}

// The component's state, as a host saves it into a session.
juce::MemoryBlock ComponentStateOf(Steinberg::Vst::IComponent& component)
{
    Steinberg::MemoryStream stream;
    if (component.getState(&stream) != Steinberg::kResultOk)
        return {};
    return { stream.getData(), static_cast<size_t>(stream.getSize()) };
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

// Hosts file automation and parameter values in sessions under the parameter IDs, and a host that
// replaces the VST 2.4 plug-in by this one maps VST 2.4 parameter index N to ID N: the IDs are the
// indices 0 to 10, and JUCE's own Bypass takes the next one. They can never change again. Read
// from the edit controller itself, as any host reads them.
TEST_P(Vst3Plugin, ControllerPublishesTheParameterIndicesAsIds)
{
    using Info = Steinberg::Vst::ParameterInfo;
    struct Published
    {
        Steinberg::Vst::ParamID id;
        const char* title;
        Steinberg::int32 flags;
        Steinberg::int32 stepCount; // 0: continuous (the processor declares no steps)
        float defaultValue;
    };
    const Published published[] = {
        { 0, "Master Bypass", Info::kCanAutomate, 0, 0.0f },
        { 1, "Fundamental", Info::kCanAutomate, 0, 0.42708501f },
        { 2, "Bandwidth", Info::kCanAutomate, 0, 0.55f },
        { 3, "Threshold", Info::kCanAutomate, 0, 0.76018602f },
        { 4, "Knee", Info::kCanAutomate, 0, 0.6f },
        { 5, "Range", Info::kCanAutomate, 0, 0.7f },
        { 6, "Release", Info::kCanAutomate, 0, 0.19858f },
        { 7, "Reduction", Info::kCanAutomate, 0, 0.40079501f },
        { 8, "Audition", Info::kCanAutomate, 0, 0.0f },
        { 9, "External (3+4)", Info::kCanAutomate, 0, 0.0f },
        { 10, "Knee Type", Info::kCanAutomate, 0, 1.0f },
        // JUCE's host bypass, apart from the processor's own Master Bypass: a switch.
        { 11, "Bypass", Info::kCanAutomate | Info::kIsBypass, 1, 0.0f },
    };

    RawVst3Plugin plugin(GetParam().vst3Binary);
    ASSERT_TRUE(plugin.IsReady()) << plugin.Error();
    auto& controller = *plugin.Controller();
    ASSERT_EQ(controller.getParameterCount(), static_cast<Steinberg::int32>(std::size(published)));

    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        const auto& expected = published[index];
        SCOPED_TRACE(expected.title);
        Info info {};
        ASSERT_EQ(controller.getParameterInfo(index, info), Steinberg::kResultOk);
        EXPECT_EQ(info.id, expected.id);
        EXPECT_EQ(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title))),
                  juce::String(expected.title));
        EXPECT_EQ(info.flags, expected.flags);
        EXPECT_EQ(info.stepCount, expected.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, static_cast<double>(expected.defaultValue));
        EXPECT_EQ(info.unitId, Steinberg::Vst::kRootUnitId);
    }
}

// Each ID reaches the processor's parameter of that index, and the Bypass ID JUCE's own bypass,
// which the state's header records while the processor's values stay.
TEST_P(Vst3Plugin, EachParameterIdReachesThatParameter)
{
    RawVst3Plugin plugin(GetParam().vst3Binary);
    ASSERT_TRUE(plugin.IsReady()) << plugin.Error();
    auto& controller = *plugin.Controller();

    const auto before = StoredParameters(ComponentStateOf(*plugin.Component()));
    ASSERT_EQ(before.size(), 11);
    // Values no parameter has by default; Knee Type's is not 0 while Knee is not 0 either, so the
    // processor's knee rule leaves Knee alone.
    const auto valueFor = [](int id) { return static_cast<float>(id + 1) / 20.0f; };
    for (Steinberg::Vst::ParamID id = 0; id <= 10; ++id)
        EXPECT_EQ(controller.setParamNormalized(id, valueFor(static_cast<int>(id))), Steinberg::kResultOk) << id;

    auto state = ComponentStateOf(*plugin.Component());
    const auto after = StoredParameters(state);
    ASSERT_EQ(after.size(), 11);
    for (int index = 0; index < 11; ++index)
        EXPECT_FLOAT_EQ(after[index].getFloatValue(), valueFor(index)) << "parameter " << index;
    EXPECT_EQ(BigEndianInt(state, 12), 0); // not bypassed by the host

    EXPECT_EQ(controller.setParamNormalized(11, 1.0), Steinberg::kResultOk);
    state = ComponentStateOf(*plugin.Component());
    EXPECT_EQ(BigEndianInt(state, 12), 1);
    EXPECT_EQ(StoredParameters(state), after);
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
