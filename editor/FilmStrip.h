#pragma once

#include "EmbeddedFilm.h"
#include "EmbeddedPicture.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The frames of a knob's film strip, numbered row by row from the top left of its grid. A film comes
// either as one picture of the whole grid, decoded as a whole when it is set, or as an EmbeddedFilm,
// of which a piece is decoded only the first time one of its frames is asked for. Decoding goes
// through JUCE's image cache, so every user in the process of the same picture or the same embedded
// piece shares one decoded copy. A frame is a sub-image of its decoded picture: handing it out
// copies no pixels. Message thread only.
class FilmStrip
{
public:
    // No film: nothing to draw.
    FilmStrip() = default;
    // A grid picture (PNG data). The numbers are not checked against the picture.
    FilmStrip(const char* data, int size, int frameWidth, int frameHeight, int columns);
    // The film must outlive the strip: embedded films are static data.
    explicit FilmStrip(const EmbeddedFilm& film);

    // A film that decoded (or is embedded) and has at least one column to cut frames from.
    bool hasFrames() const noexcept;

    // Frame n; a null image where no frame of the film lies.
    juce::Image frame(int n);

private:
    juce::Image Grid;
    std::vector<EmbeddedPicture> Pieces; // an embedded film's, in the order of their frames
    int FramesPerPiece = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int Columns = 0;
};
