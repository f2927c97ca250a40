#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class PluginEditor_Skeuomorphic
{
public:
    static const char* unspiller_background_png;
    static const int unspiller_background_pngSize;
};
