// The named Color4b colours: one entry per colour, PRJ_VECMATH_COLOR4B(name, r, g, b, a).
// Included wherever the list is expanded (the constants and their self-test), with the
// macro defined by the includer; it is not a header of its own.
//
// The first eight colours follow a three-bit code: blue is the lowest bit, red the middle
// and green the highest. GRAY is half intensity, 128. Every colour is opaque.
//
// The self-test reports a failed entry with this unit and the entry's line, so each entry
// keeps its own line (15 to 23).
#ifndef PRJ_VECMATH_COLOR4B
#error "define PRJ_VECMATH_COLOR4B(name, r, g, b, a) before including this list"
#endif
#define PRJ_VECMATH_COLOR4B_DEF_UNIT "fw/prj/vecmath_data/prj_vecmath_data_internal_color4b_def"

PRJ_VECMATH_COLOR4B(BLACK, 0, 0, 0, 255)
PRJ_VECMATH_COLOR4B(BLUE, 0, 0, 255, 255)
PRJ_VECMATH_COLOR4B(RED, 255, 0, 0, 255)
PRJ_VECMATH_COLOR4B(MAGENTA, 255, 0, 255, 255)
PRJ_VECMATH_COLOR4B(GREEN, 0, 255, 0, 255)
PRJ_VECMATH_COLOR4B(CYAN, 0, 255, 255, 255)
PRJ_VECMATH_COLOR4B(YELLOW, 255, 255, 0, 255)
PRJ_VECMATH_COLOR4B(WHITE, 255, 255, 255, 255)
PRJ_VECMATH_COLOR4B(GRAY, 128, 128, 128, 255)
