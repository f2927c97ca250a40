#include "FilmStrip.h"

FilmStrip::FilmStrip(const char* data, int size, int frameWidth, int frameHeight, int columns)
    : FrameWidth(frameWidth), FrameHeight(frameHeight), Columns(columns)
{
    if (data != nullptr && size > 0)
        Grid = juce::ImageCache::getFromMemory(data, size);
}

FilmStrip::FilmStrip(const EmbeddedFilm& film)
    : FrameWidth(film.frameWidth), FrameHeight(film.frameHeight), Columns(film.columns)
{
    for (int row = 0; row < film.rows; ++row)
        Rows.emplace_back(film.rowPngs[row], film.rowPngSizes[row]);
}

bool FilmStrip::hasFrames() const noexcept
{
    return (! Rows.empty() || Grid.isValid()) && Columns > 0;
}

juce::Image FilmStrip::frame(int n)
{
    if (! hasFrames())
        return {};
    if (Rows.empty())
        return Grid.getClippedImage(
            { (n % Columns) * FrameWidth, (n / Columns) * FrameHeight, FrameWidth, FrameHeight });

    const int row = n / Columns;
    if (n < 0 || row >= static_cast<int>(Rows.size()))
        return {};
    return Rows[static_cast<size_t>(row)].get().getClippedImage(
        { (n % Columns) * FrameWidth, 0, FrameWidth, FrameHeight });
}
