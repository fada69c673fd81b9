#include "base/let_go.h"

namespace base {

// The system destroys a thread's windows when it ends, and the named mutex is
// let go with its owner thread; nothing to do before the end.
void let_go_of_open_files() {}

}  // namespace base
