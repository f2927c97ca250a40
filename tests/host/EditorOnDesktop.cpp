/*
 * Shows a plug-in's editor in a temporary desktop window of its own, at (10, 10), for as long as
 * this object lives, and reads its area back from the screen. SaveScreenshot runs ImageMagick's
 * `import` on the whole root window and crops it to the editor's screen bounds.
 */
#include "EditorOnDesktop.h"

EditorOnDesktop::EditorOnDesktop(juce::AudioProcessor& plugin) : editor(plugin.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    editor->setTopLeftPosition(10, 10);
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
}

EditorOnDesktop::~EditorOnDesktop()
{
    if (editor != nullptr)
        editor->setVisible(false);
}

bool EditorOnDesktop::SaveScreenshot(const juce::File& png) const
{
    if (editor == nullptr)
        return false;

    const auto area = editor->getScreenBounds();
    juce::ChildProcess import;
    // The crop geometry is WIDTHxHEIGHT+X+Y: a 1258x232 editor at (10, 10) gives "1258x232+10+10".
    // +repage drops the offset, so the PNG starts at its own origin.
    const juce::StringArray command{ "import", "-window", "root", "-crop",
                                     juce::String(area.getWidth()) + "x" + juce::String(area.getHeight())
                                         + "+" + juce::String(area.getX()) + "+" + juce::String(area.getY()),
                                     "+repage", png.getFullPathName() };

    // Success needs all four in turn: the process started, finished within 60 seconds, exited with
    // 0, and left the file behind.
    return import.start(command) && import.waitForProcessToFinish(60000) && import.getExitCode() == 0
           && png.existsAsFile();
}
