#pragma once

// Placeholder: the class body comes with the editor; its embedded pictures are declared here
// already so that the picture units compile.

class AboutAldercottUnspiller
{
public:
    static const char* advCtrl_png;
    static const int advCtrl_pngSize;
    static const char* fenmoorAudioShield100x60_png;
    static const int fenmoorAudioShield100x60_pngSize;
    static const char* ac_icon_png;
    static const int ac_icon_pngSize;
};
