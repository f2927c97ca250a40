/*
 * Tests how the processor saves and loads its state. getStateInformation writes a Root element
 * with one AllUserParam child holding the 11 parameter values, separated by commas.
 * setStateInformation reads such a block back and decides whether to apply it. Blocks reach Load
 * either through BlockOf, which uses JUCE's copyXmlToBinary, or through RawBlockOf, which lays out
 * the bytes as given. The tests check which documents are applied, which flags a load raises, and
 * that values come back bit for bit; RoundTrip also compares the result with JUCE's own XML and
 * number readers. A test that checks ParamChanged or UIUpdateFlag after a load must call
 * LowerFlags first.
 */
#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

// getParameter and setParameter are deprecated JUCE calls, so their warning is silenced for the
// whole file, up to the matching end macro at the bottom.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// If the text does not parse, the block stays empty. DocumentsAreAppliedOnlyWithElevenOrNineValues
// asserts a nonzero size, so a malformed case string fails there instead of quietly testing an
// empty load.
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
    // The flags are lowered before the load, so the two true results below can only come from this
    // load.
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
    // Loading a processor's own untouched state back into it must leave every value at
    // DefaultProgram.
    Load(fresh, freshBlock);
    EXPECT_EQ(ParametersOf(fresh), DefaultProgram);
}

// An empty Expected means the processor must keep DefaultProgram and leave ParamChanged false,
// while UIUpdateFlag is still expected to rise.
struct DocumentCase
{
    const char* Name;
    const char* Xml;
    std::optional<Values> Expected; // empty: nothing applied
};

// The nine-value list fills indices 0 to 3 and 5 to 9 in order, and puts 0 at 4 and 10; for
// example its 0.5 lands at index 5. In the odd-entries case, index 0 gets -1 and reads 1, index 1
// gets 2 and reads 1, and the empty and "x" entries at 2 and 3 read 0.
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
    // Values outside 0..1 take the nearer end, a switch stays on; empty and non-numeric entries read as 0.
    {"out of range and odd entries", "<Root><AllUserParam>-1,2,,x,1e3,0.5,0.5,0.5,0,5,1</AllUserParam></Root>",
     Values{1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f}},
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

        // value_or lets the rejected cases share one comparison: they must still equal the program
        // a new processor starts with.
        EXPECT_EQ(ParametersOf(processor), c.Expected.value_or(DefaultProgram));
        EXPECT_EQ(processor.ParamChanged, c.Expected.has_value());
        EXPECT_TRUE(processor.UIUpdateFlag) << "a readable document always refreshes the editor";
    }
}

// Only a nine-value list is loaded here, so the knee and knee type both come from the zeros the
// reader puts at indices 4 and 10, which display as Hard.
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
    // host is declared after processor and so is destroyed first; the listener is removed at the
    // end so the processor never keeps a pointer to it.
    processor.addListener(&host);
    Load(processor, BlockOf("<Root><AllUserParam>0,0.1,0.2,0.3,0,0.5,0.6,0.7,0,0,1</AllUserParam></Root>"));
    EXPECT_TRUE(host.WasToldOf(KneeIndex, 0.6f));
    EXPECT_EQ(host.ParameterChanges.size(), 1u) << "only the knee rule's change is reported";
    processor.removeListener(&host);
}

