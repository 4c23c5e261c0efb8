#ifndef HOST_MTF_RESTORE_SELECTION_H
#define HOST_MTF_RESTORE_SELECTION_H

// Which entries of a backup set a restore brings back ("restore_select"):
// an array of objects, each with exactly one member:
//   {"file": PATH}  the entry PATH itself;
//   {"dir": PATH}   the entry PATH and everything below it.
// PATHs are the paths the entries had when they were backed up; trailing
// separators are ignored. No array (or an empty one) selects everything.

#include <set>
#include <string>
#include <vector>

#include "host/json/value.h"

namespace MTF {

class Restore_Selection {
public:
  // False (logged) for an element of another form.
  bool load(const json_spirit::Array* select);

  bool all() const { return files_.empty() && dirs_.empty(); }
  bool selects(const std::string& path) const;
  // True when an element names a path strictly below `path`.
  bool holds_below(const std::string& path) const;

  // Notes which elements select the entry `path` (one thread at a time).
  void mark(const std::string& path);
  // The elements no marked path matched, as {"file": PATH} / {"dir": PATH}
  // texts in the order they were given.
  std::vector<std::string> unmatched() const;

private:
  struct Element {
    bool dir;
    std::string path;
  };

  std::set<std::string> files_;
  std::set<std::string> dirs_;
  std::vector<Element> elements_;
  std::set<std::string> matched_files_;
  std::set<std::string> matched_dirs_;
};

}  // namespace MTF

#endif
