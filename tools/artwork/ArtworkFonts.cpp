/*
 * Loads the five DejaVu typefaces the artwork is lettered in from one folder. A font that cannot
 * be read leaves its pointer null, and isComplete tells the caller whether all five loaded.
 */
#include "ArtworkFonts.h"

ArtworkFonts::ArtworkFonts (const juce::File& folder)
    : sansBold (load (folder.getChildFile ("DejaVuSans-Bold.ttf"))),
      sans (load (folder.getChildFile ("DejaVuSans.ttf"))),
      sansCondensedBold (load (folder.getChildFile ("DejaVuSansCondensed-Bold.ttf"))),
      serifBold (load (folder.getChildFile ("DejaVuSerif-Bold.ttf"))),
      serifBoldItalic (load (folder.getChildFile ("DejaVuSerif-BoldItalic.ttf")))
{
}

bool ArtworkFonts::isComplete() const noexcept
{
    return sansBold != nullptr && sans != nullptr && sansCondensedBold != nullptr
        && serifBold != nullptr && serifBoldItalic != nullptr;
}

juce::Typeface::Ptr ArtworkFonts::load (const juce::File& file)
{
    juce::MemoryBlock data;
    // Missing, unreadable or zero-length files give nullptr; otherwise JUCE turns the bytes into a
    // typeface.
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
