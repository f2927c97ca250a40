#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class EnableButton
{
public:
    static const char* unspiller_on_png;
    static const int unspiller_on_pngSize;
    static const char* unspiller_off_png;
    static const int unspiller_off_pngSize;
};
