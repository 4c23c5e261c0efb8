/*
 * Defines the key strings of Rate_Limits' dest_key and src_key members.
 */
#include "lumo/rate_limits.h"

const char* const Rate_Limits::dest_key = "dest_rate_limits";
const char* const Rate_Limits::src_key = "src_rate_limits";
