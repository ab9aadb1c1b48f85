#pragma once

// The curve set lives with the splines, where the toolkit, the panels and the
// show all reach it.
#include "oxel/gl/splines/color_curves.h"
