#pragma once

// The records of VST 2.4 preset (.fxp) and bank (.fxb) files. JUCE's VST3 wrapper stores a plug-in's
// state as an opaque-chunk bank in this form, so that the VST3 build can stand in for the VST 2.4
// build of the same plug-in in a host's saved session. Every field is stored big-endian: the
// writer swaps, these records only fix the layout. JUCE includes this header inside a namespace of
// its own, so it includes nothing and uses plain int for the 32-bit fields.

static_assert (sizeof (int) == 4, "the preset records are built from 32-bit fields");

// The four-character tags that open each record, as big-endian integers.
enum
{
    cMagic           = 0x43636E4B, // 'CcnK': every record
    fMagic           = 0x4678436B, // 'FxCk': a program of parameter values
    bankMagic        = 0x4678426B, // 'FxBk': a bank of such programs
    chunkPresetMagic = 0x46504368, // 'FPCh': a program holding an opaque chunk
    chunkBankMagic   = 0x46424368  // 'FBCh': a bank holding an opaque chunk
};

// One program: 56 bytes of header, then either numParams values or a sized opaque chunk.
struct fxProgram
{
    int chunkMagic;    // cMagic
    int byteSize;      // bytes that follow this field
    int fxMagic;       // fMagic or chunkPresetMagic
    int version;       // format version, 1
    int fxID;          // the plug-in's unique ID
    int fxVersion;     // the plug-in's version
    int numParams;
    char prgName[28];

    union
    {
        float params[1];
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

// A bank: 156 bytes of header, then either the programs or a sized opaque chunk (which therefore
// starts 160 bytes into the record).
struct fxBank
{
    int chunkMagic;     // cMagic
    int byteSize;       // bytes that follow this field
    int fxMagic;        // bankMagic or chunkBankMagic
    int version;        // format version: 1, or 2 when currentProgram is set
    int fxID;           // the plug-in's unique ID
    int fxVersion;      // the plug-in's version
    int numPrograms;
    int currentProgram;
    char future[124];   // zero

    union
    {
        fxProgram programs[1];
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

static_assert (sizeof (fxBank) >= 160, "JUCE writes the first 160 bytes of a bank header");
