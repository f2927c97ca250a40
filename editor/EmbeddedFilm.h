#pragma once

// A film strip compiled into the plug-in row by row: a grid of columns x rows equal frames, numbered
// row by row from the top left, each row of frames stored as a PNG of its own, so that a frame can
// be shown without decoding the rest of the film. The build cuts the films of resources/ this way.
struct EmbeddedFilm
{
    const char* const* rowPngs;  // one per row of frames, from the top
    const int* rowPngSizes;      // their byte counts
    int columns;
    int rows;
    int frameWidth;
    int frameHeight;
};
