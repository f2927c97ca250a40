#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class AboutButton
{
public:
    static const char* info_button_in_png;
    static const int info_button_in_pngSize;
    static const char* info_button_out_png;
    static const int info_button_out_pngSize;
};
