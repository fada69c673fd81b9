// libFuzzer target: the WMF reader (and, in the render build, the renderer).
#define METAFILE_FUZZ_KIND_WMF 1
#include "tests/metafile/metafile_fuzz_body.h"
