// Draws every picture the editor embeds and writes them as PNG files, plus a preview of the
// editor assembled from them. Same fonts in, same bytes out: nothing depends on time or chance.
//
//   unspiller_artwork --out <folder> [--preview <file.png>] [--fonts <folder>]

#include "ArtworkFonts.h"
#include "Pictures.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <map>

namespace
{
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Rewrites a file only when its bytes change, so that an unchanged picture rebuilds nothing.
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::String argument (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto outName = argument (args, "--out", {});
    if (outName.isEmpty())
    {
        std::fprintf (stderr, "usage: unspiller_artwork --out <folder> [--preview <file.png>] [--fonts <folder>]\n");
        return 2;
    }

    const juce::File outFolder (juce::File::getCurrentWorkingDirectory().getChildFile (outName));
    const ArtworkFonts fonts (juce::File (argument (args, "--fonts", "/usr/share/fonts/truetype/dejavu")));
    if (! fonts.isComplete() || ! outFolder.createDirectory())
    {
        std::fprintf (stderr, "cannot read the DejaVu fonts or create %s\n", outFolder.getFullPathName().toRawUTF8());
        return 1;
    }

    // The preview is built from the decoded files, so it shows exactly what the editor embeds.
    std::map<juce::String, juce::Image> written;
    for (const auto& picture : allPictures())
    {
        const auto bytes = encodePng (picture.draw (fonts));
        if (! writeIfChanged (outFolder.getChildFile (picture.stem + ".png"), bytes))
        {
            std::fprintf (stderr, "cannot write %s.png\n", picture.stem.toRawUTF8());
            return 1;
        }
        written[picture.stem] = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    }

    const auto previewName = argument (args, "--preview", {});
    if (previewName.isNotEmpty())
    {
        const auto preview = composePreview ([&written] (const juce::String& stem) { return written.at (stem); });
        const juce::File previewFile (juce::File::getCurrentWorkingDirectory().getChildFile (previewName));
        if (! previewFile.getParentDirectory().createDirectory() || ! writeIfChanged (previewFile, encodePng (preview)))
        {
            std::fprintf (stderr, "cannot write the preview\n");
            return 1;
        }
    }
    return 0;
}
