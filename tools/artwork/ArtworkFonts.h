#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces the artwork is lettered in, read from the font files at generation time (the
// plug-in itself carries only the finished pictures).
class ArtworkFonts
{
public:
    explicit ArtworkFonts (const juce::File& folder);

    bool isComplete() const noexcept;

    juce::Typeface::Ptr sansBold, sans, sansCondensedBold, serifBold, serifBoldItalic;

private:
    static juce::Typeface::Ptr load (const juce::File& file);
};
