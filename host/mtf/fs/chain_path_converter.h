#ifndef HOST_MTF_FS_CHAIN_PATH_CONVERTER_H
#define HOST_MTF_FS_CHAIN_PATH_CONVERTER_H

// A link of a converter chain: runs the previous converter (when there is
// one) and, when that accepts the entry, its own rule, `convert_i` of the
// derived class, called statically:
//   class My_Rule : public MTF_FS::Chain_Path_Converter<My_Rule> {
//   public:
//     MTF::Error_Code convert_i(std::string& path, std::int64_t mtime, bool dir) const;
//   };

#include "host/mtf/fs/path_converter.h"

namespace MTF_FS {

template <typename Derived>
class Chain_Path_Converter : public IPath_Converter {
public:
  explicit Chain_Path_Converter(const IPath_Converter_var& pre) : pre_(pre) {}
  ~Chain_Path_Converter() override {}

  MTF::Error_Code convert(std::string& path, std::int64_t mtime, bool dir) const override
  {
    if (pre_.get() != nullptr) {
      MTF::Error_Code rc = pre_->convert(path, mtime, dir);
      if (rc != MTF::E_OK)
        return rc;
    }
    return static_cast<const Derived*>(this)->convert_i(path, mtime, dir);
  }

protected:
  IPath_Converter_var pre_;
};

}  // namespace MTF_FS

#endif
