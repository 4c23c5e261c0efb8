/*
 * Turns the request's selection array into two path sets, one for single entries and one for
 * directory trees, plus the list of elements in the order given. selects answers for each entry
 * path by an exact match, a selected root or a selected ancestor, and holds_below finds elements
 * strictly under a path through a sorted-set prefix search. While the catalogs are read, mark
 * records which elements matched, so that unmatched can report the rest.
 */
#include "host/mtf/restore_selection.h"

#include <ace/Log_Msg.h>

#include "host/mtf/target_path.h"

namespace MTF {

bool Restore_Selection::load(const json_spirit::Array* select)
{
  files_.clear();
  dirs_.clear();
  elements_.clear();
  matched_files_.clear();
  matched_dirs_.clear();
  if (select == nullptr)
    return true;
  std::size_t i = 0;
  for (const json_spirit::Value& v : *select) {
    const std::string* file = nullptr;
    const std::string* dir = nullptr;
    // Only an object with exactly one member counts; a member named neither file nor dir leaves
    // both pointers null and fails below.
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
      // The partly filled sets are emptied before the failure is returned.
      files_.clear();
      dirs_.clear();
      elements_.clear();
      return false;
    }
    std::string const kept = without_trailing_separators(*path);
    (file != nullptr ? files_ : dirs_).insert(kept);
    elements_.push_back(Element{file == nullptr, kept});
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
  // A selected "/" takes every absolute path.
  if (dirs_.count("/") != 0 && !p.empty() && p[0] == '/')
    return true;
  // Every ancestor, from the nearest up.
  for (std::size_t pos = p.rfind('/'); pos != std::string::npos && pos > 0; pos = p.rfind('/', pos - 1)) {
    // For "/a/b/c" the loop tries "/a/b" and then "/a"; it stops at position 0, because the root
    // is handled above.
    if (dirs_.count(p.substr(0, pos)) != 0)
      return true;
  }
  return false;
}

bool Restore_Selection::holds_below(const std::string& path) const
{
  std::string p = without_trailing_separators(path);
  // The trailing '/' keeps "/a" from matching a sibling such as "/ab"; lower_bound then lands on
  // the first element that could start with "/a/".
  if (p != "/")
    p.push_back('/');
  for (const std::set<std::string>* names : {&files_, &dirs_}) {
    auto it = names->lower_bound(p);
    if (it != names->end() && it->compare(0, p.size(), p) == 0)
      return true;
  }
  return false;
}

void Restore_Selection::mark(const std::string& path)
{
  std::string p = without_trailing_separators(path);
  if (files_.count(p) != 0)
    matched_files_.insert(p);
  if (!p.empty() && p[0] == '/' && dirs_.count("/") != 0)
    matched_dirs_.insert("/");
  // Starting at the full length, the path itself is tried as a dir element, then each ancestor in
  // turn: "/a/b" tries "/a/b" and then "/a".
  for (std::size_t end = p.size(); end != std::string::npos && end > 0; end = p.rfind('/', end - 1)) {
    std::string const ancestor = p.substr(0, end);
    if (dirs_.count(ancestor) != 0)
      matched_dirs_.insert(ancestor);
  }
}

std::vector<std::string> Restore_Selection::unmatched() const
{
  std::vector<std::string> out;
  for (const Element& e : elements_) {
    // A dir element is matched by its own entry or by any entry below it, while a file element is
    // matched only by its exact entry.
    const std::set<std::string>& matched = e.dir ? matched_dirs_ : matched_files_;
    if (matched.count(e.path) == 0)
      out.push_back(std::string(e.dir ? "{\"dir\": \"" : "{\"file\": \"") + e.path + "\"}");
  }
  return out;
}

}  // namespace MTF
