// Turns the PNG pictures of one owning class into a C++ source unit.
//
//   unspiller_embed_png <output.cpp> <OwnerClass> <picture folder> <picture>...
//
// A picture named by its stem becomes a file-local byte array and the class's two static members
// (pointer and byte count) that lead to it. A picture named stem:COLUMNSxROWS/FRAMES is a film
// strip, a grid of equal frames: it is cut into pieces of FRAMES neighbouring frames of a row, one
// PNG each, so the editor can decode the piece of a frame it shows without the rest of the film,
// and becomes the class's EmbeddedFilm member <stem>_film. A piece keeps the film's own samples, so
// it decodes to exactly the pixels it has in the whole picture.

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

bool readFile (const std::string& path, Bytes& bytes)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return true;
}

// The bytes as one string literal in short pieces: compilers read a long literal far faster than
// millions of separate numbers. The literal's closing NUL makes the array one byte longer than the
// picture; the size member counts the picture's bytes only.
void writeArray (std::ostringstream& out, const char* type, const std::string& name, const Bytes& bytes)
{
    out << "static const " << type << " " << name << "[" << bytes.size() + 1 << "] =\n\"";
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto c = bytes[i];
        // Three-digit octal escapes cannot run into a following digit; '?' is escaped too.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?')
            out << static_cast<char> (c);
        else
        {
            static const char digits[] = "01234567";
            out << '\\' << digits[(c >> 6) & 7] << digits[(c >> 3) & 7] << digits[c & 7];
        }
        if (i % 64 == 63 && i + 1 < bytes.size())
            out << "\"\n\"";
    }
    out << "\";\n\n";
}

// libpng reports errors through a callback that must not return: the build step just fails.
[[noreturn]] void pngFailed (png_structp, png_const_charp message)
{
    std::fprintf (stderr, "PNG error: %s\n", message);
    std::exit (1);
}

// A decoded picture as the PNG holds its samples: 8 bits each, RGB or RGBA, rows top to bottom.
struct Samples
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    int channels = 0;
    std::vector<Bytes> rows;
};

struct ReadCursor
{
    const Bytes& bytes;
    size_t position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t count)
{
    auto& cursor = *static_cast<ReadCursor*> (png_get_io_ptr (png));
    if (cursor.position + count > cursor.bytes.size())
        png_error (png, "the picture ends early");
    std::copy_n (cursor.bytes.begin() + static_cast<std::ptrdiff_t> (cursor.position), count, out);
    cursor.position += count;
}

// Only the forms the editor's PNG decoder turns into pixels without converting them: 8-bit RGB or
// RGBA. Interlacing is undone, which leaves the samples as they are.
Samples decode (const Bytes& png, const std::string& name)
{
    png_structp reader = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
    png_infop info = png_create_info_struct (reader);
    ReadCursor cursor { png, 0 };
    png_set_read_fn (reader, &cursor, readFromMemory);
    png_read_info (reader, info);

    Samples samples;
    int bitDepth = 0, interlace = 0;
    png_get_IHDR (reader, info, &samples.width, &samples.height, &bitDepth, &samples.colourType,
                  &interlace, nullptr, nullptr);
    if (bitDepth != 8 || (samples.colourType != PNG_COLOR_TYPE_RGB && samples.colourType != PNG_COLOR_TYPE_RGB_ALPHA))
    {
        std::fprintf (stderr, "%s: a film must be an 8-bit RGB or RGBA PNG\n", name.c_str());
        std::exit (1);
    }
    samples.channels = samples.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    png_set_interlace_handling (reader);
    png_read_update_info (reader, info);

    samples.rows.assign (samples.height, Bytes (png_get_rowbytes (reader, info)));
    std::vector<png_bytep> rowPointers;
    for (auto& row : samples.rows)
        rowPointers.push_back (row.data());
    png_read_image (reader, rowPointers.data());
    png_read_end (reader, nullptr);
    png_destroy_read_struct (&reader, &info, nullptr);
    return samples;
}

void appendToBytes (png_structp png, png_bytep data, png_size_t count)
{
    auto& out = *static_cast<Bytes*> (png_get_io_ptr (png));
    out.insert (out.end(), data, data + count);
}

void flushNothing (png_structp) {}

