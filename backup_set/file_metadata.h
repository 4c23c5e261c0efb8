#ifndef BACKUP_SET_FILE_METADATA_H
#define BACKUP_SET_FILE_METADATA_H

#include "host/mtf/metadata.h"

namespace file_backup {

// The metadata of a file backup set: the host's metadata document as is.
class File_Metadata : public MTF::Metadata {
public:
  File_Metadata() {}
  ~File_Metadata() override {}
};

}  // namespace file_backup

#endif
