#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture compiled into the plug-in (PNG data), decoded the first time it is asked for, through
// JUCE's image cache, so that every user in the process shares one decoded copy. A component keeps
// one per picture it may show and asks for it while painting: what is never shown is never decoded.
// Message thread only.
class EmbeddedPicture
{
public:
    EmbeddedPicture() = default; // no picture: a null image
    // The data must outlive the picture: embedded pictures are static data.
    EmbeddedPicture(const char* png, int size) noexcept : Png(png), Size(size) {}

    // The decoded picture; a null image when the data does not decode.
    const juce::Image& get();

private:
    const char* Png = nullptr;
    int Size = 0;
    bool DecodeTried = false;
    juce::Image Picture;
};