// The rectangle's samples as a PNG of their own, in the colour type of the whole picture.
Bytes encode (const Samples& samples, png_uint_32 left, png_uint_32 top, png_uint_32 width, png_uint_32 height)
{
    Bytes out;
    png_structp writer = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
    png_infop info = png_create_info_struct (writer);
    png_set_write_fn (writer, &out, appendToBytes, flushNothing);
    png_set_compression_level (writer, 9);
    // Unfiltered: neighbouring frames repeat each other, which the compressor finds best in the
    // samples themselves, and unfiltered rows decode fastest.
    png_set_filter (writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR (writer, info, width, height, 8, samples.colourType, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info (writer, info);
    const auto offset = static_cast<size_t> (left) * static_cast<size_t> (samples.channels);
    for (png_uint_32 y = top; y < top + height; ++y)
        png_write_row (writer, samples.rows[y].data() + offset);
    png_write_end (writer, nullptr);
    png_destroy_write_struct (&writer, &info);
    return out;
}

struct Grid
{
    int columns = 0;
    int rows = 0;
    int framesPerPiece = 0;
};

bool parseGrid (const std::string& text, Grid& grid)
{
    char extra = 0;
    return std::sscanf (text.c_str(), "%dx%d/%d%c", &grid.columns, &grid.rows, &grid.framesPerPiece, &extra) == 3
           && grid.columns > 0 && grid.rows > 0 && grid.framesPerPiece > 0 && grid.columns % grid.framesPerPiece == 0;
}

void writePicture (std::ostringstream& out, const std::string& owner, const std::string& stem, const Bytes& bytes)
{
    const std::string array = "resource_" + owner + "_" + stem + "_png";
    writeArray (out, "unsigned char", array, bytes);
    out << "const char* " << owner << "::" << stem << "_png = reinterpret_cast<const char*> (" << array << ");\n"
        << "const int " << owner << "::" << stem << "_pngSize = " << bytes.size() << ";\n\n";
}

bool writeFilm (std::ostringstream& out, const std::string& owner, const std::string& stem, const Bytes& bytes,
                const Grid& grid)
{
    const auto samples = decode (bytes, stem);
    const auto columns = static_cast<png_uint_32> (grid.columns);
    const auto rows = static_cast<png_uint_32> (grid.rows);
    const auto framesPerPiece = static_cast<png_uint_32> (grid.framesPerPiece);
    if (samples.width % columns != 0 || samples.height % rows != 0)
    {
        std::fprintf (stderr, "%s: %u x %u pixels do not divide into %d x %d frames\n", stem.c_str(),
                      samples.width, samples.height, grid.columns, grid.rows);
        return false;
    }
    const auto frameWidth = samples.width / columns;
    const auto frameHeight = samples.height / rows;

    // Char arrays, so the tables below are made of plain addresses, fixed before any code runs.
    const std::string prefix = "resource_" + owner + "_" + stem;
    std::ostringstream table, sizes;
    for (png_uint_32 first = 0; first < columns * rows; first += framesPerPiece)
    {
        const auto png = encode (samples, (first % columns) * frameWidth, (first / columns) * frameHeight,
                                 framesPerPiece * frameWidth, frameHeight);
        const std::string array = prefix + "_piece" + std::to_string (first / framesPerPiece) + "_png";
        writeArray (out, "char", array, png);
        table << "    " << array << ",\n";
        sizes << "    " << png.size() << ",\n";
    }
    out << "static const char* const " << prefix << "_pieces[] = {\n" << table.str() << "};\n\n"
        << "static const int " << prefix << "_pieceSizes[] = {\n" << sizes.str() << "};\n\n"
        << "const EmbeddedFilm " << owner << "::" << stem << "_film { " << prefix << "_pieces, " << prefix
        << "_pieceSizes, " << grid.columns << ", " << grid.rows << ", " << grid.framesPerPiece << ", "
        << frameWidth << ", " << frameHeight << " };\n\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: %s <output.cpp> <OwnerClass> <picture folder> <stem>[:<columns>x<rows>/<frames>]...\n",
                      argv[0]);
        return 2;
    }

    const std::string outputPath = argv[1];
    const std::string owner = argv[2];
    const std::string folder = argv[3];

    std::ostringstream out;
    out << "// Generated by the build from the pictures in resources/: edit the pictures, not this file.\n\n"
        << "#include \"" << owner << ".h\"\n\n";

    for (int a = 4; a < argc; ++a)
    {
        const std::string argument = argv[a];
        const auto colon = argument.find (':');
        const std::string stem = argument.substr (0, colon);
        Bytes bytes;
        if (! readFile (folder + "/" + stem + ".png", bytes) || bytes.empty())
        {
            std::fprintf (stderr, "cannot read %s/%s.png\n", folder.c_str(), stem.c_str());
            return 1;
        }

        if (colon == std::string::npos)
        {
            writePicture (out, owner, stem, bytes);
            continue;
        }
        Grid grid;
        if (! parseGrid (argument.substr (colon + 1), grid))
        {
            std::fprintf (stderr, "%s: the grid must read <columns>x<rows>/<frames per piece>, the last dividing the first\n",
                          argument.c_str());
            return 2;
        }
        if (! writeFilm (out, owner, stem, bytes, grid))
            return 1;
    }

    std::ofstream file (outputPath, std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
