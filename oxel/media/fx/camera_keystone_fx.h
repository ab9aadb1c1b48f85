#pragma once

// The camera keystone lives beside the keystone effect it shares its program source with.
#include "oxel/media/fx/keystone_fx.h"
