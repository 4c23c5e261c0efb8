#ifndef HOST_UTIL_BACKOFF_SLEEP_H
#define HOST_UTIL_BACKOFF_SLEEP_H

// Every back-off wait of the product sleeps through here, so one setting can
// shorten them all: the environment variable VANTREL3_BACKOFF_SCALE (a
// non-negative decimal number, default 1) multiplies the real sleep. Delays,
// budgets and log lines keep counting the unscaled seconds; only the time
// actually slept changes, so a failure path with a 600 s budget runs in well
// under a second at a scale of 0.001.

// Name of the scaling variable.
extern const char* const BACKOFF_SCALE_ENV;

// The current factor: the variable's value, or 1 when it is unset, empty, not
// a number or negative.
double backoff_scale();

// Sleeps `seconds` times backoff_scale().
void backoff_sleep(unsigned int seconds);

#endif
