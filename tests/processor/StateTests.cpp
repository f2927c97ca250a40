#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Values = std::array<float, 11>;

const Values DefaultProgram = {0.0f, 0.42708501f, 0.55f, 0.76018602f, 0.6f, 0.7f,
                               0.19858f, 0.40079501f, 0.0f, 0.0f, 1.0f};

Values ParametersOf(AldercottUnspillerAudioProcessor& processor)
{
    Values values{};
    for (int index = 0; index < 11; ++index)
        values[static_cast<size_t>(index)] = processor.getParameter(index);
    return values;
}

juce::MemoryBlock BlockOf(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const std::unique_ptr<juce::XmlElement> xml = juce::parseXML(xmlText);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

void Load(AldercottUnspillerAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

TEST(ProcessorState, NewProcessorSavesTheDefaultProgram)
{
    AldercottUnspillerAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation(block);

    const std::unique_ptr<juce::XmlElement> xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Root");
    EXPECT_EQ(xml->getNumAttributes(), 0);
    ASSERT_EQ(xml->getNumChildElements(), 1);
    const juce::XmlElement* child = xml->getChildElement(0);
    EXPECT_EQ(child->getTagName(), "AllUserParam");
    EXPECT_EQ(child->getAllSubText(), "0,0.427085,0.55,0.760186,0.6,0.7,0.19858,0.400795,0,0,1");
}

TEST(ProcessorState, SavedStateReloadsIntoANewProcessor)
{
    AldercottUnspillerAudioProcessor saved;
    const Values changed = {1.0f, 0.25f, 0.1f, 0.9f, 0.3f, 0.05f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int index = 0; index < 11; ++index)
        saved.setParameter(index, changed[static_cast<size_t>(index)]);
    juce::MemoryBlock block;
    saved.getStateInformation(block);

    AldercottUnspillerAudioProcessor loaded;
    LowerFlags(loaded);
    Load(loaded, block);

    EXPECT_EQ(ParametersOf(loaded), changed);
    EXPECT_EQ(loaded.getParameterText(1), "140 Hz");
    EXPECT_TRUE(loaded.ParamChanged);
    EXPECT_TRUE(loaded.UIUpdateFlag);

    // A fresh state loaded into a fresh processor changes nothing.
    AldercottUnspillerAudioProcessor fresh;
    juce::MemoryBlock freshBlock;
    fresh.getStateInformation(freshBlock);
    Load(fresh, freshBlock);
    EXPECT_EQ(ParametersOf(fresh), DefaultProgram);
}

struct DocumentCase
{
    const char* Name;
    const char* Xml;
    std::optional<Values> Expected; // empty: nothing applied
};

const DocumentCase DocumentCases[] = {
    // The older list: no Knee and no Knee Type (both land at 0); its fifth value is Range.
    {"nine values", "<Root><AllUserParam>0,0.1,0.2,0.3,0.5,0.6,0.7,0,1</AllUserParam></Root>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.0f, 0.5f, 0.6f, 0.7f, 0.0f, 1.0f, 0.0f}},
    {"ten values", "<Root><AllUserParam>0,1,1,1,1,1,1,1,1,1</AllUserParam></Root>", std::nullopt},
    {"twelve values", "<Root><AllUserParam>0,1,1,1,1,1,1,1,1,1,1,1</AllUserParam></Root>", std::nullopt},
    {"eight values", "<Root><AllUserParam>0,1,1,1,1,1,1,1</AllUserParam></Root>", std::nullopt},
    {"empty text", "<Root><AllUserParam></AllUserParam></Root>", std::nullopt},
    {"no text", "<Root><AllUserParam/></Root>", std::nullopt},
    {"no child", "<Root/>", std::nullopt},
    {"other child", "<Root><Something>0,1,1,1,1,1,1,1,1,1,1</Something></Root>", std::nullopt},
    {"foreign root tag", "<Anything><AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Anything>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 1.0f}},
    {"two children, the last wins",
     "<Root><AllUserParam>1,1,1,1,1,1,1,1,1,1,1</AllUserParam>"
     "<AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,0</AllUserParam></Root>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 0.0f}},
    {"a usable child after an unusable one",
     "<Root><AllUserParam>1,1</AllUserParam><AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,0</AllUserParam></Root>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 0.0f}},
    // Values outside 0..1 are kept as they are; empty and non-numeric entries read as 0.
    {"out of range and odd entries", "<Root><AllUserParam>-1,2,,x,1e3,0.5,0.5,0.5,0,5,1</AllUserParam></Root>",
     Values{-1.0f, 2.0f, 0.0f, 0.0f, 1000.0f, 0.5f, 0.5f, 0.5f, 0.0f, 5.0f, 1.0f}},
    // The soft knee with a knee of 0 dB ends at 24 dB.
    {"soft knee of 0 dB", "<Root><AllUserParam>0,0.1,0.2,0.3,0,0.5,0.6,0.7,0,0,1</AllUserParam></Root>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.6f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 1.0f}},
};

TEST(ProcessorState, DocumentsAreAppliedOnlyWithElevenOrNineValues)
{
    for (const DocumentCase& c : DocumentCases)
    {
        SCOPED_TRACE(c.Name);
        const juce::MemoryBlock block = BlockOf(c.Xml);
        ASSERT_GT(block.getSize(), 0u);

        AldercottUnspillerAudioProcessor processor;
        LowerFlags(processor);
        Load(processor, block);

        EXPECT_EQ(ParametersOf(processor), c.Expected.value_or(DefaultProgram));
        EXPECT_EQ(processor.ParamChanged, c.Expected.has_value());
        EXPECT_TRUE(processor.UIUpdateFlag) << "a readable document always refreshes the editor";
    }
}

TEST(ProcessorState, NineValuesReadAsHardKnee)
{
    AldercottUnspillerAudioProcessor processor;
    Load(processor, BlockOf("<Root><AllUserParam>0,0.5,0.5,0.5,0.5,0.5,0.5,0,0</AllUserParam></Root>"));
    EXPECT_EQ(processor.getParameterText(KneeIndex), "Hard");
    EXPECT_EQ(processor.getParameterText(KneeTypeIndex), "Hard");
    EXPECT_EQ(processor.getParameter(RangeIndex), 0.5f);
    EXPECT_EQ(processor.getParameterText(ExternalIndex), "Off");
}

TEST(ProcessorState, SoftKneeOfZeroIsReportedToTheHost)
{
    AldercottUnspillerAudioProcessor processor;
    HostRecorder host;
    processor.addListener(&host);
    Load(processor, BlockOf("<Root><AllUserParam>0,0.1,0.2,0.3,0,0.5,0.6,0.7,0,0,1</AllUserParam></Root>"));
    EXPECT_TRUE(host.WasToldOf(KneeIndex, 0.6f));
    EXPECT_EQ(host.ParameterChanges.size(), 1u) << "only the knee rule's change is reported";
    processor.removeListener(&host);
}

TEST(ProcessorState, UnreadableBlocksChangeNothing)
{
    juce::MemoryBlock valid;
    AldercottUnspillerAudioProcessor().getStateInformation(valid);

    const char text[] = "<Root><AllUserParam>1,1,1,1,1,1,1,1,1,1,1</AllUserParam></Root>";
    juce::MemoryBlock noHeader(text, sizeof(text));
    juce::MemoryBlock random(64);
    juce::Random(7).fillBitsRandomly(random.getData(), random.getSize());

    AldercottUnspillerAudioProcessor processor;
    processor.setParameter(1, 0.9f);
    const Values before = ParametersOf(processor);
    LowerFlags(processor);

    processor.setStateInformation(nullptr, 100);
    processor.setStateInformation(valid.getData(), 0);
    processor.setStateInformation(valid.getData(), -5);
    processor.setStateInformation(valid.getData(), 8); // the header alone
    Load(processor, noHeader);
    Load(processor, random);

    EXPECT_EQ(ParametersOf(processor), before);
    EXPECT_FALSE(processor.ParamChanged);
    EXPECT_FALSE(processor.UIUpdateFlag);
}

TEST(ProcessorState, TextOfValues)
{
    const float values[] = {0.0f, 1.0f, 0.55f, 0.42708501f, -2.5f};
    EXPECT_EQ(FloatArrayToString(values, 5), "0,1,0.55,0.427085,-2.5");
    EXPECT_EQ(FloatArrayToString(values, 1), "0");
    EXPECT_EQ(FloatArrayToString(values, 0), "");
    EXPECT_EQ(FloatArrayToString(values, -1), "");

    struct ParseCase
    {
        const char* Text;
        int Count;
        std::vector<float> Values;
    };
    const ParseCase cases[] = {
        {"", 0, {}},
        {"0.5", 1, {0.5f}},
        {"1,,2", 3, {1.0f, 0.0f, 2.0f}},
        {"1,2,", 3, {1.0f, 2.0f, 0.0f}},
        {",", 2, {0.0f, 0.0f}},
        {"1,2,3,4", -1, {1.0f, 2.0f, 3.0f}}, // more than three: the first three are written anyway
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        float parsed[3] = {-9.0f, -9.0f, -9.0f};
        EXPECT_EQ(StringToFloatArray(c.Text, parsed, 3), c.Count);
        for (size_t i = 0; i < c.Values.size(); ++i)
            EXPECT_EQ(parsed[i], c.Values[i]) << "value " << i;
        for (size_t i = c.Values.size(); i < 3; ++i)
            EXPECT_EQ(parsed[i], -9.0f) << "untouched " << i;
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
