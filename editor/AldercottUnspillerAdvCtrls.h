#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class AldercottUnspillerAdvCtrls
{
public:
    static const char* info_window_plus_sign_png;
    static const int info_window_plus_sign_pngSize;
};
