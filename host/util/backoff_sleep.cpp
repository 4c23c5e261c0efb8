/*
 * Scales each back-off sleep by a factor read from the environment on every call, so a change to
 * the variable takes effect at the next sleep.
 */
#include "host/util/backoff_sleep.h"

#include <ace/OS_NS_unistd.h>
#include <ace/Time_Value.h>

#include <cmath>
#include <cstdlib>

#include "host/util/env.h"

const char* const BACKOFF_SCALE_ENV = "VANTREL3_BACKOFF_SCALE";

double backoff_scale()
{
  std::string const text = get_env_r(BACKOFF_SCALE_ENV);
  if (text.empty())
    return 1.0;
  char* end = nullptr;
  double const scale = std::strtod(text.c_str(), &end);
  // Trailing text, infinity, NaN or a negative value falls back to 1: "2x" and "-1" both give 1.0.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(scale) || scale < 0.0)
    return 1.0;
  return scale;
}

void backoff_sleep(unsigned int seconds)
{
  double const real = static_cast<double>(seconds) * backoff_scale();
  // A scale of 0 or a wait of 0 seconds skips the sleep entirely.
  if (real <= 0.0)
    return;
  ACE_Time_Value wait;
  wait.set(real);
  ACE_OS::sleep(wait);
}
