#pragma once

// A film strip compiled into the plug-in piece by piece: a grid of columns x rows equal frames,
// numbered row by row from the top left, cut into pieces of framesPerPiece neighbouring frames of a
// row, each stored as a PNG of its own, so that a frame can be shown without decoding the rest of
// the film. Neighbouring frames are alike, which keeps a piece of several frames small. The build
// cuts the films of resources/ this way.
struct EmbeddedFilm
{
    const char* const* piecePngs;  // columns x rows / framesPerPiece pieces; piece p holds frames
                                   // p x framesPerPiece onwards, side by side
    const int* piecePngSizes;      // their byte counts
    int columns;
    int rows;
    int framesPerPiece;            // divides columns
    int frameWidth;
    int frameHeight;
};
