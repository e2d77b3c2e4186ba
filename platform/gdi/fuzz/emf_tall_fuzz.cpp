// The enhanced-metafile fuzz target playing into 256 x 4096 pixels (emf_fuzz.cpp).
#define EMF_FUZZ_WIDTH 256
#define EMF_FUZZ_HEIGHT 4096
#include "emf_fuzz.cpp"
