#include "hadoop/servant/hdfs_file_writer.h"

#include <ace/Log_Msg.h>

#include "lumo/check.h"

namespace hdfs {

File_Writer::File_Writer(const HDFS_Client_var& cli) : cli_(cli) {}

File_Writer::~File_Writer() = default;

MTF::Error_Code File_Writer::open(const char* path, std::uint64_t /*size*/)
{
  LUMO_CHECK_NOT_NULL(cli_, MTF::E_FAILED);
  return cli_->open(path, HDFS_Client::MODE_WRITE, 0) ? MTF::E_OK : MTF::E_FAILED;
}

bool File_Writer::is_open() const { return cli_ != nullptr && cli_->is_open(); }

MTF::Error_Code File_Writer::write(const char* data, std::size_t size)
{
  LUMO_CHECK_NOT_NULL(cli_, MTF::E_FAILED);
  // One client call may take fewer bytes than offered (at most 2^31 - 1,
  // or what the stream accepted): a file is only whole when the loop ends.
  while (size > 0) {
    ssize_t const n = cli_->write(data, size);
    if (n <= 0) {
      if (!stopped())
        ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to write data.\n")));
      return MTF::E_FAILED;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return MTF::E_OK;
}

MTF::Error_Code File_Writer::close()
{
  LUMO_CHECK_NOT_NULL(cli_, MTF::E_FAILED);
  return cli_->close(true) ? MTF::E_OK : MTF::E_FAILED;
}

}  // namespace hdfs
