#include "core/run_state.h"

TRunState RunState;