// Each load below is rejected: a null pointer with a size, a zero or negative size, the 8-byte
// header alone, text without the header, and 64 seeded random bytes.
TEST(ProcessorState, UnreadableBlocksChangeNothing)
{
    juce::MemoryBlock valid;
    AldercottUnspillerAudioProcessor().getStateInformation(valid);

    const char text[] = "<Root><AllUserParam>1,1,1,1,1,1,1,1,1,1,1</AllUserParam></Root>";
    juce::MemoryBlock noHeader(text, sizeof(text));
    juce::MemoryBlock random(64);
    juce::Random(7).fillBitsRandomly(random.getData(), random.getSize());

    AldercottUnspillerAudioProcessor processor;
    // Moving parameter 1 away from its default shows that a rejected load keeps the current values
    // rather than resetting them to the defaults.
    processor.setParameter(1, 0.9f);
    const Values before = ParametersOf(processor);
    // Lowered after setParameter, so that only the loads below could raise the flags.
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

// A set of 11 values saved by one processor and loaded into another, and read by the reader of
// earlier builds: JUCE's XML reader and its number reader, as it stands in every build so far.
struct RoundTrip
{
    // The steps must run in this order: set Saved's values, save them into Block, then load Block
    // into Loaded.
    explicit RoundTrip(const Values& values)
    {
        for (int index = 0; index < 11; ++index)
            Saved.setParameter(index, values[static_cast<size_t>(index)]);
        Saved.getStateInformation(Block);
        Load(Loaded, Block);
    }

    // Reads Block the way plain JUCE does: getXmlFromBinary, then String::getFloatValue on each
    // comma-separated token of AllUserParam. It reads at most 11 tokens, and any missing ones stay
    // 0.
    Values ReadAsBefore()
    {
        Values values{};
        const std::unique_ptr<juce::XmlElement> xml =
            juce::AudioProcessor::getXmlFromBinary(Block.getData(), static_cast<int>(Block.getSize()));
        juce::StringArray tokens;
        tokens.addTokens(xml->getChildByName("AllUserParam")->getAllSubText(), ",", "");
        for (int index = 0; index < std::min(tokens.size(), 11); ++index)
            values[static_cast<size_t>(index)] = tokens[index].getFloatValue();
        return values;
    }

    // Compares bit patterns rather than float values, so -0.0 against 0.0, or a one-step rounding
    // difference, counts as a mismatch for both Loaded and the JUCE reading.
    void ExpectSameBits()
    {
        const Values before = ReadAsBefore();
        for (int index = 0; index < 11; ++index)
        {
            const auto i = static_cast<size_t>(index);
            const float saved = Saved.getParameter(index);
            EXPECT_EQ(BitsOf(Loaded.getParameter(index)), BitsOf(saved)) << "index " << index << ": " << saved;
            EXPECT_EQ(BitsOf(before[i]), BitsOf(saved)) << "read as before, index " << index << ": " << saved;
        }
    }

    AldercottUnspillerAudioProcessor Saved;
    AldercottUnspillerAudioProcessor Loaded;
    juce::MemoryBlock Block;
};

TEST(ProcessorState, ValuesSurviveASaveAndLoadBitForBit)
{
    std::vector<Values> sets = {
        DefaultProgram,
        Values{},
        Values{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        Values{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        Values{1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    // Uniform in 0..1, and uniform over the bit patterns of 0..1, which reach every exponent; a
    // switch 0 or 1, its only values.
    juce::Random random(20261215);
    // Positive floats sort in the same order as their bit patterns, so a random integer from 0 to
    // the bits of 1.0f picks any float from +0 through the subnormals up to 1.0, each pattern
    // equally likely.
    const auto one = static_cast<int>(BitsOf(1.0f));
    for (int set = 0; set < 2000; ++set)
    {
        Values values{};
        for (int index = 0; index < 11; ++index)
        {
            float& value = values[static_cast<size_t>(index)];
            // A switch only ever holds 0 or 1, so a random fraction would not be a valid value for
            // it.
            if (IsSwitch(index))
                value = random.nextBool() ? 1.0f : 0.0f;
            else if (set % 2 == 0)
            {
                value = random.nextFloat();
            }
            else
            {
                const auto bits = static_cast<uint32_t>(random.nextInt(one + 1));
                std::memcpy(&value, &bits, sizeof value);
            }
        }
        sets.push_back(values);
    }

    for (size_t set = 0; set < sets.size(); ++set)
    {
        SCOPED_TRACE(set);
        RoundTrip(sets[set]).ExpectSameBits();
        // Stops at the first failing set, so one fault reports once instead of across 2000 sets.
        if (HasFailure())
            break;
    }
}

TEST(ProcessorState, ReleaseShowsTheSameAfterASaveAndLoad)
{
    Values values = DefaultProgram;
    // The displayed text shows 2087.9 mS both before and after the trip, so the reloaded float
    // must not round to a neighbour that displays differently.
    values[ReleaseIndex] = 0.416422635f;
    RoundTrip trip(values);
    EXPECT_EQ(trip.Saved.getParameterText(ReleaseIndex), "2087.9 mS");
    EXPECT_EQ(trip.Loaded.getParameterText(ReleaseIndex), "2087.9 mS");
}

// The valid values hardest to write and read back: signed zero, the smallest floats, the largest
// below 1, and the float whose shortest digits read back through a double as the next one.
TEST(ProcessorState, ValuesAtTheEdgesSurvive)
{
    const Values values = {0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           7.0385313e-26f,
                           1.0f,
                           -0.0f,
                           std::nextafter(1.0f, 0.0f),
                           1e-30f,
                           1.0f,
                           0.0f,
                           0.0f};
    RoundTrip(values).ExpectSameBits();
}

// The forms a saved document may take besides the one written now: how earlier writers wrote it,
// and what a person or a tool may make of it. Each loads as JUCE's reader read it, made valid.
struct DocumentFormCase
{
    // An empty Expected means nothing is applied and the processor keeps DefaultProgram.
    const char* Name;
    std::string Text;
    std::optional<Values> Expected; // empty: nothing applied, the editor still refreshed
};

// The same values SavedStateReloadsIntoANewProcessor sets, each away from its default.
const Values Changed = {1.0f, 0.25f, 0.1f, 0.9f, 0.3f, 0.05f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f};
const Values Tenths = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 1.0f};

// Worked number forms by index: index 0 gets +.5 and reads 1 as a switch; .5x reads 0.5; -1e-400
// at index 7 reads -0.0 and keeps its sign; 0x10 reads 0; 050 and "5." read as 50 and 5, which are
// on for the switches at 9 and 10. In the eighteen-digit case, 0.000000000000000000001 reads 0
// because its 1 falls after the digits kept.
const DocumentFormCase DocumentForms[] = {
    {"as written", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root><AllUserParam>1,0.25,0.1,0.9,0.3,0.05,0.75,1,1,1,1</AllUserParam></Root>", Changed},
    {"without declaration", "<Root><AllUserParam>1,0.25,0.1,0.9,0.3,0.05,0.75,1,1,1,1</AllUserParam></Root>", Changed},
    {"several lines, CR LF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Root>\r\n  <AllUserParam>1,0.25,0.1,0.9,0.3,0.05,0.75,1,1,1,1</AllUserParam>\r\n</Root>\r\n", Changed},
    {"comments, attributes, other children",
     "<!-- by hand --><Root version=\"2\" name='a &amp; b'>\n <Editor w=\"1\"/>\n <AllUserParam from=\"x\"><!-- v -->0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam>\n <Notes>&lt;&#233;&gt;</Notes></Root>", Tenths},
    {"text around comments and CDATA", "<Root><AllUserParam>0,0.1<!-- c -->,0.2<![CDATA[,0.3,]]>0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Root>", Tenths},
    {"character and entity references", "<Root><AllUserParam>0&#44;0.1&#x2C;0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Root>", Tenths},
    {"tag name in another case", "<Root><alluserparam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</alluserparam></Root>", Tenths},
    {"blanks around values", "<Root><AllUserParam> 0 ,\t0.1 ,\n0.2, 0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Root>", Tenths},
    // Text inside a nested element counts; a blank between two elements is dropped, so 1 and 5 join.
    // Knee Type reads 15, which is on.
    {"nested elements", "<Root><AllUserParam>0,0.1,<b>0.2</b>,0.3,0.4,0.5,0.6,0.7,0,0,1<x/> <y/>5</AllUserParam></Root>",
     Values{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.0f, 0.0f, 1.0f}},
    // The infinities (INF, -inf, 1e400) are no setting: the defaults of Knee, Range and Release.
    {"number forms", "<Root><AllUserParam>+.5,5e-1,0.5E+0,.5x,INF,-inf,1e400,-1e-400,0x10,050,5.</AllUserParam></Root>",
     Values{1.0f, 0.5f, 0.5f, 0.5f, 0.6f, 0.7f, 0.19858f, -0.0f, 0.0f, 1.0f, 1.0f}},
    {"eighteen digits kept, the rest cut", "<Root><AllUserParam>1,0.1000000000000000009,0.000000000000000000001,1,1,1,1,1,1,1,1</AllUserParam></Root>",
     Values{1.0f, 0.1f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // An infinity, so Fundamental's default.
    {"the largest exponent an int holds", "<Root><AllUserParam>1,1e2147483647,1e-2147483647,1,1,1,1,1,1,1,1</AllUserParam></Root>",
     Values{1.0f, 0.42708501f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {"anything after the root", "<Root><AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Root>\n<?pi?> x < &", Tenths},
    {"empty root", "<Root/>", std::nullopt},
};

TEST(ProcessorState, DocumentFormsLoadAsBefore)
{
    for (const DocumentFormCase& c : DocumentForms)
    {
        SCOPED_TRACE(c.Name);
        AldercottUnspillerAudioProcessor processor;
        LowerFlags(processor);
        Load(processor, RawBlockOf(c.Text));

        // Bits are compared so that the -0.0 expected in the number forms case must come out
        // negative.
        const Values expected = c.Expected.value_or(DefaultProgram);
        for (int index = 0; index < 11; ++index)
            EXPECT_EQ(BitsOf(processor.getParameter(index)), BitsOf(expected[static_cast<size_t>(index)]))
                << "index " << index << ": " << processor.getParameter(index);
        EXPECT_TRUE(processor.UIUpdateFlag);
    }
}

// The block's own layout: the text ends at its length or at the block's end, whichever comes
// first, and at a zero byte.
TEST(ProcessorState, BlockLayoutsLoadAsBefore)
{
    // The text is 77 bytes, so a block made around it is 8 + 77 + 1 = 86 bytes.
    const std::string text = "<Root><AllUserParam>0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0,0,1</AllUserParam></Root>";
    juce::MemoryBlock noZero = RawBlockOf(text);
    // Dropping the final zero leaves 85 bytes; the text then ends only at its length.
    noZero.setSize(noZero.getSize() - 1);
    juce::MemoryBlock longLength = noZero;
    // Byte 4 is the low byte of the little-endian length, so the length becomes 255, past the
    // 85-byte block; the text must end at the block's end.
    longLength[4] = static_cast<char>(0xff);
    juce::MemoryBlock trailing = RawBlockOf(text);
    // 64 is the literal's 63 characters plus its zero. The load must stop at the zero after the
    // first text, so this second document, full of 1s, is never read.
    trailing.append("<Root><AllUserParam>1,1,1,1,1,1,1,1,1,1,1</AllUserParam></Root>", 64);

    for (const juce::MemoryBlock* block : {&noZero, &longLength, &trailing})
    {
        AldercottUnspillerAudioProcessor processor;
        Load(processor, *block);
        EXPECT_EQ(ParametersOf(processor), Tenths);
    }
}

TEST(ProcessorState, TextOfValues)
{
    const float values[] = {0.0f, 1.0f, 0.55f, 0.42708501f, -2.5f};
    EXPECT_EQ(FloatArrayToString(values, 5), "0,1,0.55,0.427085,-2.5");
    EXPECT_EQ(FloatArrayToString(values, 1), "0");
    EXPECT_EQ(FloatArrayToString(values, 0), "");
    // A negative count writes nothing, the same as a count of zero.
    EXPECT_EQ(FloatArrayToString(values, -1), "");

    const float odd[] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                         0.416422635f};
    // Signed zero keeps its sign, written as "-0.0". 0.416422635f needs eight significant digits
    // to read back exactly.
    EXPECT_EQ(FloatArrayToString(odd, 4), "-0.0,nan,-inf,0.41642264");

    struct ParseCase
    {
        const char* Text;
        int Count;
        std::vector<float> Values;
    };
    // The count is the number of comma-separated fields: an empty text has 0, a trailing or lone
    // comma adds an empty field read as 0, and more fields than the three slots return -1.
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
        // The -9 fill marks the slots the reader never wrote, which the second loop checks are
        // left as they were.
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
