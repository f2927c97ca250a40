#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class Button2Way
{
public:
    static const char* knee_hard_png;
    static const int knee_hard_pngSize;
    static const char* knee_soft_png;
    static const int knee_soft_pngSize;
};
