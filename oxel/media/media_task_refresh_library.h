#pragma once

// The refresh-library task is one of the media task kinds.
#include "oxel/media/media_task_kinds.h"
