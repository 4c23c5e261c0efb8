#include "host/mtf/restore_selection.h"

#include <ace/Log_Msg.h>

#include "host/mtf/target_path.h"

namespace MTF {

bool Restore_Selection::load(const json_spirit::Array* select)
{
  files_.clear();
  dirs_.clear();
  if (select == nullptr)
    return true;
  std::size_t i = 0;
  for (const json_spirit::Value& v : *select) {
    const std::string* file = nullptr;
    const std::string* dir = nullptr;
    if (v.type() == json_spirit::obj_type && v.get_obj().size() == 1) {
      file = json_spirit::object_get_str(v.get_obj(), "file");
      dir = json_spirit::object_get_str(v.get_obj(), "dir");
    }
    const std::string* path = file != nullptr ? file : dir;
    if (path == nullptr || path->empty()) {
      ACE_ERROR((LM_ERROR,
                 "Invalid restore selection element %B: expected {\"file\": path} or "
                 "{\"dir\": path}.\n",
                 static_cast<ACE_UINT64>(i)));
      files_.clear();
      dirs_.clear();
      return false;
    }
    (file != nullptr ? files_ : dirs_).insert(without_trailing_separators(*path));
    ++i;
  }
  return true;
}

bool Restore_Selection::selects(const std::string& path) const
{
  if (all())
    return true;
  std::string p = without_trailing_separators(path);
  if (files_.count(p) != 0 || dirs_.count(p) != 0)
    return true;
  if (dirs_.count("/") != 0 && !p.empty() && p[0] == '/')
    return true;
  // Every ancestor, from the nearest up.
  for (std::size_t pos = p.rfind('/'); pos != std::string::npos && pos > 0; pos = p.rfind('/', pos - 1)) {
    if (dirs_.count(p.substr(0, pos)) != 0)
      return true;
  }
  return false;
}

}  // namespace MTF
