// libFuzzer target: the EMF reader (and, in the render build, the renderer).
#define METAFILE_FUZZ_KIND_WMF 0
#include "tests/metafile/metafile_fuzz_body.h"
