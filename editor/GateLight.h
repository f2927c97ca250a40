#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class GateLight
{
public:
    static const char* led_on_glow_png;
    static const int led_on_glow_pngSize;
};
