#include "PictureSupport.h"

#include <gtest/gtest.h>

namespace
{
// The committed pictures are the artwork program's output byte for byte, so a fresh run reproduces
// them exactly: the drawing is deterministic and nobody edited a picture by hand or forgot to
// regenerate after changing the drawing.
TEST (ArtworkTool, RegeneratesTheCommittedPicturesByteForByte)
{
    const auto folder = juce::File::createTempFile ("artwork");
    ASSERT_TRUE (folder.createDirectory());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { UNSPILLER_ARTWORK_TOOL, "--out", folder.getFullPathName(),
                                                 "--fonts", UNSPILLER_ARTWORK_FONTS }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const juce::File committed (UNSPILLER_RESOURCES_DIR);
    for (const auto& picture : pictures::all())
    {
        SCOPED_TRACE (picture.stem);
        const auto name = juce::String (picture.stem) + ".png";
        juce::MemoryBlock fresh, stored;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (fresh));
        ASSERT_TRUE (committed.getChildFile (name).loadFileAsData (stored));
        EXPECT_TRUE (fresh == stored);
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), static_cast<int> (pictures::all().size()));
    folder.deleteRecursively();
}
} // namespace
