// JUCE's VST wrapper and VST host include the VST 2.4 interface under this name. It is Debian's
// clean-room declaration (fst-dev) with the values it could not identify corrected at configure
// time: see cmake/vst2/Vst2Interface.cmake. JUCE includes this inside a namespace of its own.
// FST2VST makes the declaration use the interface's own type names (AEffect, not _fstEffect).
#ifndef FST2VST
 #define FST2VST 1
#endif
#include "vst2_interface.h"
