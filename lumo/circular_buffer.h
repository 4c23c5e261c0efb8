#ifndef LUMO_CIRCULAR_BUFFER_H
#define LUMO_CIRCULAR_BUFFER_H

// The host's bounded log of the newest bytes of a stream.
#include "host/util/circular_buffer.h"

#endif
