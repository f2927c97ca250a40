#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class Button4Way
{
public:
    static const char* aud_out_ext_out_png;
    static const int aud_out_ext_out_pngSize;
    static const char* aud_out_ext_in_png;
    static const int aud_out_ext_in_pngSize;
    static const char* aud_in_ext_out_png;
    static const int aud_in_ext_out_pngSize;
    static const char* aud_in_ext_in_png;
    static const int aud_in_ext_in_pngSize;
};
