// The extended VST 2.4 interface lives in the same corrected declaration as the basic one.
#ifndef FST2VST
 #define FST2VST 1
#endif
#include "vst2_interface.h"
