// Graphics services of the platform layer: presentation spaces, colours,
// font metrics and bitmaps.
#pragma once

#include "os2def.h"

// Colour indices
#define CLR_ERROR (-255L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

// RGB colours. Besides the colour indices above, every colour argument and
// result may be an RGB colour: 0xRRGGBB with the flag CLR_RGBFLAG set, so it
// never collides with an index. GpiQueryColor and GpiQueryBackColor give the
// colours of a list box's presentation space in this form.
#define CLR_RGBFLAG 0x01000000L
#define OS2_RGBCOLOR(r, g, b) ((LONG)(CLR_RGBFLAG | ((ULONG)(r) << 16) | ((ULONG)(g) << 8) | (ULONG)(b)))

#define FACESIZE 32

// Font metrics. The first 116 bytes end with lMaxBaselineExt, the distance
// from one line's baseline to the next.
typedef struct _FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
} FONTMETRICS, *PFONTMETRICS;

// Fills the first lMetricsLength bytes of the metrics of the presentation
// space's current font.
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

LONG GpiQueryColor(HPS hps);
LONG GpiQueryBackColor(HPS hps);

// Loads bitmap idBitmap of the program's resources, at cx by cy pixels
// (0 for its own size). 0 when there is no such bitmap.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
BOOL GpiDeleteBitmap(HBITMAP hbm);
