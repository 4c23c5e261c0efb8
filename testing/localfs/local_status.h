#ifndef TESTING_LOCALFS_LOCAL_STATUS_H
#define TESTING_LOCALFS_LOCAL_STATUS_H

#include <sys/stat.h>

#include "host/mtf/callback_stat.h"

namespace localfs {

// The callback form of a local status, owner and group by name (the number
// as text when the name is unknown).
void to_callback_stat(const struct stat& st, MTF::Callback_Stat& out);

}  // namespace localfs

#endif
