#ifndef HOST_MTF_FILE_READER_H
#define HOST_MTF_FILE_READER_H

// Reads the data of one file for the backup-set writer: open, read until a
// used size of 0, close. The writer calls close after every successful open,
// whatever happens in between.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include "mtf_backup/mtf_buffer.h"
#include "mtf_backup/mtf_error_code.h"

namespace MTF {

class IFile_Reader {
public:
  virtual ~IFile_Reader() {}

  // E_OK, E_SKIP (the file is left out, e.g. it has gone) or E_FAILED.
  virtual Error_Code open(const char* path) = 0;
  virtual bool is_open() const = 0;
  // Fills the buffer from its start, at most its size, and sets its used
  // size; a used size of 0 is the end of the file. E_SKIP drops the file.
  virtual Error_Code read(Buffer& buf) = 0;
  virtual Error_Code close() = 0;
};

typedef ACE_Refcounted_Auto_Ptr<IFile_Reader, ACE_Thread_Mutex> IFile_Reader_var;

}  // namespace MTF

#endif
