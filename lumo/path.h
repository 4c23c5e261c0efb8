#ifndef LUMO_PATH_H
#define LUMO_PATH_H

// Path builder: joins parts with one separator between them. With the
// expansion flag, $NAME and ${NAME} in each part are replaced by the
// environment's values (unset names by nothing). A path whose first part
// starts with one of the product's roots (/etc/opt/kelvora/vantrel3,
// /var/opt/kelvora/vantrel3, /var/cache/kelvora/vantrel3) is placed under
// the base directory named by VANTREL3_ROOT when that is set, so every later
// file operation on it sees the mapped path.
//
// Joining: an empty part adds nothing; between two parts exactly one
// separator is kept (the earlier part's trailing separators and the later
// part's leading ones collapse into one); separators inside a part and at the
// very start or end are left as they are.

#include <string>
#include <utility>

#include "lumo/string_arg.h"

namespace lumo {

template <typename C>
class Path_T {
public:
  using Arg = Basic_String_Arg<C>;
  using String = std::basic_string<C>;

  explicit Path_T(C sep = C('/'), bool expand = false);
  Path_T(Arg p1, C sep = C('/'), bool expand = false);
  Path_T(Arg p1, Arg p2, C sep = C('/'), bool expand = false);
  Path_T(Arg p1, Arg p2, Arg p3, C sep = C('/'), bool expand = false);
  Path_T(Arg p1, Arg p2, Arg p3, Arg p4, C sep = C('/'), bool expand = false);
  Path_T(Arg p1, Arg p2, Arg p3, Arg p4, Arg p5, C sep = C('/'), bool expand = false);

  ~Path_T() {}

  Path_T(const Path_T&) = default;
  Path_T(Path_T&&) = default;
  Path_T& operator=(const Path_T&) = default;
  Path_T& operator=(Path_T&&) = default;

  // Appends one part by the joining rule above.
  Path_T& join(Arg part);
  Path_T& operator<<(Arg part) { return join(part); }

  // Empties the path; the next part is a first part again.
  void clear() { path_.clear(); }

  const C* c_str() const { return path_.c_str(); }
  bool empty() const { return path_.empty(); }
  std::size_t size() const { return path_.size(); }

  String&& str() && { return std::move(path_); }
  String& str() & { return path_; }
  const String& str() const& { return path_; }

private:
  String path_;
  C sep_;
  bool expand_;
};

extern template class Path_T<char>;

using Path = Path_T<char>;

}  // namespace lumo

#endif
