// How the templates that the statistics share with the fast engine's lane kernels are inlined.
// The kernels instantiate them with vectors wider than the baseline's registers and call them
// from code compiled for a wider instruction set; they must be inlined there, never compiled on
// their own for the baseline. An optimised build flattens the kernels, which inlines them; an
// unoptimised build inlines nothing unless forced, so there the templates are forced inline.
#pragma once

#if defined(__OPTIMIZE__)
#define ZOVEK_LANE_INLINE inline
#else
#define ZOVEK_LANE_INLINE [[gnu::always_inline]] inline
#endif
