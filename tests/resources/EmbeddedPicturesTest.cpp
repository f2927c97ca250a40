/*
 * Checks the pictures listed by pictures::all() against their declared width, height and alpha.
 * Each must carry an 8-bit, non-interlaced PNG header, or for a film, a header in every piece.
 * Each must decode to that size and format and match the committed resource file, byte for byte
 * or, for films, pixel for pixel. Further tests check the alpha of particular pictures: an opaque
 * background, clear borders around motifs, and a glow centred in its image. The header reads use
 * fixed offsets, so they hold only when IHDR is the first chunk.
 */
#include "PictureSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::uint32 bigEndian32 (const unsigned char* p) noexcept
{
    // Reads four bytes most significant first, as PNG stores its integers: 00 00 01 2C gives 300.
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
}

// The header as written: signature, then IHDR with size, depth, colour type, interlace.
void expectPngHeader (const char* data, int size, int width, int height, bool hasAlpha)
{
    ASSERT_NE (data, nullptr);
    // A signature plus a whole IHDR chunk takes 8 + 4 + 4 + 13 + 4 = 33 bytes, so every read
    // below, up to offset 28, stays inside the data.
    ASSERT_GT (size, 33);
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_EQ (0, std::memcmp (bytes, signature, sizeof (signature)));
    // After the 8-byte signature and the 4-byte chunk length, the type sits at 12. Width and
    // height follow at 16 and 20, then depth at 24, colour type at 25 and interlace at 28.
    EXPECT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));
    EXPECT_EQ (bigEndian32 (bytes + 16), juce::uint32 (width));
    EXPECT_EQ (bigEndian32 (bytes + 20), juce::uint32 (height));
    EXPECT_EQ (bytes[24], 8) << "bits per channel";
    EXPECT_EQ (bytes[25], hasAlpha ? 6 : 2) << "colour type: RGBA 6, RGB 2";
    EXPECT_EQ (bytes[28], 0) << "interlace";
}

// A film is compiled in pieces: each a PNG of a few neighbouring frames of a row.
TEST (EmbeddedPictures, EachIsAnEightBitPngOfItsSizeAndChannels)
{
    for (const auto& picture : pictures::all())
    {
        SCOPED_TRACE (picture.stem);
        if (picture.film == nullptr)
            expectPngHeader (*picture.data, *picture.size, picture.width, picture.height, picture.hasAlpha);
        else
        {
            const auto& film = *picture.film;
            ASSERT_EQ (film.columns * film.frameWidth, picture.width);
            ASSERT_EQ (film.rows * film.frameHeight, picture.height);
            // Each piece holds framesPerPiece frames side by side from one row. With 4 columns, 2
            // rows and 2 frames a piece, that is 4 pieces, each 2 frames wide and one frame high.
            for (int piece = 0; piece < film.columns * film.rows / film.framesPerPiece; ++piece)
                expectPngHeader (film.piecePngs[piece], film.piecePngSizes[piece], film.framesPerPiece * film.frameWidth,
                                 film.frameHeight, picture.hasAlpha);
        }

        // Decoding runs for films as well, so the assembled pieces must give the full sheet's size
        // and format.
        const auto image = pictures::decode (picture);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        EXPECT_EQ (image.getFormat(), picture.hasAlpha ? juce::Image::ARGB : juce::Image::RGB);
    }
}

// A film's pieces are cut from the committed file; put together they hold exactly its pixels.
TEST (EmbeddedPictures, BytesAreTheCommittedFilesUnchanged)
{
    const juce::File folder (UNSPILLER_RESOURCES_DIR);
    for (const auto& picture : pictures::all())
    {
        SCOPED_TRACE (picture.stem);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (juce::String (picture.stem) + ".png").loadFileAsData (file));
        if (picture.film == nullptr)
        {
            EXPECT_EQ (juce::MemoryBlock (*picture.data, static_cast<size_t> (*picture.size)), file);
            continue;
        }

        // Films are compared by decoded pixels, not bytes, because their pieces are encoded
        // separately from the committed file. The stream reads the block without copying it, which
        // is why file must outlive in.
        juce::MemoryInputStream in (file, false);
        const auto committed = juce::PNGImageFormat().decodeImage (in);
        const auto embedded = pictures::decode (picture);
        ASSERT_EQ (embedded.getBounds(), committed.getBounds());
        ASSERT_EQ (embedded.getFormat(), committed.getFormat());
        for (int y = 0; y < committed.getHeight(); ++y)
            for (int x = 0; x < committed.getWidth(); ++x)
                ASSERT_EQ (embedded.getPixelAt (x, y).getARGB(), committed.getPixelAt (x, y).getARGB())
                    << x << ", " << y;
    }
}

TEST (EmbeddedPictures, TheInfoBackgroundIsOpaqueThoughItCarriesAlpha)
{
    // This picture carries an alpha channel, yet every pixel must be fully opaque.
    const auto image = pictures::decode ("advCtrl");
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (EmbeddedPictures, MotifsOnTransparentGroundAreClearAtTheirEdges)
{
    for (const char* stem : { "led_on_glow", "info_window_plus_sign", "fenmoorAudioShield100x60" })
    {
        SCOPED_TRACE (stem);
        const auto image = pictures::decode (stem);
        const auto w = image.getWidth(), h = image.getHeight();
        for (int x = 0; x < w; ++x)
        {
            EXPECT_EQ (image.getPixelAt (x, 0).getAlpha(), 0) << x;
            EXPECT_EQ (image.getPixelAt (x, h - 1).getAlpha(), 0) << x;
        }
        for (int y = 0; y < h; ++y)
        {
            EXPECT_EQ (image.getPixelAt (0, y).getAlpha(), 0) << y;
            EXPECT_EQ (image.getPixelAt (w - 1, y).getAlpha(), 0) << y;
        }
        // ...and show something in the middle.
        EXPECT_GT (image.getPixelAt (w / 2, h / 2).getAlpha(), 200);
    }
}

TEST (EmbeddedPictures, TheGlowIsCentredAndFadesOutByItsRim)
{
    const auto image = pictures::decode ("led_on_glow");
    const juce::Point<double> centre (image.getWidth() / 2.0, image.getHeight() / 2.0);

    double weight = 0.0, sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const double a = pixel.getFloatAlpha();
            weight += a;
            sumX += a * (x + 0.5);
            sumY += a * (y + 0.5);
            // Distances are measured from pixel centres, hence the half-pixel offsets; anything
            // beyond 21 pixels must be fully clear.
            if (juce::Point<double> (x + 0.5, y + 0.5).getDistanceFrom (centre) > 21.0)
            {
                EXPECT_EQ (pixel.getAlpha(), 0) << x << ", " << y;
            }
        }
    }
    ASSERT_GT (weight, 0.0);
    // The alpha-weighted centroid must lie within a quarter pixel of the image centre on each
    // axis.
    EXPECT_NEAR (sumX / weight, centre.x, 0.25);
    EXPECT_NEAR (sumY / weight, centre.y, 0.25);

    // A near-white core, violet toward the fringe.
    const auto core = image.getPixelAt (26, 26);
    EXPECT_GT (core.getAlpha(), 240);
    EXPECT_GT (pictures::luminance (core), 235.0f);
    const auto fringe = image.getPixelAt (26 + 11, 26);
    // Violet here means blue above red and red above green, checked 11 pixels right of the core,
    // inside the 21-pixel rim.
    EXPECT_GT (fringe.getBlue(), fringe.getRed());
    EXPECT_GT (fringe.getRed(), fringe.getGreen());
}
} // namespace
