#ifndef HOST_JSON_YAJL_ALLOC_H
#define HOST_JSON_YAJL_ALLOC_H

#include <yajl/yajl_common.h>

// Allocation functions for every yajl parser and generator of the host: a
// buffer is zeroed before it goes back to the heap (also the old buffer when
// one grows), since JSON text may carry passwords.
yajl_alloc_funcs* wiping_yajl_alloc_funcs();

#endif
