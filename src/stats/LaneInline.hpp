// How the templates that the statistics share with the fast engine's lane kernels are inlined.
// The kernels instantiate them with vectors wider than the baseline's registers and call them
// from code compiled for a wider instruction set; they must be inlined there, never compiled on
// their own for the baseline. Flattening the kernels is not enough: an optimised build may
// split a template's cold part (after an early return) into a function of its own, compiled for
// the baseline, so the templates are forced inline in every build.
#pragma once

#define ZOVEK_LANE_INLINE [[gnu::always_inline]] inline
