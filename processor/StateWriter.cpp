/*
 * Saves the values as the text of one AllUserParam child of a root element, in JUCE's binary XML
 * layout.
 */
#include "StateWriter.h"

#include "ParameterHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

void StateWriter::Write(const float* values, int count, juce::MemoryBlock& destination)
{
    juce::XmlElement root("Root");
    // StateReader finds this child by its tag name.
    root.createNewChildElement("AllUserParam")->addTextElement(FloatArrayToString(values, count));
    juce::AudioProcessor::copyXmlToBinary(root, destination);
}
