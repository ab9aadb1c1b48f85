/*
 * Holds the table of numbered options and hands it out as a span over the static array, so callers
 * read and change the live atomics, not a copy. Rows are addressed by position, id minus 21, so
 * removing or moving one in the middle would make later ids reach the wrong option. The display
 * name also yields the project file tag: after a rename, read_xml no longer matches a value saved
 * under the old name. The default and the starting state are separate columns and have to be kept
 * equal by hand.
 */
#include "oxel/config_singleton_internal.h"

namespace oxel::detail {
namespace {

// id, display name, default, saved, state (starts at the default).
static_menu_entry table[] = {
    {21, "Disable low-res controller rendering", false, true, false},
    {22, "VFX realtime debug (Dev feat.)", false, false, false},
    {23, "Force Root Rendering", false, true, false},
    {24, "Vertex Tracking Shader", false, true, false},
    {25, "Compute optimal Pose", false, true, false},
    {26, "Controller Render Optimisation", false, true, false},
    {27, "RTC Discard Parent Points", false, true, false},
    {28, "Multicast UDP data", true, true, true},
    {29, "KF acceleration", true, true, true},
    {30, "Disable extrapolation", false, true, false},
    {31, "Use new file dialog", false, true, false},
    {32, "VCI dual-PBO", true, true, true},
    {33, "Disable RT splitting", false, true, false},
    {34, "Show Duplicate Trackers Ids", true, true, true},
    {35, "Silhouette Soft-edge (V-WIP)", false, true, false},
    {36, "RGBA 16-bit FP timeline", false, false, false},
    {37, "Light Sensor temporal value", false, true, false},
    {38, "Show Sensors Positions", false, false, false},
    {39, "SLAC Append points", false, true, false},
    {40, "X64-conversion", false, true, false},
    {41, "Label Optimization", true, true, true},
    {42, "Canvas splitting (WIP)", false, true, false},
    {43, "Cross Fade Optimize (WIP)", true, true, true},
    {44, "SLAC Gray GPU decode", true, true, true},
    {45, "Tex Cache Recycler", true, true, true},
    {46, "Tex PBO Optimize", true, true, true},
    {47, "Use Faster Calibration", true, true, true},
    {48, "Artnet Channel Release", true, true, true},
    {49, "Moving Light Blobify", true, true, true},
    {50, "FM Morvane Non Sync", false, true, false},
    {51, "SLAC Full + Clean", false, true, false},
    {52, "Morvane New Fade Options", false, true, false},
    {53, "Auto FX Optimize", true, true, true},
};

}  // namespace

// The span takes its length from the array: 33 rows for the ids 21 to 53.
std::span<static_menu_entry> static_menu_entries() { return table; }

}  // namespace oxel::detail
