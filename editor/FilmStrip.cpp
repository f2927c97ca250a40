/*
 * Cuts one frame out of whichever source the constructor filled: the whole decoded Grid when
 * Pieces is empty, else the embedded piece that holds that frame, each piece being a single row of
 * FramesPerPiece frames side by side.
 */
#include "FilmStrip.h"

FilmStrip::FilmStrip(const char* data, int size, int frameWidth, int frameHeight, int columns)
    : FrameWidth(frameWidth), FrameHeight(frameHeight), Columns(columns)
{
    if (data != nullptr && size > 0)
        Grid = juce::ImageCache::getFromMemory(data, size);
}

FilmStrip::FilmStrip(const EmbeddedFilm& film)
    : FramesPerPiece(film.framesPerPiece),
      FrameWidth(film.frameWidth),
      FrameHeight(film.frameHeight),
      Columns(film.columns)
{
    // Integer division: 4 columns x 6 rows at 8 frames per piece gives 3 pieces.
    for (int piece = 0; piece < film.columns * film.rows / film.framesPerPiece; ++piece)
        Pieces.emplace_back(film.piecePngs[piece], film.piecePngSizes[piece]);
}

// Without a column the film counts as not set, rather than dividing by zero.
bool FilmStrip::hasFrames() const noexcept
{
    return (! Pieces.empty() || Grid.isValid()) && Columns > 0;
}

juce::Image FilmStrip::frame(int n)
{
    if (! hasFrames())
        return {};
    if (Pieces.empty())
        return Grid.getClippedImage(
            { (n % Columns) * FrameWidth, (n / Columns) * FrameHeight, FrameWidth, FrameHeight });

    // Frame 19 at 8 per piece lies in piece 2, cut at x = 3 x FrameWidth.
    const int piece = n / FramesPerPiece;
    if (n < 0 || piece >= static_cast<int>(Pieces.size()))
        return {};
    return Pieces[static_cast<size_t>(piece)].get().getClippedImage(
        { (n % FramesPerPiece) * FrameWidth, 0, FrameWidth, FrameHeight });
}
