#ifndef HOST_MTF_FORMAT_XXH3_H
#define HOST_MTF_FORMAT_XXH3_H

// libxxhash's XXH3-64 for everything the backup set hashes. Where the
// library carries its x86-64 run-time dispatch (HAVE_XXH3_DISPATCH, found by
// the build), XXH3_64bits and XXH3_64bits_update run on the widest vector
// unit the processor has (AVX2, AVX-512): the same values, several times
// the speed of the library's plain SSE2 entry points, which would otherwise
// cost more than the copies of a set's data. Include this instead of
// <xxhash.h>.

#include <xxhash.h>

#ifdef HAVE_XXH3_DISPATCH
#include <xxh_x86dispatch.h>
#endif

#endif
