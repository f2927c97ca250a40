#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class AldercottKnob
{
public:
    static const char* knob_1_all_png;
    static const int knob_1_all_pngSize;
    static const char* knob_2_all_png;
    static const int knob_2_all_pngSize;
    static const char* knob_3_all_png;
    static const int knob_3_all_pngSize;
    static const char* knob_4_all_png;
    static const int knob_4_all_pngSize;
    static const char* knob_5_all_png;
    static const int knob_5_all_pngSize;
    static const char* knob_6_all_png;
    static const int knob_6_all_pngSize;
};
